/*
 * Checks the helpers that look up, measure, name, build and add glyphs, using small fonts from
 * FontBuilder. The lookups treat a missing glyph like an empty one, so callers need no check
 * first, while a font without glyf makes measuring fail. A new glyph goes in by steps: put_glyph
 * stores it, _ensure_glyph_order gives it its place, and _set_cmap maps a code point to it.
 * _add_glyph joins storing, metrics and order in one call.
 */
#include <gtest/gtest.h>

#include "font_access.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

// Subtable (1, 0) is Macintosh Roman and (3, 0) Windows symbol; neither is keyed by Unicode. The
// answer is an empty map, which can be searched like any other.
TEST(CmapBest, IsEmptyForAFontWithoutAUnicodeSubtable) {
  FontBuilder b = latin_font();
  b.cmap_subtables({{1, 0, 0}, {3, 0, 4}});
  EXPECT_TRUE(_cmap_best(b.open()).empty());
}

TEST(CmapBest, CopiesTheUnicodeMap) {
  const sfnt::Font font = latin_font().open();
  CodepointMap map = _cmap_best(font);
  EXPECT_EQ(map.at('G'), "G");
  map['G'] = "changed";
  EXPECT_EQ(_cmap_best(font).at('G'), "G");
}

TEST(GlyphEmpty, TellsMissingAndOutlineLessGlyphsFromOthers) {
  FontBuilder b;
  b.rect_glyph("A", 0, 0, 10, 10).empty_glyph("space").composite("Aacute", {{"A", 0, 0}});
  const sfnt::Font font = b.open();
  EXPECT_FALSE(_glyph_empty(font, "A"));
  EXPECT_TRUE(_glyph_empty(font, "space"));
  // A composite gets its outline from its component, here A.
  EXPECT_FALSE(_glyph_empty(font, "Aacute"));
  EXPECT_TRUE(_glyph_empty(font, "nowhere"));
}

TEST(HasUsable, NeedsAMappedGlyphWithAnOutline) {
  FontBuilder b;
  b.rect_glyph("A", 0, 0, 10, 10).empty_glyph("space").map('A', "A").map(' ', "space");
  const sfnt::Font font = b.open();
  CodepointMap map = _cmap_best(font);
  // These entries go into the copy only: B leads to an empty name and Z to a name the font lacks,
  // while Q has no entry at all.
  map['B'] = "";
  map['Z'] = "not-in-font";
  EXPECT_TRUE(_has_usable(font, map, 'A'));
  EXPECT_FALSE(_has_usable(font, map, ' '));
  EXPECT_FALSE(_has_usable(font, map, 'B'));
  EXPECT_FALSE(_has_usable(font, map, 'Z'));
  EXPECT_FALSE(_has_usable(font, map, 'Q'));
}

TEST(HasUsable, IsFalseForEveryLetterOfAFontWithoutGlyf) {
  FontBuilder b = latin_font();
  b.without_table("glyf").without_table("loca").raw_table("CFF ", {1, 0, 4, 1});
  const sfnt::Font font = b.open();
  const CodepointMap map = _cmap_best(font);
  // The letter is mapped, so the false below comes from the lack of glyf outlines and not from a
  // gap in the map.
  ASSERT_EQ(map.at('C'), "C");
  EXPECT_FALSE(_has_usable(font, map, 'C'));
}

TEST(ComponentXy, GivesTheOffsetOrZeroForAPointMatchedComponent) {
  sfnt::Component placed{.glyph_name = "a",
                         .x = 120,
                         .y = -30,
                         .transform = {},
                         .flags = sfnt::component_flags::ARGS_ARE_XY_VALUES};
  EXPECT_EQ(_component_xy(placed), (Offset{120, -30}));
  // A 2x2 matrix is no translation: a two-number scale leaves the offset.
  placed.transform = {15, 7};
  EXPECT_EQ(_component_xy(placed), (Offset{120, -30}));
  // Without ARGS_ARE_XY_VALUES the arguments are numbers of points to align, so 3 and 7 are not
  // distances.
  const sfnt::Component matched{.glyph_name = "a", .x = 3, .y = 7, .transform = {}, .flags = 0};
  EXPECT_EQ(_component_xy(matched), (Offset{0, 0}));
}

// Numbers start at 1 and the first gap is filled: beside Gbreve and Gbreve.2 the answer is
// Gbreve.1, not Gbreve.3.
TEST(UniqueName, TakesTheFirstFreeNumberedName) {
  const struct {
    std::vector<std::string> present;
    std::string expected;
  } cases[] = {
      {{}, "Gbreve"},
      {{"Gbreve"}, "Gbreve.1"},
      {{"Gbreve", "Gbreve.1"}, "Gbreve.2"},
      {{"Gbreve", "Gbreve.2"}, "Gbreve.1"},
  };
  for (const auto& c : cases) {
    FontBuilder b;
    for (const std::string& name : c.present) {
      b.empty_glyph(name); // a glyph without outline still takes its name
    }
    EXPECT_EQ(_unique_name(b.open(), "Gbreve"), c.expected);
  }
}

TEST(UniqueName, CountsAGlyphPutButNotYetInTheGlyphOrder) {
  sfnt::Font font = FontBuilder().open();
  // put_glyph leaves the glyph order alone. A search of the order only would offer Gbreve again,
  // and the next put would replace this glyph.
  font.put_glyph("Gbreve", _make_composite_glyph({{".notdef", 0, 0}}));
  EXPECT_EQ(_unique_name(font, "Gbreve"), "Gbreve.1");
  EXPECT_EQ(_unique_name(font, "Gbreve"), "Gbreve.1"); // changes nothing
}

TEST(MakeCompositeGlyph, SetsUseMyMetricsOnTheFirstComponentOnly) {
  // Offsets are cut towards zero: 35.9 becomes 35 and -610.5 becomes -610, where rounding down
  // would give -611.
  const sfnt::Glyph glyph = _make_composite_glyph({{"G", 0, 0}, {"breve", 35.9, -610.5}});
  EXPECT_EQ(glyph.number_of_contours, -1);
  ASSERT_EQ(glyph.components.size(), 2u);
  EXPECT_EQ(glyph.components[0].flags, 518);
  EXPECT_EQ(glyph.components[1].flags, 6);
  EXPECT_EQ(glyph.components[1].glyph_name, "breve");
  EXPECT_EQ(glyph.components[1].x, 35);
  EXPECT_EQ(glyph.components[1].y, -610);
  EXPECT_TRUE(glyph.components[1].transform.empty());

  const sfnt::Glyph plain = _make_composite_glyph({{"G", 0, 0}, {"breve", 35, 610}}, false);
  EXPECT_EQ(plain.components[0].flags, 6);
  EXPECT_EQ(plain.components[1].flags, 6);
}

TEST(EnsureGlyphOrder, AppendsANameOnce) {
  sfnt::Font font = latin_font().open();
  const std::size_t count = font.glyph_order().size();
  font.put_glyph("new", _make_composite_glyph({{"C", 0, 0}}));
  _ensure_glyph_order(font, "new");
  _ensure_glyph_order(font, "new");
  ASSERT_EQ(font.glyph_order().size(), count + 1);
  EXPECT_EQ(font.glyph_order().back(), "new");
  EXPECT_EQ(font.glyph_id("new"), count);
}

TEST(SetCmap, ChangesOnlyTheUnicodeSubtables) {
  FontBuilder b = latin_font();
  b.cmap_subtables({{3, 1, 4}, {1, 0, 0}});
  sfnt::Font font = b.open();
  _set_cmap(font, 0x00C7, "C");
  const auto subtables = font.cmap_subtables();
  ASSERT_EQ(subtables.size(), 2u);
  for (std::size_t i = 0; i < subtables.size(); ++i) {
    SCOPED_TRACE(subtables[i].platform_id);
    // 0x00C7 is 199, which a one-byte format 0 table could hold, so its absence shows that the
    // Macintosh subtable was passed over; there the code stands for another character.
    EXPECT_EQ(font.cmap_subtable_map(i).count(0x00C7), subtables[i].platform_id == 3 ? 1u : 0u);
  }
}

TEST(BoundsOfGlyph, MeasuresCompositesThroughTheirPlacedComponents) {
  FontBuilder b;
  b.rect_glyph("base", 10, 0, 110, 500).rect_glyph("mark", 0, 0, 50, 20).empty_glyph("space");
  b.composite("both", {{"base", 0, 0}, {"mark", 200, 600}});
  const sfnt::Font font = b.open();
  // The mark, moved by (200, 600), covers 200 to 250 across and 600 to 620 up; joined with the
  // base that gives 10, 0, 250, 620.
  EXPECT_EQ(_bounds_of_glyph(font, "both"), (Bounds{10, 0, 250, 620}));
  EXPECT_FALSE(_bounds_of_glyph(font, "space").has_value());
  EXPECT_FALSE(_bounds_of_glyph(font, "nowhere").has_value());
}

TEST(BoundsOfGlyph, MeasuresAGlyphJustPut) {
  sfnt::Font font = latin_font().open();
  font.put_glyph("tmp", _make_composite_glyph({{"I", 5, 0}}));
  EXPECT_EQ(_bounds_of_glyph(font, "tmp"), (Bounds{105, 0, 205, 700}));
}

// A missing glyph gives no bounds, but a missing table is an error, even for a name the font
// knows.
TEST(BoundsOfGlyph, FailsOnlyForAFontWithoutGlyf) {
  FontBuilder b = latin_font();
  b.without_table("glyf").without_table("loca");
  EXPECT_THROW(_bounds_of_glyph(b.open(), "C"), sfnt::Error);
}

// A throw after storing the glyph would leave it without metrics or a place in the order, so the
// source must be looked up first.
TEST(AddGlyph, LeavesTheFontUnchangedWhenTheMetricsSourceIsMissing) {
  sfnt::Font font = latin_font().open();
  const auto order = font.glyph_order();
  EXPECT_THROW(_add_glyph(font, "new", _make_composite_glyph({{"C", 0, 0}}), "nowhere"),
               sfnt::Error);
  EXPECT_FALSE(font.has_glyph("new"));
  EXPECT_EQ(font.glyph_order(), order);
}

TEST(AddGlyph, PutsMetricsAndAppendsTheName) {
  sfnt::Font font = latin_font().open();
  _add_glyph(font, "new", _make_composite_glyph({{"i", 0, 0}}), "i");
  EXPECT_TRUE(font.has_glyph("new"));
  EXPECT_EQ(font.glyph_order().back(), "new");
  EXPECT_EQ(font.metrics("new"), font.metrics("i"));
}

} // namespace
} // namespace turkify
