#pragma once

#include <cstdint>
#include <vector>

namespace sfnt {

// A region of a variable font's design space along one axis, in normalized
// coordinates (-1 to 1, 0 the default): the region's influence is full at
// `peak` and falls to nothing towards `start` and `end`.
struct AxisRegion {
  double start = 0;
  double peak = 0;
  double end = 0;
  bool operator==(const AxisRegion&) const = default;
};

// One entry per axis of the font's glyph variations.
using VariationRegion = std::vector<AxisRegion>;

// How much of a region's variation applies at a location (normalized, one
// coordinate per axis): 1 at its peak, 0 outside it, linear in between.
double region_scalar(const VariationRegion& region, const std::vector<double>& location);

// The offsets a glyph's points move by in one region: one (x, y) per point
// of a simple glyph, or per component (its offset) of a composite; the four
// metrics points are not among them.
struct GlyphVariation {
  VariationRegion region;
  std::vector<std::pair<double, double>> deltas;
};

} // namespace sfnt
