#include <gtest/gtest.h>

#include <algorithm>

#include "dotless_i.h"
#include "letters/guide_lines.h"
#include "test_fonts.h"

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
  for (const char* letter : {"a", "c", "e", "n", "o", "s", "u", "x", "A", "C", "E", "H", "O"}) {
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

} // namespace
} // namespace turkify
