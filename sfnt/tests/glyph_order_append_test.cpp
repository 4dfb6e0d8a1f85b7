#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_builder.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using testing::FontBuilder;

Font two_letters() {
  FontBuilder b;
  b.rect_glyph("A", 0, 0, 10, 10).map('A', "A");
  b.rect_glyph("B", 0, 0, 10, 10).map('B', "B");
  return b.open();
}

// A composite of A, with A's metrics, added under `name`.
void put_composite(Font& font, const std::string& name) {
  Glyph g;
  g.number_of_contours = -1;
  Component c;
  c.glyph_name = "A";
  c.flags = component_flags::ARGS_ARE_XY_VALUES;
  g.components.push_back(c);
  font.put_glyph(name, g);
  font.set_metrics(name, font.metrics("A"));
}

TEST(AppendToGlyphOrder, GivesTheFontThatSettingTheLongerOrderGives) {
  Font appended = two_letters();
  Font set = two_letters();
  std::vector<std::string> order = set.glyph_order();
  for (const std::string name : {"Z", "C", "Aacute"}) {
    put_composite(appended, name);
    put_composite(set, name);
    appended.append_to_glyph_order(name);
    order.push_back(name);
  }
  set.set_glyph_order(order);
  EXPECT_EQ(appended.glyph_order(), order);
  for (std::size_t id = 0; id < order.size(); ++id)
    EXPECT_EQ(appended.glyph_id(order[id]), id) << order[id];
  EXPECT_EQ(appended.to_bytes(), set.to_bytes());
}

TEST(AppendToGlyphOrder, RefusesEmptyAndTakenNamesAndChangesNothing) {
  Font font = two_letters();
  font.append_to_glyph_order("C");
  const std::vector<std::string> before = font.glyph_order();
  for (const std::string name : {"", "A", ".notdef", "C"}) {
    EXPECT_THROW(font.append_to_glyph_order(name), Error) << name;
    EXPECT_EQ(font.glyph_order(), before);
    EXPECT_EQ(font.glyph_id("C"), before.size() - 1);
  }
}

TEST(AppendToGlyphOrder, StopsAtTheLargestGlyphCount) {
  Font font = two_letters();
  std::vector<std::string> order = font.glyph_order();
  while (order.size() < UINT16_MAX)
    order.push_back("g" + std::to_string(order.size()));
  font.set_glyph_order(order);
  EXPECT_THROW(font.append_to_glyph_order("one-too-many"), Error);
  EXPECT_EQ(font.glyph_count(), UINT16_MAX);
}

} // namespace
} // namespace sfnt
