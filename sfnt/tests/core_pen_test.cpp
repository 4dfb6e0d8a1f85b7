// The drawing targets: outline recorder, outline builder and bounds measurer.

#include <gtest/gtest.h>

#include "font_builder.h"
#include "sfnt/error.h"
#include "sfnt/font.h"
#include "sfnt/pen.h"

namespace sfnt {
namespace {

// Feeds small hand-made contours to the pens and checks what they made of them. BoundsPen must
// report the extent of the curve itself, RecordingPen the steps as data, and GlyphBuilder the
// points of a glyph. The three take the same drawing calls, so a record made by one can be
// replayed into another. A contour opens with move_to, or directly with a qcurve_to whose flag is
// true, and finishes with close_path or end_path. Bounds are compared within 1e-9 because an
// extreme such as 50/3 has no exact double.
void expect_bounds(const BoundsPen& pen, double x0, double y0, double x1, double y1) {
  const auto b = pen.bounds();
  ASSERT_TRUE(b.has_value());
  EXPECT_NEAR((*b)[0], x0, 1e-9);
  EXPECT_NEAR((*b)[1], y0, 1e-9);
  EXPECT_NEAR((*b)[2], x1, 1e-9);
  EXPECT_NEAR((*b)[3], y1, 1e-9);
}

TEST(BoundsPen, HasNoBoundsWhenNothingIsDrawn) {
  BoundsPen pen;
  EXPECT_FALSE(pen.bounds().has_value());
}

TEST(BoundsPen, MeasuresQuadraticAtItsExtremeNotItsControlPoint) {
  BoundsPen pen;
  pen.move_to({0, 0});
  pen.qcurve_to({{50, 100}, {100, 0}}, false);
  pen.close_path();
  // The curve peaks at t = 0.5, y = 50; its control point is at 100.
  expect_bounds(pen, 0, 0, 100, 50);
}

TEST(BoundsPen, MeasuresImpliedOnCurvePointsBetweenControls) {
  BoundsPen pen;
  pen.move_to({0, 0});
  // Two controls with the implied on-curve point (100, 75) between them; the
  // first half peaks at 80, below its control at 100.
  pen.qcurve_to({{50, 100}, {150, 50}, {200, 0}}, false);
  pen.close_path();
  // On the first half y(t) = 200t - 125t², which peaks at t = 0.8 with 80. The second half falls
  // from 75 to 0, so it adds nothing to the top.
  expect_bounds(pen, 0, 0, 200, 80);
}

TEST(BoundsPen, MeasuresContourOfOffCurvePointsOnly) {
  BoundsPen pen;
  // Three controls; the contour runs through their midpoints and turns
  // between them, well inside the controls' box (0, 0, 100, 100).
  pen.qcurve_to({{0, 0}, {100, 0}, {50, 100}}, true);
  pen.close_path();
  // The midpoints are (50, 0), (75, 50) and (25, 50). Around the control (100, 0), x(t) = 50 +
  // 100t - 75t² peaks at t = 2/3 with 250/3; the left side mirrors it. Around (50, 100), y reaches
  // 75 at t = 0.5.
  expect_bounds(pen, 50.0 / 3, 0, 250.0 / 3, 75);
}

TEST(BoundsPen, MeasuresCubicAtItsExtremes) {
  BoundsPen pen;
  pen.move_to({0, 0});
  pen.curve_to({0, 100}, {100, 100}, {100, 0});
  pen.close_path();
  // Here y(t) = 300t(1 - t), so the top is 75 at t = 0.5, while x runs steadily from 0 to 100.
  expect_bounds(pen, 0, 0, 100, 75);
}

TEST(BoundsPen, CountsLinesAndSinglePoints) {
  BoundsPen pen;
  // A contour of one point still counts: the left edge, -10, comes from nowhere else.
  pen.move_to({-10, 5});
  pen.close_path();
  pen.move_to({20, 30});
  pen.line_to({40, -7});
  pen.end_path();
  expect_bounds(pen, -10, -7, 40, 30);
}

TEST(RecordingPen, RecordsStepsUnderTheBuilderNames) {
  RecordingPen pen;
  pen.move_to({1, 2});
  pen.line_to({3, 4});
  pen.qcurve_to({{5, 6}, {7, 8}}, false);
  pen.curve_to({1, 1}, {2, 2}, {3, 3});
  pen.close_path();
  // No move_to comes before this step: with the flag set the contour has no on-curve start, and
  // the record must keep the flag to tell it from an open curve.
  pen.qcurve_to({{0, 0}, {10, 0}}, true);
  pen.end_path();
  const std::vector<PenStep> expected = {
      {"moveTo", {{1, 2}}, false},
      {"lineTo", {{3, 4}}, false},
      {"qCurveTo", {{5, 6}, {7, 8}}, false},
      {"curveTo", {{1, 1}, {2, 2}, {3, 3}}, false},
      {"closePath", {}, false},
      {"qCurveTo", {{0, 0}, {10, 0}}, true},
      {"endPath", {}, false},
  };
  EXPECT_EQ(pen.record(), expected);

  RecordingPen copy;
  pen.replay(copy);
  EXPECT_EQ(copy.record(), expected);
}

TEST(RecordingPen, RejectsUnknownOrMalformedSteps) {
  RecordingPen target;
  EXPECT_THROW(RecordingPen::replay_step({"arcTo", {{1, 1}}, false}, target), Error);
  EXPECT_THROW(RecordingPen::replay_step({"moveTo", {}, false}, target), Error);
  EXPECT_THROW(RecordingPen::replay_step({"curveTo", {{1, 1}}, false}, target), Error);
  EXPECT_THROW(RecordingPen::replay_step({"qCurveTo", {}, false}, target), Error);
  // A refused step must throw before it draws, so the target has recorded nothing.
  EXPECT_TRUE(target.record().empty());
}

TEST(GlyphBuilder, MakesSimpleGlyphWithRoundedPointsAndBox) {
  GlyphBuilder b;
  b.move_to({0.5, -0.5});
  b.line_to({100.4, 0});
  b.qcurve_to({{100, 50}, {50.5, 100}}, false);
  b.close_path();
  b.move_to({10, 10});
  b.line_to({20, 10});
  b.line_to({20, 20});
  b.line_to({10, 10}); // repeats the start: implied by the closed contour
  b.close_path();
  const Glyph g = b.glyph();
  EXPECT_EQ(g.number_of_contours, 2);
  // Each entry is the index of a contour's last point: four points give 3, and three more give 6,
  // since the repeated start was dropped.
  EXPECT_EQ(g.end_points, (std::vector<std::uint16_t>{3, 6}));
  ASSERT_EQ(g.points.size(), 7u);
  EXPECT_EQ(g.points[0].x, 1); // halves away from zero
  EXPECT_EQ(g.points[0].y, -1);
  EXPECT_EQ(g.points[1].x, 100);
  EXPECT_FALSE(g.points[2].on_curve);
  EXPECT_TRUE(g.points[3].on_curve);
  EXPECT_EQ(g.points[3].x, 51);
  // The box is that of the rounded points: the start (0.5, -0.5) counts as (1, -1).
  EXPECT_EQ(g.x_min, 1);
  EXPECT_EQ(g.y_min, -1);
  EXPECT_EQ(g.x_max, 100);
  EXPECT_EQ(g.y_max, 100);
}

TEST(GlyphBuilder, KeepsOffCurveContourAndOpenContour) {
  GlyphBuilder b;
  b.qcurve_to({{0, 0}, {10, 0}, {10, 10}}, true);
  b.close_path();
  b.move_to({50, 50});
  b.line_to({60, 60});
  b.end_path();
  const Glyph g = b.glyph();
  EXPECT_EQ(g.end_points, (std::vector<std::uint16_t>{2, 4}));
  EXPECT_FALSE(g.points[0].on_curve);
  EXPECT_FALSE(g.points[2].on_curve);
  EXPECT_TRUE(g.points[3].on_curve);
}

TEST(GlyphBuilder, GivesEmptyGlyphWithoutContoursAndCubicPointsThatGlyfRefuses) {
  GlyphBuilder b;
  EXPECT_EQ(b.glyph().number_of_contours, 0);
  EXPECT_TRUE(b.glyph().points.empty());
  b.move_to({0, 0});
  b.curve_to({0, 10}, {10, 10}, {10, 0});
  b.close_path();
  const Glyph g = b.glyph();
  ASSERT_EQ(g.points.size(), 4u);
  EXPECT_TRUE(g.points[1].cubic && g.points[2].cubic && !g.points[1].on_curve);
  RecordingPen drawn;
  // The font lends its draw_glyph and put_glyph; the glyph drawn is the builder's own and is not
  // in the font.
  Font font = testing::FontBuilder().rect_glyph("a", 0, 0, 10, 10).open();
  font.draw_glyph(g, drawn);
  // Step 0 is the move to the start, so the curve is step 1.
  EXPECT_EQ(drawn.record()[1], (PenStep{"curveTo", {{0, 10}, {10, 10}, {10, 0}}, false}));
  EXPECT_THROW(font.put_glyph("b", g), Error);
}

TEST(GlyphBuilder, TakesARecordReplayedStepByStep) {
  RecordingPen rec;
  rec.move_to({0, 0});
  rec.line_to({10, 0});
  rec.line_to({10, 10});
  rec.close_path();
  GlyphBuilder b;
  for (const PenStep& step : rec.record())
    RecordingPen::replay_step(step, b);
  const Glyph g = b.glyph();
  EXPECT_EQ(g.points.size(), 3u);
  EXPECT_EQ(g.end_points, (std::vector<std::uint16_t>{2}));
}

} // namespace
} // namespace sfnt
