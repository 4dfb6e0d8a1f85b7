/*
 * Checks how a dotless i is made from a font's own i, and how pen steps are split into contours
 * and searched for a dot. The tests of _create_dotless_i set up a tiny font with FontBuilder, open
 * it, and pass it with its character map. They then read the returned name and description and the
 * glyph added to the font. A composite i should yield a glyph with the stem component alone, a
 * simple i a copy of its outline without the dot. Where nothing can be built, the glyph order from
 * before the call must still hold afterwards.
 */
#include <gtest/gtest.h>

#include "letters/dotless_i.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using sfnt::testing::Contour;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

using Points = std::vector<std::vector<std::pair<int, int>>>;

// Cuts the flat point list at end_points, which hold the index of a contour's last point,
// inclusive. End points 3 and 7 give points 0 to 3 and 4 to 7. On-curve flags are dropped, so
// comparisons see only coordinates and their order.
Points contours_of(const sfnt::Glyph& glyph) {
  Points contours;
  std::size_t start = 0;
  for (const std::uint16_t end : glyph.end_points) {
    auto& contour = contours.emplace_back();
    for (std::size_t i = start; i <= end; ++i) {
      contour.emplace_back(glyph.points[i].x, glyph.points[i].y);
    }
    start = end + 1u;
  }
  return contours;
}

// Brings expected contours into the same nested form, so that both sides compare directly, contour
// order included.
Points contours_of(const std::vector<Contour>& expected) {
  Points contours;
  for (const Contour& c : expected) {
    auto& contour = contours.emplace_back();
    for (const auto& p : c) {
      contour.emplace_back(p.x, p.y);
    }
  }
  return contours;
}

// A font whose i is the composite of `parts`, with a stem, a dot and an
// invisible one-point helper to build it from.
FontBuilder composite_i_font(const std::vector<std::tuple<std::string, int, int>>& parts) {
  FontBuilder b = latin_font();
  b.rect_glyph("dotlessi", 100, 0, 200, 500, 300);
  b.rect_glyph("dotaccent", 100, 600, 200, 700, 0);
  b.simple_glyph("helper", {{{0, 0, true}}}, 0);
  // The advance of 320 differs from the stem's 300, so a test can tell which of the two a new
  // glyph took.
  b.composite("i", parts, 320);
  return b;
}

// Covers two ways of having no usable name: no entry for i at all, and an entry naming a glyph the
// font does not hold.
TEST(CreateDotlessI, GivesNothingWithoutAUsableINameAndChangesNothing) {
  sfnt::Font font = latin_font().open();
  // This is a copy, so glyphs added by the calls below would show up as a difference.
  const auto order = font.glyph_order();
  CodepointMap map = _cmap_best(font);
  map.erase('i');
  EXPECT_FALSE(_create_dotless_i(font, map).has_value());
  map['i'] = "ghost";
  EXPECT_FALSE(_create_dotless_i(font, map).has_value());
  EXPECT_EQ(font.glyph_order(), order);
  EXPECT_FALSE(font.has_glyph("dotlessi"));
}

// The kept component is not simply the first one: the helper and the dot are passed over when they
// come before the stem. The stem keeps its own offset, such as x 15, instead of being moved to 0.
TEST(CreateDotlessI, TakesTheStemOfACompositeI) {
  const struct {
    const char* what;
    std::vector<std::tuple<std::string, int, int>> parts;
    std::string stem;
    int x;
  } cases[] = {
      {"stem then dot", {{"dotlessi", 0, 0}, {"dotaccent", 20, 0}}, "dotlessi", 0},
      {"stem at an offset", {{"dotlessi", 15, 0}, {"dotaccent", 20, 0}}, "dotlessi", 15},
      {"dot first", {{"dotaccent", 20, 0}, {"dotlessi", 15, 0}}, "dotlessi", 15},
      {"behind a helper",
       {{"helper", 0, 0}, {"dotlessi", 5, 0}, {"dotaccent", 20, 0}},
       "dotlessi",
       5},
      {"I alone", {{"I", 0, 0}}, "I", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sfnt::Font font = composite_i_font(c.parts).open();
    const auto made = _create_dotless_i(font, _cmap_best(font));
    // Ends the test on failure, because the checks below dereference the optional.
    ASSERT_TRUE(made.has_value());
    // "dotlessi" is taken by the unmapped stem glyph.
    EXPECT_EQ(made->first, "dotlessi.1");
    EXPECT_EQ(made->second, "i bileşeninden (" + c.stem + ")");
    const sfnt::Glyph& glyph = font.glyph("dotlessi.1");
    ASSERT_EQ(glyph.components.size(), 1u);
    EXPECT_EQ(glyph.components[0].glyph_name, c.stem);
    EXPECT_EQ(glyph.components[0].x, c.x);
    EXPECT_EQ(glyph.components[0].y, 0);
    EXPECT_EQ(glyph.components[0].flags, 518);
    EXPECT_EQ(font.metrics("dotlessi.1"), font.metrics("i"));
    // Appending leaves the existing glyphs at their positions, and so keeps their glyph ids.
    EXPECT_EQ(font.glyph_order().back(), "dotlessi.1");
  }
}

// The helper's single point encloses no area, so no component can serve as the stem.
TEST(CreateDotlessI, BuildsNothingFromACompositeIWithoutAVisibleComponent) {
  sfnt::Font font = composite_i_font({{"helper", 0, 0}}).open();
  const auto order = font.glyph_order();
  EXPECT_FALSE(_create_dotless_i(font, _cmap_best(font)).has_value());
  EXPECT_EQ(font.glyph_order(), order);
}

TEST(CreateDotlessI, CutsTheDotOfASimpleI) {
  // i's side bearing is 7 in each case; the cut glyph's moves with its xMin,
  // so that the stem stays where it was in i.
  const struct {
    const char* what;
    std::vector<Contour> i;
    std::vector<Contour> expected;
    // Equals 7 plus the shift of xMin. Cutting the wider dot moves xMin from 80 to 100, giving 27;
    // with equal tops it moves from 0 to 100, giving 107.
    std::int16_t side_bearing;
  } cases[] = {
      {"stem and dot",
       {rect(100, 0, 200, 500), rect(100, 600, 200, 700)},
       {rect(100, 0, 200, 500)},
       7},
      {"dot first",
       {rect(100, 600, 200, 700), rect(100, 0, 200, 500)},
       {rect(100, 0, 200, 500)},
       7},
      {"stem, serif and dot",
       {rect(100, 30, 200, 500), rect(60, 0, 240, 30), rect(100, 600, 200, 700)},
       {rect(100, 30, 200, 500), rect(60, 0, 240, 30)},
       7},
      // Taller than x: an i at the x-height has no dot and is kept whole.
      {"equal tops: the first goes",
       {rect(0, 0, 50, 600), rect(100, 0, 150, 600)},
       {rect(100, 0, 150, 600)},
       107},
      {"a dot wider than the stem",
       {rect(100, 0, 200, 500), rect(80, 600, 220, 700)},
       {rect(100, 0, 200, 500)},
       27},
      // Every contour wholly above the stem's top is the dot.
      {"a ring",
       {rect(100, 0, 200, 500), rect(90, 600, 210, 720), rect(120, 630, 180, 690)},
       {rect(100, 0, 200, 500)},
       17},
      {"a dot with a shadow",
       {rect(100, 0, 200, 500), rect(100, 600, 200, 700), rect(110, 590, 210, 690)},
       {rect(100, 0, 200, 500)},
       7},
      {"a stem with a foot serif 2 % of the em higher",
       {rect(100, 20, 200, 500), rect(60, 0, 240, 40), rect(100, 600, 200, 700)},
       {rect(100, 20, 200, 500), rect(60, 0, 240, 40)},
       7},
      {"a dot touching the stem: the topmost",
       {rect(100, 0, 200, 500), rect(100, 480, 200, 600)},
       {rect(100, 0, 200, 500)},
       7},
      // A contour without area is dropped, and never taken for the dot.
      {"a point above the dot",
       {rect(100, 0, 200, 500), rect(100, 600, 200, 700), {{150, 900, true}}},
       {rect(100, 0, 200, 500)},
       7},
      {"a flat line above the dot",
       {rect(100, 0, 200, 500), rect(100, 600, 200, 700), {{100, 800, true}, {200, 800, true}}},
       {rect(100, 0, 200, 500)},
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder b = latin_font();
    // The bearing of 7 deliberately differs from the outline's xMin, so a result that merely
    // copied the new xMin would fail.
    b.glyph({.name = "i", .contours = c.i, .components = {}, .advance = 310, .lsb = 7});
    sfnt::Font font = b.open();
    const auto made = _create_dotless_i(font, _cmap_best(font));
    ASSERT_TRUE(made.has_value());
    // The plain name is free here, unlike in the composite fonts, so no suffix is added.
    EXPECT_EQ(made->first, "dotlessi");
    EXPECT_EQ(made->second, "i konturundan nokta çıkarıldı");
    EXPECT_EQ(contours_of(font.glyph("dotlessi")), contours_of(c.expected));
    EXPECT_EQ(font.metrics("dotlessi"), (sfnt::HorizontalMetrics{310, c.side_bearing}));
    EXPECT_EQ(font.glyph_order().back(), "dotlessi");
  }
}

// The contour reaches 700 like a stem with its dot, but removing it would leave an empty glyph.
TEST(CreateDotlessI, GivesNothingForAnIOfOneContour) {
  FontBuilder b = latin_font();
  b.simple_glyph("i", {rect(100, 0, 200, 700)}, 300);
  sfnt::Font font = b.open();
  const auto order = font.glyph_order();
  EXPECT_FALSE(_create_dotless_i(font, _cmap_best(font)).has_value());
  EXPECT_EQ(font.glyph_order(), order);
}

TEST(CreateDotlessI, LeavesAGlyphUnderATemporaryNameAsItWas) {
  FontBuilder b = latin_font();
  // Glyphs already holding these names must survive the cut with their outlines intact.
  b.rect_glyph(".tmp_contour_0", 1, 2, 3, 4, 9).rect_glyph(".tmp_contour_1", 5, 6, 7, 8, 9);
  sfnt::Font font = b.open();
  // Taken before the call, since the font itself is modified by it.
  const Points before = contours_of(font.glyph(".tmp_contour_1"));
  ASSERT_TRUE(_create_dotless_i(font, _cmap_best(font)).has_value());
  EXPECT_EQ(contours_of(font.glyph(".tmp_contour_0")), contours_of({rect(1, 2, 3, 4)}));
  EXPECT_EQ(contours_of(font.glyph(".tmp_contour_1")), before);
  EXPECT_EQ(contours_of(font.glyph("dotlessi")), contours_of({rect(100, 0, 200, 500)}));
}

TEST(SplitContours, EndsAContourAtEachClosingStepAndKeepsAnOpenTail) {
  using sfnt::PenStep;
  const std::vector<PenStep> steps = {
      {"moveTo", {{0, 0}}}, {"lineTo", {{1, 0}}}, {"closePath", {}},   {"moveTo", {{5, 5}}},
      {"endPath", {}},      {"moveTo", {{9, 9}}}, {"lineTo", {{9, 8}}}};
  const auto contours = split_contours(steps);
  ASSERT_EQ(contours.size(), 3u);
  // The closing step counts as part of its contour: moveTo, lineTo and closePath make 3, moveTo
  // and endPath make 2. The last contour has no closing step, yet its two steps are kept.
  EXPECT_EQ(contours[0].size(), 3u);
  EXPECT_EQ(contours[1].size(), 2u);
  EXPECT_EQ(contours[2].size(), 2u);
}

// A closed rectangle's pen steps.
std::vector<sfnt::PenStep> box(double x0, double y0, double x1, double y1) {
  // Three lines are enough, as closePath draws the fourth side from (x0, y1) back to the start.
  return {{"moveTo", {{x0, y0}}},
          {"lineTo", {{x1, y0}}},
          {"lineTo", {{x1, y1}}},
          {"lineTo", {{x0, y1}}},
          {"closePath", {}}};
}

// Chains outlines into one flat step list; the closePath ending each box is what still separates
// the contours.
std::vector<sfnt::PenStep> joined(std::initializer_list<std::vector<sfnt::PenStep>> parts) {
  std::vector<sfnt::PenStep> out;
  for (const auto& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// What decides is a contour's bottom, not its top. The one beside the stem rises to 700 but starts
// at 450, below the stem's top of 500, so it is no dot; the ring's contours start at 590 and 620
// and are.
TEST(HasDot, AContourWhollyAboveTheStemIsADot) {
  const struct {
    const char* what;
    std::vector<sfnt::PenStep> outline;
    bool dot;
  } cases[] = {
      {"i", joined({box(100, 0, 200, 500), box(100, 600, 200, 700)}), true},
      {"i with a ring for a dot",
       joined({box(100, 0, 200, 500), box(90, 590, 210, 710), box(120, 620, 180, 680)}), true},
      {"small capital I", box(100, 0, 180, 450), false},
      // a serif reaching down near the baseline belongs to the stem, however high it stands
      {"stem and serif", joined({box(100, 0, 200, 500), box(60, 5, 240, 520)}), false},
      {"a contour beside the stem's top", joined({box(100, 0, 200, 500), box(220, 450, 260, 700)}),
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_dot(c.outline, 1000), c.dot) << c.what;
  }
}

} // namespace
} // namespace turkify
