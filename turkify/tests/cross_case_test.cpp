// A mark above taken from a letter of the other case keeps its distance
// above its own base, not its donor's height: ö built after Ö must not wear
// Ö's dots at capital height.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "font_access.h"
#include "test_fonts.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

// The mark component's offset of each letter built, by letter.
std::map<std::string, Offset> mark_offsets(const FontBuilder& b, Placement placement) {
  const ConvertedFont converted =
      convert(b.open(), "out.ttf", true, true, " TR", Options(placement));
  const sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
  std::map<std::string, Offset> out;
  for (const CreatedEntry& entry : converted.result.created) {
    const sfnt::Glyph& glyph = font.glyph(entry.glyph);
    if (glyph.is_composite() && glyph.components.size() == 2) {
      out[entry.char_] = _component_xy(glyph.components[1]);
    }
  }
  return out;
}

// A small a with ä, its dieresis set 10 units above a's top (510).
FontBuilder with_small_donor() {
  FontBuilder b = latin_font();
  b.rect_glyph("a", 40, -10, 460, 510).map('a', "a");
  b.simple_glyph("uni0308", {rect(20, 600, 110, 700), rect(190, 600, 280, 700)}, 0);
  b.composite("adieresis", {{"a", 0, 0}, {"uni0308", 100, -80}}).map(0x00E4, "adieresis");
  b.rect_glyph("cedilla", 100, -200, 200, 0, 300);
  b.composite("ccedilla", {{"c", 0, 0}, {"cedilla", 90, -15}}).map(0x00E7, "ccedilla");
  return b;
}

TEST(CrossCaseDonors, AMarkAboveKeepsItsDistanceAboveItsOwnBase) {
  for (const Placement placement : {Placement::rules, Placement::font}) {
    SCOPED_TRACE(placement == Placement::font ? "font" : "rules");
    // Ö takes the spacing dieresis; ö then takes Ö's, built just before.
    FontBuilder spacing = latin_font();
    add_marks(spacing);
    const auto chained = mark_offsets(spacing, placement);
    ASSERT_TRUE(chained.contains("Ö") && chained.contains("ö"));
    // O's top is 710, o's 510: the same distance above each.
    EXPECT_EQ(chained.at("ö").y, chained.at("Ö").y - 200);
    EXPECT_EQ(chained.at("ü").y, chained.at("Ü").y - 200); // U 700, u 500

    const auto donated = mark_offsets(with_small_donor(), placement);
    EXPECT_EQ(donated.at("Ö").y, -80 + 200); // from ä: 10 above O as above a
    EXPECT_EQ(donated.at("Ü").y, -80 + 200); // from Ö, built before: its height
    EXPECT_EQ(donated.at("ö").y, -80);       // a donor of the same case: its height
    EXPECT_EQ(donated.at("ü").y, -80);
    EXPECT_EQ(donated.at("Ş").y, -15); // a cedilla keeps the donor's height
  }
}

} // namespace
} // namespace turkify
