// The walk over glyph programs that finds the points and contours they
// refer to, and the stem program, run by FreeType's pedantic interpreter.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "font_builder.h"
#include "sfnt/font.h"
#include "sfnt/hinting.h"

#ifndef _WIN32
#include "core_freetype.h"
#endif

namespace sfnt::testing {
namespace {

using Program = std::vector<std::uint8_t>;

struct WalkCase {
  const char* what;
  Program program;
  std::optional<ProgramReferences> references;
};

ProgramReferences points_up_to(std::uint32_t point) {
  return {point, std::nullopt, {}};
}

TEST(ProgramReferences, PointsAndContoursAreFollowedThroughThePushedValues) {
  const std::vector<WalkCase> cases{
      {"nothing", {}, ProgramReferences{}},
      {"MDAP of a pushed point", {0xB0, 3, 0x2F}, points_up_to(3)},
      {"MIRP: control value on top, point under it", {0xB1, 7, 2, 0xE0}, points_up_to(7)},
      {"MIAP remembers its control value", {0xB1, 5, 9, 0x3F}, ProgramReferences{5, {}, {{5, 9}}}},
      {"SLOOP repeats IP", {0xB4, 4, 8, 6, 2, 3, 0x17, 0x39}, points_up_to(8)},
      {"a word push", {0xB8, 0x01, 0x02, 0x2E}, points_up_to(0x0102)},
      {"DELTAP1: count, then point and amount pairs",
       {0xB4, 0x33, 12, 0x44, 3, 2, 0x5D},
       points_up_to(12)},
      {"SHC names a contour", {0xB0, 2, 0x34}, ProgramReferences{std::nullopt, 2, {}}},
      {"a false IF skips its point",
       {0xB1, 9, 0, 0x58, 0x2E, 0x1B, 0xB0, 1, 0x2E, 0x59},
       points_up_to(1)},
      {"DUP and SWAP move pushed values",
       {0xB1, 4, 6, 0x23, 0x20, 0x2E, 0x2E, 0x2E},
       points_up_to(6)},
      {"a call cannot be followed", {0xB1, 3, 0, 0x2B}, std::nullopt},
      {"a point read from storage", {0xB0, 0, 0x43, 0x2E}, std::nullopt},
      {"a condition the program measures", {0x4B, 0x58, 0x59}, std::nullopt},
      {"a zone change", {0xB0, 0, 0x13}, std::nullopt},
      {"a pop of an empty stack", {0x2E}, std::nullopt},
      {"a push past the program's end", {0xB2, 1}, std::nullopt},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(program_references(c.program), c.references);
  }
}

TEST(ProgramReferences, AProgramHintsAcrossWhenItTurnsAVectorToX) {
  EXPECT_TRUE(program_sets_x_axis(std::vector<std::uint8_t>{0x00, 0x01})); // SVTCA[y], SVTCA[x]
  EXPECT_TRUE(program_sets_x_axis(std::vector<std::uint8_t>{0x05}));       // SFVTCA[x]
  EXPECT_FALSE(
      program_sets_x_axis(std::vector<std::uint8_t>{0xB1, 0x01, 0x03, 0x00})); // pushed 1, 3
  EXPECT_FALSE(program_sets_x_axis(std::vector<std::uint8_t>{0x40, 2, 0x01, 0x05, 0x30}));
  EXPECT_FALSE(program_sets_x_axis(std::vector<std::uint8_t>{0x41, 1, 0x00, 0x01})); // a word
  EXPECT_FALSE(program_sets_x_axis(std::vector<std::uint8_t>{0x40, 5, 0x01}));       // cut short
  EXPECT_TRUE(program_sets_x_axis(std::vector<std::uint8_t>{0x01, 0xB1, 0}));        // then cut
}

#ifndef _WIN32
// A stem 100..160 x 0..500 in a font of 1000 units.
Glyph stem_glyph() {
  FontBuilder b;
  b.rect_glyph("stem", 100, 0, 160, 500, 260);
  return b.open().glyph("stem");
}

// Control values holding the baseline and the stem's height.
// (FreeType's default interpreter leaves x as it is: heights are checked.)
TEST(StemProgram, RunsPedanticallyAndPutsTheStemOnThePixelGrid) {
  const std::vector<std::int16_t> cvt{0, 500};
  Glyph glyph = stem_glyph();
  glyph.instructions = stem_program(glyph, cvt, 20);
  ASSERT_FALSE(glyph.instructions.empty());
  EXPECT_LT(program_references(glyph.instructions)->highest_point.value(), 4U);

  FontBuilder b;
  b.rect_glyph("stem", 100, 0, 160, 500, 260);
  b.raw_table("cvt ", {0, 0, 0x01, 0xF4});
  Font font = b.open();
  font.put_glyph("stem", glyph);
  FreeTypeFace face(font.to_bytes());
  FT_Face ft = face.face();
  for (FT_UInt ppem = 9; ppem <= 20; ++ppem) {
    SCOPED_TRACE(ppem);
    ASSERT_EQ(FT_Set_Pixel_Sizes(ft, 0, ppem), 0);
    ASSERT_EQ(FT_Load_Glyph(ft, 1, FT_LOAD_PEDANTIC | FT_LOAD_NO_BITMAP), 0);
    const FT_Outline& outline = ft->glyph->outline;
    for (int p = 0; p < outline.n_points; ++p)
      EXPECT_EQ(outline.points[p].y % 64, 0) << p; // on whole pixels
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    EXPECT_EQ(box.yMin, 0);
    EXPECT_EQ(box.yMax, std::lround(500.0 * ppem / 1000.0) * 64); // the control value, rounded
  }
}

// Whether a hinted rendering of glyph `id` leaves a row without ink.
bool has_empty_row(FT_Face face, FT_UInt id, bool mono) {
  EXPECT_EQ(FT_Load_Glyph(face, id,
                          FT_LOAD_PEDANTIC | FT_LOAD_NO_BITMAP |
                              (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)),
            0);
  EXPECT_EQ(FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* line = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    bool ink = false;
    for (unsigned x = 0; x < bitmap.width; ++x)
      ink = ink || (mono ? (line[x / 8] >> (7 - x % 8)) & 1 : line[x] >= 128);
    if (!ink)
      return true;
  }
  return false;
}

// At 10 ppem the base's top (560) inks the row under 6 px and the mark's
// foot (590) the row over it: the program must leave a row between, above
// the base and, mirrored, below it.
TEST(MarkGapProgram, LeavesARowEmptyBetweenAMarkAndItsBase) {
  for (bool below : {false, true}) {
    SCOPED_TRACE(below ? "below" : "above");
    FontBuilder b;
    b.rect_glyph("base", 100, below ? -560 : 0, 400, below ? 0 : 560, 500);
    b.rect_glyph("mark", 100, below ? -690 : 590, 400, below ? -590 : 690, 500);
    b.composite("both", {{"base", 0, 0}, {"mark", 0, 0}});
    b.raw_table("fpgm", {0xB0, 0x00, 0x2C, 0x2D}); // one empty function: a hinted font
    Font font = b.open();
    {
      FreeTypeFace plain(font.to_bytes());
      ASSERT_EQ(FT_Set_Pixel_Sizes(plain.face(), 0, 10), 0);
      EXPECT_FALSE(
          has_empty_row(plain.face(), *font.glyph_id("both"), true)); // the fixture touches
    }
    Glyph both = font.glyph("both");
    // base: points 0..3 (top at 2 and 3 above, bottom at 0 and 1 below);
    // mark: 4..7.
    const std::vector<std::uint32_t> base_edge =
        below ? std::vector<std::uint32_t>{0, 1} : std::vector<std::uint32_t>{2, 3};
    const std::vector<std::uint32_t> mark_edge =
        below ? std::vector<std::uint32_t>{6, 7} : std::vector<std::uint32_t>{4, 5};
    both.instructions =
        mark_gap_program(base_edge, mark_edge, std::vector<std::uint32_t>{1}, below);
    font.put_glyph("both", both);
    FreeTypeFace face(font.to_bytes());
    ASSERT_EQ(FT_Set_Pixel_Sizes(face.face(), 0, 10), 0);
    const FT_UInt id = *font.glyph_id("both");
    EXPECT_TRUE(has_empty_row(face.face(), id, true));
    EXPECT_TRUE(has_empty_row(face.face(), id, false));
  }
}
#endif

} // namespace
} // namespace sfnt::testing
