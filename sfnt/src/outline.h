#pragma once

// Glyph outlines with their components resolved: the points a glyph draws,
// in its own coordinates, ready for a pen or for measuring.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sfnt/glyph.h"
#include "sfnt/pen.h"

namespace sfnt::detail {

// Deeper nesting than this is taken for damage; maxp allows no more either.
inline constexpr int MAX_COMPONENT_DEPTH = 16;
// Bounds on the work of one resolution, so that a small damaged font whose
// components fan out cannot make it take forever.
inline constexpr std::size_t MAX_RESOLVED_POINTS = std::size_t{1} << 20;
inline constexpr std::size_t MAX_RESOLVED_COMPONENTS = std::size_t{1} << 16;

struct OutlinePoint {
  double x = 0;
  double y = 0;
  bool on_curve = true;
  bool cubic = false; // a control point of a cubic curve
};

struct Outline {
  std::vector<OutlinePoint> points;
  std::vector<std::size_t> end_points; // index of the last point of each contour
  int depth = 0;                       // component nesting: 0 for a simple glyph
};

// The glyph of a name, or nullptr when there is none. May throw Error for a
// glyph whose data is damaged.
using GlyphLookup = std::function<const Glyph*(const std::string& name)>;

// Where a component placed by offset (ARGS_ARE_XY_VALUES) goes: its 2x2
// transform, then its offset, scaled by the transform only when it asks for
// it (SCALED_COMPONENT_OFFSET without UNSCALED_COMPONENT_OFFSET), as FreeType
// does by default. A point (x, y) lands at (xx x + yx y + dx, xy x + yy y + dy).
struct ComponentPlacement {
  double xx = 1, xy = 0, yx = 0, yy = 1;
  double dx = 0, dy = 0;
};
ComponentPlacement placement_of(const Component& c);

// Resolves `glyph` (named `name`, or nullptr for a glyph outside the font):
// each component is looked up, resolved, transformed and placed at its
// offset (as placement_of says) or by its matched points. Throws Error for a
// missing component glyph, a cycle, nesting past MAX_COMPONENT_DEPTH, point
// numbers out of range or work past the bounds above.
Outline resolve_outline(const Glyph& glyph, const std::string* name, const GlyphLookup& lookup);

// Draws each contour: move_to on its first on-curve point, then line_to and
// qcurve_to steps and close_path; a contour without on-curve points as one
// qcurve_to with implied_end.
void draw_outline(const Outline& outline, Pen& pen);

// {xMin, yMin, xMax, yMax} of every point, on-curve or not; none without points.
std::optional<std::array<double, 4>> control_bounds(const Outline& outline);

} // namespace sfnt::detail
