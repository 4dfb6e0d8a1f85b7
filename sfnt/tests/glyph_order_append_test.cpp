/*
 * Checks that adding names at the end of a font's glyph order keeps name lookup and order in step.
 * Fonts are built in memory, then changed by single appends or by setting a whole order, and the
 * two ways must give identical bytes. Refused appends must leave the order as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_builder.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using testing::FontBuilder;

// Each call builds an equal, independent font, which the byte comparison of two differently edited
// fonts relies on.
Font two_letters() {
  FontBuilder b;
  b.rect_glyph("A", 0, 0, 10, 10).map('A', "A");
  b.rect_glyph("B", 0, 0, 10, 10).map('B', "B");
  return b.open();
}

// A composite of A, with A's metrics, added under `name`.
void put_composite(Font& font, const std::string& name) {
  Glyph g;
  // A negative contour count marks the glyph as composite.
  g.number_of_contours = -1;
  Component c;
  c.glyph_name = "A";
  c.flags = component_flags::ARGS_ARE_XY_VALUES;
  g.components.push_back(c);
  font.put_glyph(name, g);
  font.set_metrics(name, font.metrics("A"));
}

// Names out of order, many sharing their first eight bytes or being one
// another's beginnings, some with bytes past ASCII: each is found at its ID,
// before and after names are appended.
TEST(GlyphOrder, FindsEveryNameOfAScrambledOrder) {
  FontBuilder b;
  std::vector<std::string> names;
  for (int i = 0; i < 120; ++i) {
    // 37 and 120 share no factor, so k takes each value from 0 to 119 once (0, 37, 74, 111, 28,
    // ...) and no name repeats.
    const int k = (i * 37) % 120;
    names.push_back(k % 3 == 0   ? "glyph" + std::to_string(k)
                    : k % 3 == 1 ? "longprefix" + std::to_string(k)
                                 : "\xC3\xA7" + std::to_string(k));
  }
  // Exactly the eight bytes that the "longprefix" names share. "glyph1" is free because 1 % 3 is
  // 1, which made "longprefix1", yet it begins "glyph12".
  names.push_back("longpref");
  names.push_back("glyph1");
  for (const std::string& name : names)
    b.rect_glyph(name, 0, 0, 10, 10);
  Font font = b.open();
  font.append_to_glyph_order("longprefix");
  font.append_to_glyph_order("glyph");
  for (std::size_t i = 0; i < font.glyph_count(); ++i) {
    const std::string& name = font.glyph_order()[i];
    EXPECT_EQ(font.glyph_id(name), i) << name;
  }
  EXPECT_EQ(font.glyph_id("glyph9999"), std::nullopt);
  EXPECT_EQ(font.glyph_id("longpre"), std::nullopt);
}

TEST(AppendToGlyphOrder, GivesTheFontThatSettingTheLongerOrderGives) {
  Font appended = two_letters();
  Font set = two_letters();
  std::vector<std::string> order = set.glyph_order();
  // The names are not in alphabetical order, so sorting them would show. Each glyph is put before
  // its name is appended; if put_glyph listed the name itself, the append would throw for a taken
  // name.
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
  // Taken after "C" is appended, so a name that was itself appended is also tested as taken, and
  // its ID must stay the last one.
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
  // The growing size keeps each filler name unique. The loop stops at 65535 names, so the highest
  // ID is 65534.
  while (order.size() < UINT16_MAX)
    order.push_back("g" + std::to_string(order.size()));
  font.set_glyph_order(order);
  EXPECT_THROW(font.append_to_glyph_order("one-too-many"), Error);
  EXPECT_EQ(font.glyph_count(), UINT16_MAX);
}

} // namespace
} // namespace sfnt
