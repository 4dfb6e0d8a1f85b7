// ı's glyph program under the designer layout: i's own where it refers only
// to ı's points, i's own on i's points with the dot drawn as nothing where ı
// is i less its dot, else a stem program through the same control values;
// none in a font without hinting or with the base layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "font_files.h"
#include "layout/hinting.h"
#include "sfnt/font.h"
#include "sfnt/hinting.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

#ifdef KETRILO_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#endif

namespace turkify {
namespace {

using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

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

// i's program calls the font's one function, which takes the baseline to
// control value 0, the dot's foot to control value 1 (610) and the stem's
// top after the dot's foot: the stem is hinted from the dot, and a walk of
// i's program cannot follow the call.
sfnt::Font stem_from_dot_font() {
  FontBuilder b = latin_font();
  b.raw_table("cvt ", {0, 0, 0x02, 0x62});
  b.raw_table("fpgm", {0xB0, 0,          // PUSHB 0
                       0x2C,             // FDEF
                       0x00,             // SVTCA[y]
                       0xB1, 0, 0, 0x3F, // PUSHB 0 0, MIAP[round]: baseline
                       0xB1, 4, 1, 0x3F, // PUSHB 4 1, MIAP[round]: dot's foot
                       0xB0, 2, 0xCC,    // PUSHB 2, MDRP[min, round]: stem's top
                       0x30,             // IUP[y]
                       0x2D});           // ENDF
  sfnt::Font font = b.open();
  sfnt::Glyph i = font.glyph("i");
  i.instructions = {0xB0, 0, 0x2B}; // PUSHB 0, CALL
  font.put_glyph("i", std::move(i));
  return font;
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

TEST(DotlessHinting, TheHowTellsThatIsProgramWasKept) {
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
  EXPECT_TRUE(how(hinted_font(stem_and_dot())).ends_with(" (i'nin ipucu)"));
  EXPECT_TRUE(how(stem_from_dot_font()).ends_with(" (i'nin ipucu)"));
  EXPECT_EQ(how(latin_font().open()).find("ipucu"), std::string::npos);
}

std::string layout_of(const Analysis& analysis, const std::string& letter) {
  for (const auto* list : {&analysis.chars, &analysis.circumflex_chars})
    for (const CharStatus& c : *list)
      if (c.char_ == letter)
        return c.layout;
  return "-";
}

// A cedilla drawn 8 units under the baseline, apart from S's foot at -14,
// in a hinted font.
FontBuilder cedilla_apart_font() {
  FontBuilder b = latin_font();
  b.rect_glyph("cedilla", 100, -210, 200, -22, 300).map(0x00B8, "cedilla");
  b.raw_table("fpgm", {0xB0, 0x00, 0x2C, 0x2D}); // one empty function: a hinted font
  return b;
}

// The analysis says what the conversion's "how" will say of the letters'
// glyph programs, in the future tense.
TEST(DotlessHinting, TheAnalysisTellsWhatHintingTheDesignerLayoutWillMake) {
  Options options;
  options.layout = Layout::designer;
  const auto forecast = [&](const sfnt::Font& font, const std::string& letter) {
    return layout_of(analyze(font, "f.ttf", options), letter);
  };
  EXPECT_EQ(forecast(stem_from_dot_font(), "ı"), " (i'nin ipucu)");
  EXPECT_EQ(forecast(hinted_font(stem_only()), "ı"), " (i'nin ipucu)");
  EXPECT_EQ(forecast(latin_font().open(), "ı"), ""); // not hinted
  const sfnt::Font cedilla = cedilla_apart_font().open();
  EXPECT_EQ(forecast(cedilla, "Ş"), " (ipucu yazılacak)");
  EXPECT_EQ(forecast(cedilla, "ş"), " (ipucu yazılacak)");
  options.layout = Layout::base;
  EXPECT_EQ(forecast(stem_from_dot_font(), "ı"), "");
  EXPECT_EQ(forecast(cedilla, "Ş"), "");
}

// What the analysis foretells is what the conversion then says it made: a
// written program, i's kept, or none, letter by letter.
TEST(DotlessHinting, TheAnalysisForecastIsWhatTheConversionMakes) {
  Options options;
  options.layout = Layout::designer;
  options.circumflex = true;
  std::vector<sfnt::Font> fonts;
  fonts.push_back(stem_from_dot_font());
  {
    // î and Î on the ı built first, with a circumflex drawn above.
    FontBuilder b = latin_font();
    b.rect_glyph("circumflex", 60, 560, 240, 680, 300).map(0x02C6, "circumflex");
    b.raw_table("cvt ", {0, 0, 0x01, 0xF4});
    b.raw_table("fpgm", {0xB0, 0x00, 0x2C, 0x2D}); // one empty function
    sfnt::Font font = b.open();
    sfnt::Glyph i = font.glyph("i");
    i.instructions = stem_only();
    font.put_glyph("i", std::move(i));
    EXPECT_EQ(layout_of(analyze(font, "f.ttf", options), "î"), " (ipucu yazılacak)");
    fonts.push_back(std::move(font));
  }
  fonts.push_back(hinted_font(stem_and_dot()));
  fonts.push_back(cedilla_apart_font().open());
  for (const char* file : {"DejaVuSans-latin-marks.ttf", "DejaVuSansMono-latin1.ttf",
                           "FreeSerif-ascii-marks.ttf", "JetBrainsMono-Regular-latin1.ttf"})
    fonts.push_back(sfnt::Font::from_bytes(sfnt::testing::read_file(testing::testdata_font(file))));
  const auto hinting = [](const std::string& text) {
    return text.find(" (i'nin ipucu)") != std::string::npos ? "kept"
           : text.find(" (ipucu yaz") != std::string::npos  ? "written"
                                                            : "none";
  };
  int written = 0;
  for (sfnt::Font& font : fonts) {
    const Analysis analysis = analyze(font, "f.ttf", options);
    const ConvertedFont out = convert(std::move(font), "f.ttf", true, false, " TR", options);
    for (const CreatedEntry& entry : out.result.created) {
      SCOPED_TRACE(analysis.family + " " + entry.char_);
      const std::string forecast = layout_of(analysis, entry.char_);
      EXPECT_STREQ(hinting(forecast), hinting(entry.how));
      if (entry.how.find(" (aralık ölçüldü)") != std::string::npos) {
        EXPECT_NE(forecast.find(" (aralık ölçülecek)"), std::string::npos);
      }
      written += std::string(hinting(entry.how)) != "none";
    }
  }
  EXPECT_GT(written, 3); // the fonts show both kinds of program
}

TEST(DotlessHinting, IsProgramIsKeptWhereItRefersOnlyToDotlessPoints) {
  const sfnt::Font font = converted(hinted_font(stem_only()), Layout::designer);
  EXPECT_EQ(dotless_of(font).instructions, stem_only());
  EXPECT_EQ(dotless_of(font).points.size(), 4U);
  EXPECT_EQ(font.glyph("i").instructions, stem_only());
}

// The dot's points stay at their heights, drawn as a line of no width, so
// that the program measures from them what it measures in i.
TEST(DotlessHinting, AProgramReachingForTheDotIsKeptOnIsPointsWithTheDotDrawnAsNothing) {
  for (bool from_dot : {false, true}) {
    sfnt::Font source = from_dot ? stem_from_dot_font() : hinted_font(stem_and_dot());
    const std::vector<std::uint8_t> program = source.glyph("i").instructions;
    const sfnt::Font font = converted(std::move(source), Layout::designer);
    const sfnt::Glyph& dotless = dotless_of(font);
    const sfnt::Glyph& i = font.glyph("i");
    EXPECT_EQ(i.instructions, program); // i itself is left as it was
    ASSERT_GT(dotless.instructions.size(), program.size());
    EXPECT_TRUE(std::equal(program.begin(), program.end(), dotless.instructions.begin()));
    ASSERT_EQ(dotless.end_points, i.end_points);
    for (std::size_t p = 0; p < i.points.size(); ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(dotless.points[p].y, i.points[p].y);
      EXPECT_EQ(dotless.points[p].x, p < 4 ? i.points[p].x : 100); // the dot's foot
    }
  }
}

// A dot wider than the stem: its line of no width stands within the stem's
// width, so that ı's box and side bearing stay the stem's.
TEST(DotlessHinting, TheDotsLineStaysWithinTheStemsWidth) {
  FontBuilder b = latin_font();
  b.simple_glyph("i", {rect(100, 0, 200, 500), rect(60, 600, 240, 700)}, 300);
  b.raw_table("cvt ", {0, 0, 0x01, 0xF4});
  sfnt::Font source = b.open();
  sfnt::Glyph i = source.glyph("i");
  i.instructions = stem_and_dot();
  source.put_glyph("i", std::move(i));
  const sfnt::Font font = converted(std::move(source), Layout::designer);
  const sfnt::Glyph& dotless = dotless_of(font);
  ASSERT_EQ(dotless.points.size(), 8U);
  for (std::size_t p = 4; p < 8; ++p)
    EXPECT_EQ(dotless.points[p].x, 100) << p;
  EXPECT_EQ(dotless.x_min, 100);
  EXPECT_EQ(dotless.x_max, 200);
  EXPECT_EQ(font.metrics("dotlessi").left_side_bearing, 100);
}

// A ı that is not i less its dot takes a stem program through the control
// values i's program takes its stem to.
sfnt::Font font_with_own_dotless() {
  FontBuilder b = latin_font();
  b.raw_table("cvt ", {0, 0, 0x01, 0xF4});
  // i's stem with a point more on its left side.
  b.simple_glyph("dotlessi", {{{100, 0}, {200, 0}, {200, 500}, {100, 500}, {100, 250}}}, 300);
  sfnt::Font font = b.open();
  sfnt::Glyph i = font.glyph("i");
  i.instructions = stem_and_dot();
  font.put_glyph("i", std::move(i));
  return font;
}

TEST(DotlessHinting, ADotlessOfItsOwnOutlineGetsAStemProgram) {
  sfnt::Font font = font_with_own_dotless();
  EXPECT_EQ(hint_dotless_i(font, "dotlessi", "i"), DotlessHinting::made);
  const sfnt::Glyph& dotless = font.glyph("dotlessi");
  EXPECT_EQ(dotless.points.size(), 5U);
  ASSERT_FALSE(dotless.instructions.empty());
  EXPECT_NE(dotless.instructions, stem_and_dot());
  EXPECT_LT(sfnt::program_references(dotless.instructions)->highest_point.value(), 5U);
}

TEST(DotlessHinting, UnhintedFontsAndTheBaseLayoutGiveNoProgram) {
  EXPECT_TRUE(dotless_of(converted(latin_font().open(), Layout::designer)).instructions.empty());
  EXPECT_TRUE(dotless_of(converted(hinted_font(stem_only()), Layout::base)).instructions.empty());
  EXPECT_TRUE(dotless_of(converted(stem_from_dot_font(), Layout::base)).instructions.empty());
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
  sfnt::Font font = font_with_own_dotless();
  ASSERT_EQ(hint_dotless_i(font, "dotlessi", "i"), DotlessHinting::made);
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

// A glyph as FreeType's interpreter of one version hints and draws it, in
// one mode, its first `contours` contours alone (all when none).
struct Drawn {
  int left = 0;
  int top = 0;
  std::vector<std::string> rows;
  bool operator==(const Drawn&) const = default;
};

Drawn drawn(FT_Face face, FT_UInt glyph, bool mono, std::optional<int> contours = {}) {
  const FT_Int32 target = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
  EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_PEDANTIC | FT_LOAD_NO_BITMAP | target), 0);
  FT_Outline& outline = face->glyph->outline;
  if (contours && *contours < outline.n_contours) {
    outline.n_points = static_cast<short>(outline.contours[*contours - 1] + 1);
    outline.n_contours = static_cast<short>(*contours);
  }
  EXPECT_EQ(FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  Drawn out{face->glyph->bitmap_left, face->glyph->bitmap_top, {}};
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* line = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    std::string row;
    for (unsigned x = 0; x < bitmap.width; ++x)
      row += (mono ? (line[x / 8] >> (7 - x % 8)) & 1 : line[x] >= 128) ? '#' : '.';
    out.rows.push_back(row);
  }
  return out;
}

// i's program hints i's stem from its dot: ı draws exactly i's hinted stem,
// and nothing of the dot, in both interpreters, mono and gray.
TEST(DotlessHinting, TheKeptProgramDrawsIsHintedStemAndNoDot) {
  const sfnt::Font font = converted(stem_from_dot_font(), Layout::designer);
  const std::vector<std::uint8_t> bytes = font.to_bytes();
  const FT_UInt i = *font.glyph_id("i");
  const FT_UInt dotless = *font.glyph_id("dotlessi");
  for (FT_UInt version : {TT_INTERPRETER_VERSION_35, TT_INTERPRETER_VERSION_40}) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_Property_Set(library, "truetype", "interpreter-version", &version), 0);
    ASSERT_EQ(
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    for (FT_UInt ppem = 9; ppem <= 20; ++ppem) {
      ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, ppem), 0);
      for (bool mono : {true, false}) {
        SCOPED_TRACE(::testing::Message()
                     << "v" << version << " " << ppem << " ppem " << (mono ? "mono" : "gray"));
        EXPECT_EQ(drawn(face, dotless, mono), drawn(face, i, mono, 1));
      }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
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

// A cedilla drawn 8 units under the baseline, apart from S's foot at -14:
// at 12 ppem its top row joins S's without a program of its own.
TEST(MarkGapHinting, ACedillaDrawnApartStaysAPixelBelowItsLetter) {
  FontBuilder b = cedilla_apart_font();
  for (Layout layout : {Layout::base, Layout::designer}) {
    SCOPED_TRACE(layout == Layout::base ? "base" : "designer");
    const sfnt::Font font = converted(b.open(), layout);
    const sfnt::Glyph& composite = font.glyph("Scedilla");
    ASSERT_TRUE(composite.is_composite());
    ASSERT_EQ(composite.components.size(), 2U);
    EXPECT_EQ(composite.components[1].y, 0); // the cedilla where it was drawn
    const std::vector<std::uint8_t> bytes = font.to_bytes();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 12), 0);
    const std::vector<bool> rows =
        inked_rows(face, *font.glyph_id("Scedilla"), FT_LOAD_TARGET_NORMAL, FT_RENDER_MODE_NORMAL);
    const bool apart = std::find(rows.begin(), rows.end(), false) != rows.end();
    EXPECT_EQ(apart, layout == Layout::designer);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
}

// g's program takes a point of its top's notch (480) to a control value of
// 560, above the top (500): at 10 ppem the breve, drawn 20 units above the
// top, must clear that point, not only the top's, by a row of pixels.
TEST(MarkGapHinting, TheMarkClearsWhatHintingRaisesAboveTheBasesTop) {
  FontBuilder b = latin_font();
  add_marks(b);
  b.simple_glyph(
      "g", {{{40, -200}, {440, -200}, {440, 500}, {300, 500}, {250, 480}, {200, 500}, {40, 500}}},
      480);
  b.raw_table("cvt ", {0, 0, 0x02, 0x30});
  b.raw_table("fpgm", {0xB0, 0x00, 0x2C, 0x2D}); // one empty function: a hinted font
  sfnt::Font source = b.open();
  sfnt::Glyph g = source.glyph("g");
  // SVTCA[y], MIAP[round] 4 to cvt 1, MDAP 6, 2 and 0 where they are, IUP[y].
  g.instructions = {0x00, 0xB1, 4, 1, 0x3F, 0xB2, 0, 2, 6, 0x2E, 0x2E, 0x2E, 0x30};
  source.put_glyph("g", std::move(g));
  const sfnt::Font font = converted(std::move(source), Layout::designer);
  const std::vector<std::uint8_t> bytes = font.to_bytes();

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face),
            0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 10), 0);
  for (const auto& [target, mode] : {std::pair{FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO},
                                     std::pair{FT_LOAD_TARGET_NORMAL, FT_RENDER_MODE_NORMAL}}) {
    const std::vector<bool> rows = inked_rows(face, *font.glyph_id("gbreve"), target, mode);
    EXPECT_NE(std::find(rows.begin(), rows.end(), false), rows.end()) << target;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
#endif

} // namespace
} // namespace turkify
