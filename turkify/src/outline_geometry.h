#pragma once

// Closed outlines as segments, for taking a mark out of a glyph's outline:
// matching contours, cutting an outline at a horizontal line, the lower
// half of a ring. Pure geometry on drawing steps, whatever outline format
// they were drawn from.

#include <array>
#include <optional>
#include <vector>

#include "geometry.h"
#include "sfnt/pen.h"

namespace turkify {

using sfnt::PenStep;
using sfnt::Point;

// A line (order 1: p[0], p[1]), a quadratic (2: p[0..2]) or a cubic curve
// (3: p[0..3]).
struct Segment {
  int order = 1;
  std::array<Point, 4> p{};
  Point start() const { return p[0]; }
  Point end() const { return p[static_cast<std::size_t>(order)]; }
  bool operator==(const Segment&) const = default;
};

// One closed contour (or an open chain of a cut contour), segments in order.
using Path = std::vector<Segment>;

// A contour's points as drawn: on-curve, quadratic or cubic off-curve.
enum class NodeKind { on, quad_off, cubic_off };
struct Node {
  Point p;
  NodeKind kind = NodeKind::on;
};

// Contours of a recording, as segments (implied on-curve points made real)
// and as their points. A contour without a segment is dropped.
std::vector<Path> paths_of(const std::vector<PenStep>& steps);
std::vector<std::vector<Node>> nodes_of(const std::vector<PenStep>& steps);
// Drawing steps of closed paths: each path moveTo, its segments, closePath.
std::vector<PenStep> steps_of(const std::vector<Path>& paths);

// Exact bounds of paths; none for no segment.
std::optional<Bounds> bounds_of(const std::vector<Path>& paths);
// Adds the real roots of a t^2 + b t + c = 0 to `ts`: the linear one when
// `a` all but vanishes, where the quadratic formula loses its precision.
void add_quadratic_roots(std::vector<double>& ts, double a, double b, double c);
// Signed area (positive counter-clockwise), curves measured closely.
double signed_area(const Path& path);

Path translated(const Path& path, double dx, double dy);
Path scaled(const Path& path, double factor); // about the origin
Path reversed(const Path& path);

// Whether `moved` is `model` drawn `dx`, `dy` further, from any start point:
// same point count and kinds in order, each point within `tolerance`.
bool same_contour(const std::vector<Node>& model, const std::vector<Node>& moved, Point offset,
                  double tolerance);
// The offset at which every contour of `base` occurs, each in a contour of
// its own, in `accented`, and which contours of `accented` are left over.
struct ContourMatch {
  Point offset;
  std::vector<std::size_t> rest; // indices into `accented`, in order
};
std::optional<ContourMatch> match_contours(const std::vector<std::vector<Node>>& base,
                                           const std::vector<std::vector<Node>>& accented,
                                           double tolerance);

// The runs of a closed path that lie below y = `level`, each from where it
// crosses the line downward to where it crosses back up, curves split
// exactly there. A path wholly below is one run that starts and ends at
// the same point; one wholly above has none.
std::vector<Path> runs_below(const Path& path, double level);
// The part of a closed path below y = `level`, closed along the line: one
// closed path per piece, in the path's direction.
std::vector<Path> clip_below(const Path& path, double level);
// The lower half of a ring: both contours cut at `level`, the outer run,
// a line to the inner run, the inner run back, closed by a line; in the
// outer contour's direction. None unless each contour crosses the line
// exactly twice.
std::optional<Path> lower_half_ring(const Path& outer, const Path& inner, double level);

} // namespace turkify
