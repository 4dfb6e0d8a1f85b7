#include <gtest/gtest.h>

#include "letters/cut_cedilla.h"

namespace turkify {
namespace {

Path polygon(const std::vector<Point>& points) {
  Path path;
  for (std::size_t i = 0; i < points.size(); ++i) {
    Segment s;
    s.p[0] = points[i];
    s.p[1] = points[(i + 1) % points.size()];
    path.push_back(s);
  }
  return path;
}

// The piece a cut 20 above c's bottom (-10) takes from a ç fused of one
// outline: the strip of c's bottom (40..440) and the tail (200..260).
const Path CUT_PIECE = polygon(
    {{40, -10}, {200, -10}, {200, -150}, {260, -150}, {260, -10}, {440, -10}, {440, 10}, {40, 10}});

TEST(CutCedilla, KeepsTheTailAndTheStrokeAboveIt) {
  const std::vector<Path> kept = without_slivers(CUT_PIECE, -10);
  const auto b = bounds_of(kept);
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->x_min, 200, 1e-9);
  EXPECT_NEAR(b->x_max, 260, 1e-9);
  EXPECT_NEAR(b->y_min, -150, 1e-9);
  EXPECT_NEAR(b->y_max, 10, 1e-9);
  double area = 0;
  for (const Path& p : kept) {
    area += signed_area(p);
  }
  EXPECT_NEAR(area, signed_area(polygon({{200, -150}, {260, -150}, {260, 10}, {200, 10}})), 1e-6);
}

TEST(CutCedilla, ClipsBetweenTwoVerticalLines) {
  const Path square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  const auto b = bounds_of(clip_between_x(square, 20, 70));
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (Bounds{20, 0, 70, 100}));
  EXPECT_TRUE(clip_between_x(square, 120, 170).empty());
  // Nothing hangs below the line: the piece as it is.
  EXPECT_EQ(without_slivers(square, -10), std::vector<Path>{square});
}

} // namespace
} // namespace turkify
