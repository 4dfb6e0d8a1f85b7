#include <gtest/gtest.h>

#include <algorithm>

#include "letters/dotless_i.h"
#include "letters/guide_lines.h"
#include "result_print.h"
#include "test_fonts.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using sfnt::testing::Contour;
using testing::FontBuilder;
using testing::rect;

// Ruled paper: three guide lines, the same in every glyph, under the
// descenders, through the middle and over the ascenders.
std::vector<Contour> with_guides(std::vector<Contour> letter) {
  letter.push_back(rect(0, -255, 500, -250));
  letter.push_back(rect(0, 245, 500, 250));
  letter.push_back(rect(0, 745, 500, 750));
  return letter;
}

FontBuilder ruled_font() {
  FontBuilder b;
  for (const char* letter :
       {"a", "c", "e", "g", "n", "o", "s", "u", "x", "A", "C", "E", "G", "H", "I", "O", "S", "U"}) {
    const int top = letter[0] < 'a' ? 700 : 500;
    b.simple_glyph(letter, with_guides({rect(60, 0, 440, top)}), 500).map(letter[0], letter);
  }
  // i: a stem and a dot above it, on the same paper.
  b.simple_glyph("i", with_guides({rect(200, 0, 300, 500), rect(200, 600, 300, 700)}), 500)
      .map('i', "i");
  return b;
}

TEST(GuideLines, AreTheContoursNearlyEveryLetterShares) {
  const sfnt::Font font = ruled_font().open();
  const auto guides = _guide_contours(font, _cmap_best(font));
  EXPECT_EQ(guides.size(), 3u);
  const sfnt::Font plain = testing::latin_font().open();
  EXPECT_TRUE(_guide_contours(plain, _cmap_best(plain)).empty());
}

// ı is i without its dot and keeps the paper's lines, once; the lowest line
// is not taken for i's stem.
TEST(GuideLines, AreLeftOutOfTheCutOfIAndKeptInIt) {
  sfnt::Font font = ruled_font().open();
  const auto made = _create_dotless_i(font, _cmap_best(font));
  ASSERT_TRUE(made);
  const sfnt::Glyph& dotless = font.glyph(made->first);
  ASSERT_EQ(dotless.end_points.size(), 4u); // the stem and the three lines
  EXPECT_EQ(dotless.y_max, 750);
  EXPECT_EQ(dotless.y_min, -255);
  // No point of the dot (600..700 between x 200 and 300) is left.
  for (const auto& p : dotless.points) {
    EXPECT_FALSE(p.y >= 600 && p.y <= 700 && p.x >= 200 && p.x <= 300) << p.x << "," << p.y;
  }
}

// Marks drawn on the same paper: a letter built with one has the lines once,
// from its base, and its mark is set by the letter's own ink, not by the
// lines' box.
TEST(GuideLines, AreLeftOutOfTheMarksTaken) {
  FontBuilder b = ruled_font();
  b.simple_glyph("cedilla", with_guides({rect(200, -200, 300, 0)}), 500).map(0x00B8, "cedilla");
  b.simple_glyph("dieresis", with_guides({rect(100, 560, 190, 650), rect(310, 560, 400, 650)}), 500)
      .map(0x00A8, "dieresis");
  const sfnt::Font source = b.open();
  const auto guides = _guide_contours(source, _cmap_best(source));
  ASSERT_EQ(guides.size(), 3u);
  const ConvertedFont converted = convert(b.open(), "t.ttf");
  const sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
  const CodepointMap cmap = _cmap_best(font);
  const struct {
    std::uint32_t cp;
    std::size_t mark_pieces;
    int mark_bottom; // where the mark's ink begins in the letter
  } letters[] = {{0x00C7, 1, -200}, {0x015F, 1, -200}, {0x00D6, 2, 760}, {0x00FC, 2, 540}};
  for (const auto& letter : letters) {
    SCOPED_TRACE(letter.cp);
    ASSERT_TRUE(cmap.contains(letter.cp)) << ::testing::PrintToString(converted.result);
    const auto contours = split_contours(_record_outline(font, cmap.at(letter.cp)));
    EXPECT_EQ(contours.size(), 1 + guides.size() + letter.mark_pieces);
    for (const ContourKey& guide : guides) {
      EXPECT_EQ(std::count_if(contours.begin(), contours.end(),
                              [&](const auto& c) { return key_of(c) == guide; }),
                1);
    }
    const sfnt::Glyph& glyph = font.glyph(cmap.at(letter.cp));
    ASSERT_EQ(glyph.components.size(), 2u);
    const auto mark = _bounds_of_glyph(font, glyph.components[1].glyph_name);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->y_min + glyph.components[1].y, letter.mark_bottom);
  }
  for (const CreatedEntry& e : converted.result.created) {
    if (e.char_ != "ı" && e.char_ != "İ") {
      EXPECT_NE(e.how.find("kılavuz çizgileri çıkarılarak"), std::string::npos) << e.how;
    }
  }
}

// With marks taken from the font's own letters, İ takes i's dot alone, not
// the lines i is drawn on, and sets it over the letter, not over the lines.
TEST(GuideLines, AreLeftOutOfTheDotTakenFromI) {
  Options options;
  options.derive_marks = true;
  const ConvertedFont converted = convert(ruled_font().open(), "t.ttf", true, true, " TR", options);
  const sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
  const CodepointMap cmap = _cmap_best(font);
  ASSERT_TRUE(cmap.contains(0x0130)) << ::testing::PrintToString(converted.result);
  const auto contours = split_contours(_record_outline(font, cmap.at(0x0130)));
  EXPECT_EQ(contours.size(), 1 + 3 + 1u) << ::testing::PrintToString(converted.result);
  // The dot stands the rules' gap over I's own top (700), not over the
  // top line's (750).
  const sfnt::Glyph& glyph = font.glyph(cmap.at(0x0130));
  ASSERT_EQ(glyph.components.size(), 2u);
  const auto dot = _bounds_of_glyph(font, glyph.components[1].glyph_name);
  ASSERT_TRUE(dot);
  const double bottom = dot->y_min + glyph.components[1].y;
  EXPECT_GT(bottom, 700);
  EXPECT_LT(bottom, 800);
}

} // namespace
} // namespace turkify
