// ı's glyph program under the designer layout: i's own where it refers only
// to ı's points, else a stem program through the same control values; none
// in a font without hinting or with the base layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "sfnt/font.h"
#include "sfnt/hinting.h"
#include "test_fonts.h"
#include "turkify/convert.h"

#ifdef KETRILO_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace turkify {
namespace {

using testing::FontBuilder;
using testing::latin_font;

// i of latin_font(): its stem (points 0..3) is its first contour, the dot
// (points 4..7) its second. The font's control values hold 0 and 500.
sfnt::Font hinted_font(std::vector<std::uint8_t> i_program) {
  FontBuilder b = latin_font();
  b.raw_table("cvt ", {0, 0, 0x01, 0xF4});
  sfnt::Font font = b.open();
  sfnt::Glyph i = font.glyph("i");
  i.instructions = std::move(i_program);
  font.put_glyph("i", std::move(i));
  return font;
}

// A program for i's stem alone (points 0..3), and one that also rounds the
// dot's first point.
std::vector<std::uint8_t> stem_only() {
  sfnt::Glyph stem;
  stem.number_of_contours = 1;
  stem.end_points = {3};
  stem.points = {{100, 0}, {200, 0}, {200, 500}, {100, 500}};
  const std::vector<std::int16_t> cvt{0, 500};
  return sfnt::stem_program(stem, cvt, 20);
}
std::vector<std::uint8_t> stem_and_dot() {
  std::vector<std::uint8_t> program = stem_only();
  program.insert(program.begin(), {0x00, 0xB0, 5, 0x2F}); // SVTCA[y] PUSHB 5 MDAP[1]
  return program;
}

sfnt::Font converted(sfnt::Font font, Layout layout) {
  Options options;
  options.layout = layout;
  ConvertedFont out = convert(std::move(font), "out.ttf", true, false, " TR", options);
  EXPECT_EQ(out.result.form, ConversionResult::Form::success);
  return sfnt::Font::from_bytes(out.bytes);
}

const sfnt::Glyph& dotless_of(const sfnt::Font& font) {
  return font.glyph("dotlessi");
}

TEST(DotlessHinting, TheHowTellsWhetherIsProgramWasKeptOrOneWritten) {
  Options options;
  options.layout = Layout::designer;
  const auto how = [&](sfnt::Font font) {
    const ConvertedFont out = convert(std::move(font), "out.ttf", true, false, " TR", options);
    for (const CreatedEntry& entry : out.result.created)
      if (entry.char_ == "ı")
        return entry.how;
    return std::string();
  };
  EXPECT_TRUE(how(hinted_font(stem_only())).ends_with(" (i'nin ipucu)"));
  EXPECT_TRUE(how(hinted_font(stem_and_dot())).ends_with(" (ipucu yazıldı)"));
  EXPECT_EQ(how(latin_font().open()).find("ipucu"), std::string::npos);
}

TEST(DotlessHinting, IsProgramIsKeptWhereItRefersOnlyToDotlessPoints) {
  const sfnt::Font font = converted(hinted_font(stem_only()), Layout::designer);
  EXPECT_EQ(dotless_of(font).instructions, stem_only());
  EXPECT_EQ(font.glyph("i").instructions, stem_only());
}

TEST(DotlessHinting, AProgramReachingForTheDotIsRefusedAndAStemProgramMade) {
  const sfnt::Font font = converted(hinted_font(stem_and_dot()), Layout::designer);
  const sfnt::Glyph& dotless = dotless_of(font);
  ASSERT_FALSE(dotless.instructions.empty());
  EXPECT_NE(dotless.instructions, stem_and_dot());
  EXPECT_LT(sfnt::program_references(dotless.instructions)->highest_point.value(),
            dotless.points.size());
  EXPECT_EQ(font.glyph("i").instructions, stem_and_dot()); // i itself is left as it was
}

TEST(DotlessHinting, UnhintedFontsAndTheBaseLayoutGiveNoProgram) {
  EXPECT_TRUE(dotless_of(converted(latin_font().open(), Layout::designer)).instructions.empty());
  EXPECT_TRUE(dotless_of(converted(hinted_font(stem_only()), Layout::base)).instructions.empty());
}

#ifdef KETRILO_HAVE_FREETYPE
// The hinted heights of a glyph's first contour.
std::pair<long, long> hinted_stem(FT_Face face, FT_UInt glyph) {
  EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_PEDANTIC | FT_LOAD_NO_BITMAP), 0);
  const FT_Outline& outline = face->glyph->outline;
  long low = outline.points[0].y;
  long high = low;
  for (int p = 0; p <= outline.contours[0]; ++p) {
    low = std::min(low, outline.points[p].y);
    high = std::max(high, outline.points[p].y);
  }
  return {low, high};
}

TEST(DotlessHinting, TheMadeProgramRunsPedanticallyAndMatchesIsStem) {
  const sfnt::Font font = converted(hinted_font(stem_and_dot()), Layout::designer);
  const std::vector<std::uint8_t> bytes = font.to_bytes();
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face),
            0);
  const FT_UInt i = *font.glyph_id("i");
  const FT_UInt dotless = *font.glyph_id("dotlessi");
  for (FT_UInt ppem = 9; ppem <= 20; ++ppem) {
    SCOPED_TRACE(ppem);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, ppem), 0);
    EXPECT_EQ(hinted_stem(face, dotless), hinted_stem(face, i));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// Rows of ink (from the top) of a glyph rendered hinted in one mode.
std::vector<bool> inked_rows(FT_Face face, FT_UInt glyph, FT_Int32 target, FT_Render_Mode mode) {
  EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_PEDANTIC | FT_LOAD_NO_BITMAP | target), 0);
  EXPECT_EQ(FT_Render_Glyph(face->glyph, mode), 0);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  std::vector<bool> rows;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    bool ink = false;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      const unsigned char* line = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
      ink =
          ink || (mode == FT_RENDER_MODE_MONO ? (line[x / 8] >> (7 - x % 8)) & 1 : line[x] >= 128);
    }
    rows.push_back(ink);
  }
  return rows;
}

// I's dot 8 units above its top: without a program of its own İ's dot
// meets the I at small sizes.
TEST(MarkGapHinting, TheDotStaysAPixelClearOfTheCapitalAtEverySize) {
  FontBuilder b = latin_font();
  b.rect_glyph("dotaccent", 100, 708, 200, 808, 300).map(0x02D9, "dotaccent");
  b.raw_table("fpgm", {0xB0, 0x00, 0x2C, 0x2D}); // one empty function: a hinted font
  for (Layout layout : {Layout::base, Layout::designer}) {
    const sfnt::Font font = converted(b.open(), layout);
    const std::vector<std::uint8_t> bytes = font.to_bytes();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    const FT_UInt glyph = *font.glyph_id("Idotaccent");
    int touching = 0;
    for (FT_UInt ppem = 9; ppem <= 20; ++ppem) {
      ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, ppem), 0);
      for (const auto& [target, mode] : {std::pair{FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO},
                                         std::pair{FT_LOAD_TARGET_NORMAL, FT_RENDER_MODE_NORMAL}}) {
        const std::vector<bool> rows = inked_rows(face, glyph, target, mode);
        touching += std::find(rows.begin(), rows.end(), false) == rows.end();
      }
    }
    if (layout == Layout::designer) {
      EXPECT_EQ(touching, 0);
    } else {
      EXPECT_GT(touching, 0); // the fixture shows the fault
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
}
#endif

} // namespace
} // namespace turkify
