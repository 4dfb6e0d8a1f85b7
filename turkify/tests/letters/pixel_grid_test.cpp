#include <gtest/gtest.h>

#include <map>

#include "letters/pixel_grid.h"
#include "result_print.h"
#include "test_fonts.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using testing::FontBuilder;
using testing::rect;

// A pixel font of squares of 100 (the odd point one unit off): its letters,
// i's dot a square clear of its stem, and marks drawn on the grid.
FontBuilder pixel_font() {
  FontBuilder b;
  for (const char* letter : {"C", "G", "O", "S", "U"}) {
    b.simple_glyph(letter,
                   {rect(100, 0, 200, 700), rect(200, 0, 500, 100), rect(200, 600, 501, 700)}, 600)
        .map(letter[0], letter);
  }
  for (const char* letter : {"c", "g", "o", "s", "u", "x", "n"}) {
    b.simple_glyph(letter, {rect(100, 0, 200, 500), rect(200, 0, 400, 100)}, 500)
        .map(letter[0], letter);
  }
  b.rect_glyph("I", 200, 0, 300, 700, 500).map('I', "I");
  b.simple_glyph("i", {rect(200, 0, 300, 500), rect(200, 600, 300, 700)}, 500).map('i', "i");
  // Drawn at the origin's height: the rules set it 60 over I (700), which is
  // off the grid and closer than a square.
  b.rect_glyph("dotaccent", 100, 0, 200, 100, 300).map(0x02D9, "dotaccent");
  b.rect_glyph("cedilla", 100, -200, 200, 0, 300).map(0x00B8, "cedilla");
  return b;
}

TEST(PixelGrid, IsFoundWhereNearlyEveryPointIsOnOneGrid) {
  std::vector<int> xs, ys;
  for (int k = 0; k < 20; ++k) {
    xs.push_back(125 * (k % 5));
    ys.push_back(50 + 125 * (k % 6));
  }
  xs.push_back(376); // the odd point a unit off
  EXPECT_EQ(grid_of(xs, ys, 1000), (PixelGrid{125}));
  // An outline font's coordinates: no grid of a pixel's size.
  EXPECT_EQ(
      grid_of({40, 460, 37, 512, 255, 301, 0, 18}, {-10, 0, 500, 512, 700, 713, 250, 248}, 1000),
      std::nullopt);
  // Too many points off the grid.
  std::vector<int> off = xs;
  for (int k = 0; k < 5; ++k) {
    off.push_back(60 + 125 * k);
  }
  EXPECT_EQ(grid_of(off, ys, 1000), std::nullopt);
  EXPECT_EQ(_pixel_grid(pixel_font().open(), _cmap_best(pixel_font().open())), (PixelGrid{100}));
}

TEST(PixelGrid, AMarkKeepsToTheGridASquareClearOfItsBase) {
  EXPECT_EQ(on_grid({100}, {49, 760}, {100, 0, 200, 100}, {200, 0, 300, 700}, true),
            (Offset{0, 800}));
  EXPECT_EQ(on_grid({100}, {151, 640}, {100, 0, 200, 100}, {200, 0, 300, 700}, true),
            (Offset{200, 800}));
  // Below, only the grid: a cedilla hangs from its base.
  EXPECT_EQ(on_grid({100}, {0, -30}, {100, -200, 200, 0}, {200, 0, 300, 700}, false),
            (Offset{0, 0}));

  const ConvertedFont converted = convert(pixel_font().open(), "p.ttf");
  const sfnt::Font written = sfnt::Font::from_bytes(converted.bytes);
  const auto map = written.best_unicode_map().value();
  const sfnt::Glyph& dotted = written.glyph(map.at(0x0130));
  ASSERT_EQ(dotted.components.size(), 2u) << ::testing::PrintToString(converted.result);
  EXPECT_EQ(dotted.components[1].x % 100, 0);
  EXPECT_EQ(dotted.components[1].y % 100, 0);
  EXPECT_GE(dotted.components[1].y + 0, 700 + 100); // the dot's bottom (0) a square over I
}

} // namespace
} // namespace turkify
