// Glyphs read from glyf and drawn with their components resolved.

#include <gtest/gtest.h>

#include <chrono>

#include "font_builder.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using testing::FontBuilder;
using testing::rect;
namespace cf = component_flags;

// Checks glyphs as read from glyf, and as drawn once their components are looked up, moved and
// transformed. component fills a Component by hand, while drawn runs a glyph through PointPen and
// returns its points in drawing order, so tests compare exact positions. Most fonts come from
// FontBuilder; replaced glyphs, cycles and fan-outs are made with put_glyph on an opened font. The
// last tests cover which glyphs put_glyph and remove_glyph accept, and a font without glyf.
Component component(const std::string& name, int x, int y, std::uint16_t flags,
                    std::vector<double> transform = {}) {
  Component c;
  c.glyph_name = name;
  c.x = x;
  c.y = y;
  c.flags = flags;
  c.transform = std::move(transform);
  return c;
}

// The on-curve and off-curve points of everything drawn, in drawing order.
class PointPen final : public Pen {
public:
  void move_to(Point p) override { points.push_back(p); }
  void line_to(Point p) override { points.push_back(p); }
  void qcurve_to(const std::vector<Point>& ps, bool) override {
    points.insert(points.end(), ps.begin(), ps.end());
  }
  void curve_to(Point a, Point b, Point c) override { points.insert(points.end(), {a, b, c}); }
  void close_path() override { ++contours; }
  void end_path() override { ++contours; }
  std::vector<Point> points;
  int contours = 0;
};

std::vector<Point> drawn(const Font& font, const std::string& name) {
  PointPen pen;
  font.draw_glyph(name, pen);
  return pen.points;
}

TEST(GlyphReading, ReadsSimpleGlyphAsBuilt) {
  const Font font = FontBuilder()
                        .simple_glyph("o", {{{0, 0, true}, {100, 0, false}, {100, 100, true}},
                                            {{10, 10, true}, {-300, 20, true}, {20, 400, false}}})
                        .open();
  const Glyph& g = font.glyph("o");
  EXPECT_EQ(g.number_of_contours, 2);
  EXPECT_EQ(g.end_points, (std::vector<std::uint16_t>{2, 5}));
  ASSERT_EQ(g.points.size(), 6u);
  EXPECT_EQ(g.points[4].x, -300);
  EXPECT_EQ(g.points[5].y, 400);
  EXPECT_FALSE(g.points[1].on_curve);
  EXPECT_FALSE(g.points[5].on_curve);
  // The box covers off-curve points too: y_max 400 comes from the off-curve point (20, 400).
  EXPECT_EQ(g.x_min, -300);
  EXPECT_EQ(g.y_max, 400);
  EXPECT_FALSE(g.is_composite());
}

TEST(GlyphReading, ReadsComponentsWithTheirTransformAsFullMatrix) {
  // Without this flag the two numbers of a component are point indexes and not an offset.
  const std::uint16_t xy = cf::ARGS_ARE_XY_VALUES;
  const Font font = FontBuilder()
                        .rect_glyph("a", 0, 0, 100, 100)
                        .composite("c", {component("a", 5, -7, xy | cf::USE_MY_METRICS),
                                         component("a", 300, 0, xy, {0.5}),
                                         component("a", -200, 1000, xy, {1.5, -0.5}),
                                         component("a", 0, 0, xy, {0, 1, -1, 0})})
                        .open();
  const Glyph& g = font.glyph("c");
  ASSERT_TRUE(g.is_composite());
  ASSERT_EQ(g.components.size(), 4u);
  EXPECT_EQ(g.components[0].glyph_name, "a");
  EXPECT_EQ(g.components[0].x, 5);
  EXPECT_EQ(g.components[0].y, -7);
  EXPECT_TRUE(g.components[0].transform.empty());
  EXPECT_TRUE(g.components[0].flags & cf::USE_MY_METRICS);
  // One value scales both axes and two scale x and y apart; both are read back as four values,
  // while no transform stays empty.
  EXPECT_EQ(g.components[1].transform, (std::vector<double>{0.5, 0, 0, 0.5}));
  EXPECT_EQ(g.components[2].transform, (std::vector<double>{1.5, 0, 0, -0.5}));
  EXPECT_EQ(g.components[3].transform, (std::vector<double>{0, 1, -1, 0}));
  EXPECT_EQ(g.components[2].x, -200);
  EXPECT_EQ(g.components[2].y, 1000);
  // The component was built without this flag: its offset (-200, 1000) does not fit signed bytes,
  // -128 to 127, and so needs words.
  EXPECT_TRUE(g.components[2].flags & cf::ARG_1_AND_2_ARE_WORDS);
}

TEST(GlyphReading, GlyphWithoutDataHasNoContours) {
  const Font font = FontBuilder().empty_glyph("space").open();
  EXPECT_TRUE(font.has_glyph("space"));
  EXPECT_EQ(font.glyph("space").number_of_contours, 0);
  PointPen pen;
  font.draw_glyph("space", pen);
  EXPECT_TRUE(pen.points.empty());
}

TEST(GlyphDrawing, DrawsContourFromItsFirstOnCurvePoint) {
  const Font font =
      FontBuilder().simple_glyph("q", {{{0, 100, false}, {0, 0, true}, {100, 0, true}}}).open();
  RecordingPen pen;
  font.draw_glyph("q", pen);
  // Point 0 is off-curve, so the contour starts at point 1. The leftover point becomes the control
  // of a last curve, which names the start (0, 0) as its end.
  const std::vector<PenStep> expected = {{"moveTo", {{0, 0}}, false},
                                         {"lineTo", {{100, 0}}, false},
                                         {"qCurveTo", {{0, 100}, {0, 0}}, false},
                                         {"closePath", {}, false}};
  EXPECT_EQ(pen.record(), expected);
}

TEST(GlyphDrawing, DrawsOffCurveOnlyContourAsImpliedQuadratic) {
  const Font font =
      FontBuilder().simple_glyph("o", {{{0, 0, false}, {100, 0, false}, {50, 100, false}}}).open();
  RecordingPen pen;
  font.draw_glyph("o", pen);
  ASSERT_EQ(pen.record().size(), 2u);
  // With no on-curve point there is no moveTo; the last value, true, marks the curve as closed on
  // itself.
  EXPECT_EQ(pen.record()[0], (PenStep{"qCurveTo", {{0, 0}, {100, 0}, {50, 100}}, true}));
  EXPECT_EQ(pen.record()[1].name, "closePath");
}

TEST(GlyphDrawing, PlacesComponentsAtOffsetAndTransform) {
  const std::uint16_t xy = cf::ARGS_ARE_XY_VALUES;
  const Font font =
      FontBuilder()
          .rect_glyph("a", 0, 0, 10, 20)
          .composite("c", {component("a", 100, 50, xy), component("a", 0, 0, xy, {0, 1, -1, 0})})
          .open();
  const std::vector<Point> points = drawn(font, "c");
  // The matrix {0, 1, -1, 0} gives x' = 0x - 1y and y' = 1x + 0y, so the corner (10, 20) lands on
  // (-20, 10).
  const std::vector<Point> expected = {
      {100, 50}, {110, 50}, {110, 70}, {100, 70}, // moved
      {0, 0},    {0, 10},   {-20, 10}, {-20, 0},  // turned a quarter: (x, y) -> (-y, x)
  };
  EXPECT_EQ(points, expected);
}

TEST(GlyphDrawing, ScalesOffsetOnlyWhenTheComponentAsksForIt) {
  const std::uint16_t xy = cf::ARGS_ARE_XY_VALUES;
  const Font font =
      FontBuilder()
          .rect_glyph("a", 0, 0, 10, 10)
          .composite("plain", {component("a", 100, 40, xy, {1.5})})
          .composite("scaled", {component("a", 100, 40, xy | cf::SCALED_COMPONENT_OFFSET, {1.5})})
          .open();
  // Without the flag only the outline is scaled: corner (10, 10) gives 15 + 100 and 15 + 40. With
  // it the offset is scaled as well, to (150, 60).
  EXPECT_EQ(drawn(font, "plain").front(), (Point{100, 40}));
  EXPECT_EQ(drawn(font, "plain")[2], (Point{115, 55}));
  EXPECT_EQ(drawn(font, "scaled").front(), (Point{150, 60}));
}

TEST(GlyphDrawing, PlacesPointMatchedComponentOnItsPoint) {
  // Parent point 2 (the first rectangle's top right, (10, 10)) meets child
  // point 0 (the second rectangle's bottom left).
  const Font font =
      FontBuilder()
          .rect_glyph("a", 0, 0, 10, 10)
          .rect_glyph("b", 5, 5, 8, 8)
          .composite("c", {component("a", 0, 0, cf::ARGS_ARE_XY_VALUES), component("b", 2, 0, 0)})
          .open();
  // Flags 0 make 2 and 0 point numbers. The second rectangle moves by (10 - 5, 10 - 5), so its top
  // right (8, 8) ends at (13, 13).
  const std::vector<Point> points = drawn(font, "c");
  ASSERT_EQ(points.size(), 8u);
  EXPECT_EQ(points[4], (Point{10, 10}));
  EXPECT_EQ(points[6], (Point{13, 13}));
}

TEST(GlyphDrawing, ResolvesComponentsByNameIncludingPutGlyphs) {
  Font font = FontBuilder().rect_glyph("a", 0, 0, 10, 10).composite("c", {{"a", 0, 0}}).open();
  GlyphBuilder b;
  b.move_to({-5, -5});
  b.line_to({5, -5});
  b.line_to({0, 5});
  b.close_path();
  font.put_glyph("a", b.glyph());
  // Components are looked up by name when drawing, so the replaced "a" changes "c" without
  // touching it.
  EXPECT_EQ(drawn(font, "c"), (std::vector<Point>{{-5, -5}, {5, -5}, {0, 5}}));

  Glyph accent;
  accent.number_of_contours = -1;
  accent.components = {component("c", 0, 0, cf::ARGS_ARE_XY_VALUES),
                       component("new", 7, 0, cf::ARGS_ARE_XY_VALUES)};
  PointPen missing;
  // accent is drawn without being in the font, and its second component has no glyph until the put
  // below.
  EXPECT_THROW(font.draw_glyph(accent, missing), Error);
  font.put_glyph("new", b.glyph());
  EXPECT_EQ(drawn(font, "c").size(), 3u);
  PointPen pen;
  font.draw_glyph(accent, pen);
  EXPECT_EQ(pen.points.size(), 6u);
  EXPECT_EQ(pen.points[3], (Point{2, -5}));
}

TEST(GlyphDrawing, MeasuresCompositeThroughItsComponents) {
  const Font font = FontBuilder()
                        .rect_glyph("base", 50, 0, 450, 600)
                        .rect_glyph("mark", 0, 0, 100, 80)
                        .composite("accented", {{"base", 0, 0}, {"mark", 200, 650}})
                        .open();
  BoundsPen pen;
  font.draw_glyph("accented", pen);
  // The mark's top is 80 + 650 = 730; left and right come from the base, 50 and 450, as the mark
  // spans 200 to 300.
  EXPECT_EQ(pen.bounds(), (std::array<double, 4>{50, 0, 450, 730}));
}

TEST(GlyphDrawing, ComponentCycleIsAnError) {
  Font font = FontBuilder().rect_glyph("a", 0, 0, 10, 10).open();
  Glyph loop;
  loop.number_of_contours = -1;
  loop.components = {component("x", 0, 0, cf::ARGS_ARE_XY_VALUES)};
  font.put_glyph("x", loop);
  PointPen pen;
  EXPECT_THROW(font.draw_glyph("x", pen), Error);
  BoundsPen bounds;
  // Here the cycle is one level down: the glyph drawn has no name and is not itself part of it.
  EXPECT_THROW(font.draw_glyph(loop, bounds), Error);
}

TEST(GlyphDrawing, NestingIsLimitedButSaneDepthsDraw) {
  FontBuilder builder;
  builder.rect_glyph("level0", 0, 0, 10, 10);
  for (int i = 1; i <= 20; ++i)
    builder.composite("level" + std::to_string(i), {{"level" + std::to_string(i - 1), 1, 0}});
  const Font font = builder.open();
  // Each level adds one nesting and moves 1 to the right, so level10 starts at x = 10. It must
  // draw and level20 must fail, so the limit lies between them.
  EXPECT_EQ(drawn(font, "level10").front(), (Point{10, 0}));
  PointPen pen;
  EXPECT_THROW(font.draw_glyph("level20", pen), Error);
}

TEST(GlyphDrawing, ComponentsThatFanOutEndInErrorNotInHang) {
  // Each level draws the one below 64 times: 64^6 copies of one rectangle.
  Font font = FontBuilder().rect_glyph("l0", 0, 0, 1, 1).open();
  // That is about 69 billion rectangles at just six levels, fewer than the ten that draw above, so
  // the nesting limit alone cannot stop this.
  for (int level = 1; level <= 6; ++level) {
    Glyph g;
    g.number_of_contours = -1;
    g.components.assign(64,
                        component("l" + std::to_string(level - 1), 0, 0, cf::ARGS_ARE_XY_VALUES));
    font.put_glyph("l" + std::to_string(level), g);
  }
  const auto start = std::chrono::steady_clock::now();
  BoundsPen pen;
  EXPECT_THROW(font.draw_glyph("l6", pen), Error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  BoundsPen small;
  // 64 * 64 = 4096 copies are still within what may be drawn.
  font.draw_glyph("l2", small);
  EXPECT_EQ(small.bounds(), (std::array<double, 4>{0, 0, 1, 1}));
}

TEST(GlyphAccess, GlyphsOfTheFontAndPutGlyphs) {
  Font font = FontBuilder().rect_glyph("a", 0, 0, 10, 10).open();
  EXPECT_TRUE(font.has_glyph("a"));
  EXPECT_FALSE(font.has_glyph("b"));
  EXPECT_THROW(font.glyph("b"), Error);

  Glyph g = font.glyph("a");
  g.points[0].x = -1;
  font.put_glyph(".tmp", g);
  EXPECT_TRUE(font.has_glyph(".tmp"));
  EXPECT_EQ(font.glyph(".tmp").points[0].x, -1);
  EXPECT_EQ(font.glyph("a").points[0].x, 0);
  // A glyph put and taken out leaves no trace.
  const auto before = font.to_bytes();
  font.put_glyph("a", g);
  EXPECT_EQ(font.glyph("a").points[0].x, -1);
  font.remove_glyph("a");
  font.remove_glyph(".tmp");
  EXPECT_EQ(font.glyph("a").points[0].x, 0);
  EXPECT_FALSE(font.has_glyph(".tmp"));
  // `before` was taken while .tmp was still put, so equal bytes also show that a put glyph outside
  // the glyph order is not written.
  EXPECT_EQ(font.to_bytes(), before);
  // Only put glyphs can be removed; "a" has no put version left.
  EXPECT_THROW(font.remove_glyph("a"), Error);
  EXPECT_THROW(font.remove_glyph("never"), Error);
}

TEST(GlyphAccess, PutRefusesGlyphsThatCannotBeStored) {
  Font font = FontBuilder().rect_glyph("a", 0, 0, 10, 10).open();
  Glyph no_components;
  no_components.number_of_contours = -1;
  EXPECT_THROW(font.put_glyph("x", no_components), Error);

  Glyph bad_ends = font.glyph("a");
  // The rectangle has four points, so the last index can be 3 at most.
  bad_ends.end_points = {7};
  EXPECT_THROW(font.put_glyph("x", bad_ends), Error);

  Glyph far = font.glyph("a");
  // Coordinates are stored in 16 signed bits, up to 32767.
  far.points[0].x = 40000;
  EXPECT_THROW(font.put_glyph("x", far), Error);

  Glyph odd_transform;
  odd_transform.number_of_contours = -1;
  // A transform has 0, 1, 2 or 4 values; three have no stored form.
  odd_transform.components = {component("a", 0, 0, cf::ARGS_ARE_XY_VALUES, {1, 0, 0})};
  EXPECT_THROW(font.put_glyph("x", odd_transform), Error);
  // Factors are stored as 2.14 fixed point, from -2 to just under 2.
  odd_transform.components[0].transform = {3};
  EXPECT_THROW(font.put_glyph("x", odd_transform), Error);
  EXPECT_FALSE(font.has_glyph("x"));
}

TEST(GlyphAccess, FontWithoutGlyfHasNoGlyphs) {
  const Font font = FontBuilder()
                        .rect_glyph("a", 0, 0, 10, 10)
                        .without_table("glyf")
                        .without_table("loca")
                        .raw_table("CFF ", {1, 0, 4, 1})
                        .open();
  EXPECT_FALSE(font.has_glyf());
  EXPECT_FALSE(font.has_glyph("a"));
  EXPECT_THROW(font.glyph("a"), Error);
  // The glyph order does not depend on glyf, so both names, .notdef and a, are still there.
  EXPECT_EQ(font.glyph_order().size(), 2u);
}

} // namespace
} // namespace sfnt
