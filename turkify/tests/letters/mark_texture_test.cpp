#include <gtest/gtest.h>

#include <map>

#include "letters/mark_texture.h"
#include "result_print.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using sfnt::testing::Contour;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

Contour counter(int x0, int y0, int x1, int y1) {
  Contour c = rect(x0, y0, x1, y1);
  std::reverse(c.begin(), c.end());
  return c;
}

// A mark's box filled with thin upright strips, as a sketch font hatches.
std::vector<Contour> hatched(int x0, int y0, int x1, int y1) {
  std::vector<Contour> strips;
  for (int x = x0; x + 6 <= x1; x += 14) {
    strips.push_back(rect(x, y0, x + 6, y1));
  }
  return strips;
}

// The tiny Latin font with an acute and a grave, hatched or solid, and a
// solid ring (no breve of its own).
FontBuilder ringed_font(bool hatched_marks) {
  FontBuilder b = latin_font();
  const auto mark = [&](int x0, int y0, int x1, int y1) {
    return hatched_marks ? hatched(x0, y0, x1, y1) : std::vector<Contour>{rect(x0, y0, x1, y1)};
  };
  b.simple_glyph("acute", mark(100, 560, 220, 680), 300).map(0x00B4, "acute");
  b.simple_glyph("grave", mark(80, 560, 200, 680), 300).map(0x0060, "grave");
  b.simple_glyph("ring", {rect(60, 560, 240, 740), counter(100, 600, 200, 700)}, 300)
      .map(0x02DA, "ring");
  return b;
}

// No dot on i, no dieresis: İ's dot can only come from the full stop,
// among marks drawn as hairlines 12 units thick.
FontBuilder hairline_font(int period_side) {
  FontBuilder b;
  b.rect_glyph("I", 100, 0, 200, 700, 300).map('I', "I");
  b.rect_glyph("i", 100, 0, 200, 500, 300).map('i', "i");
  b.rect_glyph("x", 40, 0, 440, 500, 500).map('x', "x");
  b.rect_glyph("acute", 100, 560, 112, 700, 300).map(0x00B4, "acute");
  b.rect_glyph("grave", 100, 560, 112, 700, 300).map(0x0060, "grave");
  b.rect_glyph("period", 100, 0, 100 + period_side, period_side, 300).map('.', "period");
  return b;
}

Options derived() {
  Options options;
  options.derive_marks = true;
  return options;
}

std::map<std::string, std::string> outcome(const FontBuilder& font) {
  const ConvertedFont converted = convert(font.open(), "t.ttf", true, true, " TR", derived());
  std::map<std::string, std::string> out;
  for (const CreatedEntry& e : converted.result.created) {
    out[e.char_] = e.how;
  }
  for (const FailedEntry& e : converted.result.failed) {
    out[e.char_] = e.reason;
  }
  const Analysis analysis = analyze(font.open(), "t.ttf", derived());
  // The analysis promises what the conversion does, in the same words.
  for (const CharStatus& c : analysis.chars) {
    if (out[c.char_].find("dokusu") != std::string::npos) {
      EXPECT_EQ(c.status, LetterStatus::missing_deps) << c.char_;
      EXPECT_EQ(out[c.char_], c.detail) << c.char_;
    }
  }
  return out;
}

TEST(MarkTexture, IsTheMeanStrokeOfTheInk) {
  FontBuilder b;
  b.rect_glyph("bar", 0, 0, 10, 100, 100);
  b.simple_glyph("ring", {rect(0, 0, 100, 100), counter(20, 20, 80, 80)}, 100);
  const sfnt::Font font = b.open();
  // Twice the area over the outline's length: about the stroke's width.
  EXPECT_NEAR(*mean_stroke(_record_outline(font, "bar")), 2.0 * 1000 / 220, 1e-6);
  EXPECT_NEAR(*mean_stroke(_record_outline(font, "ring")), 2.0 * 6400 / 640, 1e-6);
  EXPECT_TRUE(same_texture(20, 10));
  EXPECT_FALSE(same_texture(21, 10));
  EXPECT_FALSE(same_texture(10, 21));
}

// A breve drawn from a solid ring is no mark of a font whose marks are
// hatched; among solid marks it is.
TEST(MarkTexture, ASolidRingGivesNoBreveInAHatchedFont) {
  const std::string refused = "breve işareti türetilemedi: kaynağının dokusu fontun işaretlerine "
                              "uymuyor";
  const auto hatched_out = outcome(ringed_font(true));
  for (const char* letter : {"Ğ", "ğ"}) {
    EXPECT_EQ(hatched_out.at(letter), refused) << letter;
  }
  const auto solid_out = outcome(ringed_font(false));
  for (const char* letter : {"Ğ", "ğ"}) {
    EXPECT_NE(solid_out.at(letter).find("halkasından türetildi"), std::string::npos)
        << solid_out.at(letter);
  }
}

// A full stop far heavier than the font's hairline marks is no dot for İ;
// one of their weight is.
TEST(MarkTexture, AHeavyFullStopGivesNoDotAmongHairlineMarks) {
  const auto heavy = outcome(hairline_font(200));
  EXPECT_EQ(heavy.at("İ"),
            "dotaccent işareti türetilemedi: kaynağının dokusu fontun işaretlerine uymuyor");
  const auto light = outcome(hairline_font(40));
  EXPECT_NE(light.at("İ").find("nokta işaretinden (.) türetildi"), std::string::npos)
      << light.at("İ");
}

} // namespace
} // namespace turkify
