/*
 * Takes drawing calls and turns them into a list of steps that can be replayed, into rounded glyph
 * points with contour ends, or into a bounding box. Glyph points gather in a pending contour,
 * which joins the finished points when the path closes, ends or starts anew; a snapshot does the
 * same on a copy. The bounding box grows from end points and from the places where a curve turns,
 * so it needs the current point that the previous step left behind.
 */
#include "sfnt/pen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sfnt/error.h"

namespace sfnt {

namespace {

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

std::int32_t round_coordinate(double v) {
  const double r = std::round(v); // halves away from zero
  // Written as a negated test so that NaN, which fails both comparisons, is rejected too; the cast
  // below is undefined for values out of range.
  if (!(r >= std::numeric_limits<std::int32_t>::min() &&
        r <= std::numeric_limits<std::int32_t>::max()))
    throw Error("Glif koordinatı sınır dışında");
  return static_cast<std::int32_t>(r);
}

void need_points(const PenStep& step, std::size_t n) {
  if (step.points.size() != n)
    throw Error("Çizim adımı '" + step.name + "' için nokta sayısı yanlış");
}

} // namespace

// RecordingPen

void RecordingPen::move_to(Point p) {
  m_record.push_back({"moveTo", {p}, false});
}
void RecordingPen::line_to(Point p) {
  m_record.push_back({"lineTo", {p}, false});
}
void RecordingPen::qcurve_to(const std::vector<Point>& points, bool implied_end) {
  m_record.push_back({"qCurveTo", points, implied_end});
}
void RecordingPen::curve_to(Point c1, Point c2, Point end) {
  m_record.push_back({"curveTo", {c1, c2, end}, false});
}
void RecordingPen::close_path() {
  m_record.push_back({"closePath", {}, false});
}
void RecordingPen::end_path() {
  m_record.push_back({"endPath", {}, false});
}

// Steps go out one by one, so when a bad step throws, the pen has already received those before
// it.
void RecordingPen::replay(Pen& pen) const {
  for (const PenStep& step : m_record)
    replay_step(step, pen);
}

void RecordingPen::replay_step(const PenStep& step, Pen& pen) {
  if (step.name == "moveTo") {
    need_points(step, 1);
    pen.move_to(step.points[0]);
  } else if (step.name == "lineTo") {
    need_points(step, 1);
    pen.line_to(step.points[0]);
  } else if (step.name == "qCurveTo") {
    // Any count but zero is valid here, so the check for exactly one point is called just to
    // throw.
    if (step.points.empty())
      need_points(step, 1);
    pen.qcurve_to(step.points, step.implied_end);
  } else if (step.name == "curveTo") {
    need_points(step, 3);
    pen.curve_to(step.points[0], step.points[1], step.points[2]);
  } else if (step.name == "closePath") {
    pen.close_path();
  } else if (step.name == "endPath") {
    pen.end_path();
  } else {
    throw Error("Bilinmeyen çizim adımı: " + step.name);
  }
}

// GlyphBuilder

void GlyphBuilder::move_to(Point p) {
  // A contour left open by the caller is kept as its own contour instead of running into the new
  // one.
  finish_contour();
  m_current.push_back({round_coordinate(p.x), round_coordinate(p.y), true});
}

void GlyphBuilder::line_to(Point p) {
  m_current.push_back({round_coordinate(p.x), round_coordinate(p.y), true});
}

void GlyphBuilder::qcurve_to(const std::vector<Point>& points, bool implied_end) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The last point is on the curve unless the end is implied: three points give off, off, on, or
    // three off.
    const bool on_curve = !implied_end && i + 1 == points.size();
    m_current.push_back({round_coordinate(points[i].x), round_coordinate(points[i].y), on_curve});
  }
}

void GlyphBuilder::curve_to(Point c1, Point c2, Point end) {
  // The extra flag on both controls sets them apart from quadratic off-curve points, which leave
  // it at its default.
  m_current.push_back({round_coordinate(c1.x), round_coordinate(c1.y), false, true});
  m_current.push_back({round_coordinate(c2.x), round_coordinate(c2.y), false, true});
  m_current.push_back({round_coordinate(end.x), round_coordinate(end.y), true});
}

void GlyphBuilder::close_path() {
  // A closing point that repeats the start is implied by the closed contour.
  if (m_current.size() > 1) {
    // Compared after rounding, so an end at 9.8 and a start at 10.2 count as the same point. A
    // contour of a single point keeps it.
    const GlyphPoint& first = m_current.front();
    const GlyphPoint& last = m_current.back();
    if (last.on_curve && first.on_curve && last.x == first.x && last.y == first.y)
      m_current.pop_back();
  }
  finish_contour();
}

void GlyphBuilder::end_path() {
  finish_contour();
}

void GlyphBuilder::finish_contour() {
  if (m_current.empty())
    return;
  m_points.insert(m_points.end(), m_current.begin(), m_current.end());
  m_current.clear();
  // End points are inclusive 16-bit indices, so 65536 points still fit, the last being 65535.
  // Contours of four and three points end at 3 and 6.
  if (m_points.size() > std::numeric_limits<std::uint16_t>::max() + std::size_t{1})
    throw Error("Glifte çok fazla nokta var");
  m_end_points.push_back(static_cast<std::uint16_t>(m_points.size() - 1));
}

Glyph GlyphBuilder::glyph() const {
  // Finishing the contour on a copy includes an unclosed one while the builder can go on drawing
  // it.
  GlyphBuilder copy = *this;
  copy.finish_contour();
  Glyph g;
  g.number_of_contours = static_cast<std::int16_t>(copy.m_end_points.size());
  g.end_points = std::move(copy.m_end_points);
  g.points = std::move(copy.m_points);
  if (!g.points.empty()) {
    std::int32_t x0 = g.points[0].x, y0 = g.points[0].y, x1 = x0, y1 = y0;
    for (const GlyphPoint& p : g.points) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    // Bounds saturate instead of wrapping: 40000 becomes 32767. The points keep their full values.
    auto clamp16 = [](std::int32_t v) {
      return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
    };
    g.x_min = clamp16(x0);
    g.y_min = clamp16(y0);
    g.x_max = clamp16(x1);
    g.y_max = clamp16(y1);
  }
  return g;
}

// BoundsPen

void BoundsPen::add(Point p) {
  if (!m_bounds) {
    m_bounds = std::array<double, 4>{p.x, p.y, p.x, p.y};
    return;
  }
  auto& b = *m_bounds;
  b[0] = std::min(b[0], p.x);
  b[1] = std::min(b[1], p.y);
  b[2] = std::max(b[2], p.x);
  b[3] = std::max(b[3], p.y);
}

namespace {

// The parameter in (0, 1) where a quadratic's coordinate turns, if any.
std::optional<double> quad_extreme(double a, double b, double c) {
  // Zero means the coordinate changes linearly and has no turn. For 0, 10, 0 this is -20, t is -10
  // / -20 = 0.5, and the curve reaches 5 there.
  const double denominator = a - 2 * b + c;
  if (denominator == 0)
    return std::nullopt;
  const double t = (a - b) / denominator;
  if (t > 0 && t < 1)
    return t;
  return std::nullopt;
}

double quad_at(double a, double b, double c, double t) {
  const double u = 1 - t;
  return u * u * a + 2 * u * t * b + t * t * c;
}

double cubic_at(double a, double b, double c, double d, double t) {
  const double u = 1 - t;
  return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

// Parameters in (0, 1) where a cubic's coordinate turns.
std::vector<double> cubic_extremes(double a, double b, double c, double d) {
  // Derivative / 3: qa t^2 + qb t + qc.
  const double qa = -a + 3 * b - 3 * c + d;
  const double qb = 2 * (a - 2 * b + c);
  const double qc = b - a;
  std::vector<double> roots;
  constexpr double EPSILON = 1e-12;
  // With no square term the derivative is linear, and the quadratic formula would divide by almost
  // zero. For 0, 10, 10, 0: qa = 0, qb = -20, qc = 10, so t = 0.5.
  if (std::abs(qa) < EPSILON) {
    if (std::abs(qb) > EPSILON)
      roots.push_back(-qc / qb);
  } else {
    const double disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      const double s = std::sqrt(disc);
      roots.push_back((-qb + s) / (2 * qa));
      roots.push_back((-qb - s) / (2 * qa));
    }
  }
  std::vector<double> inside;
  for (double t : roots)
    if (t > 0 && t < 1)
      inside.push_back(t);
  return inside;
}

} // namespace

// The caller must have added p0 already; only the end and the turns are added here.
void BoundsPen::add_quad(Point p0, Point p1, Point p2) {
  add(p2);
  // The control point lies inside what is already measured: nothing to add.
  if (m_bounds) {
    const auto& b = *m_bounds;
    if (p1.x >= b[0] && p1.x <= b[2] && p1.y >= b[1] && p1.y <= b[3])
      return;
  }
  // The end's other coordinate is already in the box, so each of these points can widen it along
  // one axis only.
  if (auto t = quad_extreme(p0.x, p1.x, p2.x))
    add({quad_at(p0.x, p1.x, p2.x, *t), p2.y});
  if (auto t = quad_extreme(p0.y, p1.y, p2.y))
    add({p2.x, quad_at(p0.y, p1.y, p2.y, *t)});
}

void BoundsPen::move_to(Point p) {
  add(p);
  m_current = m_start = p;
}

void BoundsPen::line_to(Point p) {
  add(p);
  m_current = p;
}

void BoundsPen::qcurve_to(const std::vector<Point>& points, bool implied_end) {
  if (points.empty())
    return;
  if (implied_end) {
    // All off-curve: the contour runs through the midpoints of its controls.
    const std::size_t n = points.size();
    Point start = midpoint(points[n - 1], points[0]);
    // Must precede the loop, as add_quad does not measure its first point.
    add(start);
    Point from = start;
    for (std::size_t i = 0; i < n; ++i) {
      const Point to = i + 1 < n ? midpoint(points[i], points[i + 1]) : start;
      add_quad(from, points[i], to);
      from = to;
    }
    m_current = m_start = start;
    return;
  }
  Point from = m_current;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // Two neighbouring controls imply an on-curve point halfway between them; the last control
    // runs to the given end point.
    const Point to = i + 2 < points.size() ? midpoint(points[i], points[i + 1]) : points[i + 1];
    add_quad(from, points[i], to);
    from = to;
  }
  // A single point has no control, so the loop did nothing and this is a straight line.
  if (points.size() == 1)
    add(points[0]);
  m_current = points.back();
}

void BoundsPen::curve_to(Point c1, Point c2, Point end) {
  const Point p0 = m_current;
  // Added first, so that pairing a turn with the end's other coordinate widens one axis only.
  add(end);
  for (double t : cubic_extremes(p0.x, c1.x, c2.x, end.x))
    add({cubic_at(p0.x, c1.x, c2.x, end.x, t), end.y});
  for (double t : cubic_extremes(p0.y, c1.y, c2.y, end.y))
    add({end.x, cubic_at(p0.y, c1.y, c2.y, end.y, t)});
  m_current = end;
}

void BoundsPen::close_path() {
  m_current = m_start;
}
void BoundsPen::end_path() {
  m_current = m_start;
}

std::optional<std::array<double, 4>> BoundsPen::bounds() const {
  return m_bounds;
}

} // namespace sfnt
