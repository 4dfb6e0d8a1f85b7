#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sfnt/glyph.h"

namespace sfnt {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// Drawing target for glyph outlines. Drawing a TrueType contour gives
// move_to, then line_to / qcurve_to steps, then close_path. qcurve_to takes
// one or more off-curve points followed by the on-curve end point (implied
// on-curve points between consecutive off-curve points are left out). A
// contour made only of off-curve points is drawn without move_to as a single
// qcurve_to whose `implied_end` is true: its points are all off-curve and the
// contour closes on the implied point between the last and the first.
// Components are drawn resolved, already placed and transformed.
class Pen {
public:
  virtual ~Pen() = default;
  virtual void move_to(Point p) = 0;
  virtual void line_to(Point p) = 0;
  virtual void qcurve_to(const std::vector<Point>& points, bool implied_end) = 0;
  virtual void curve_to(Point c1, Point c2, Point end) = 0;
  virtual void close_path() = 0;
  virtual void end_path() = 0;
};

// One recorded drawing step. `name` is the operator: "moveTo", "lineTo",
// "qCurveTo", "curveTo", "closePath" or "endPath"; `points` its arguments.
struct PenStep {
  std::string name;
  std::vector<Point> points;
  bool implied_end = false; // qCurveTo of an all-off-curve contour
  bool operator==(const PenStep&) const = default;
};

// Records the steps drawn into it, in order, so they can be replayed.
class RecordingPen final : public Pen {
public:
  void move_to(Point p) override;
  void line_to(Point p) override;
  void qcurve_to(const std::vector<Point>& points, bool implied_end) override;
  void curve_to(Point c1, Point c2, Point end) override;
  void close_path() override;
  void end_path() override;

  const std::vector<PenStep>& record() const { return m_record; }
  // Sends every recorded step to `pen`, in order.
  void replay(Pen& pen) const;
  // Sends one step to `pen`; throws Error for an unknown operator name.
  static void replay_step(const PenStep& step, Pen& pen);

private:
  std::vector<PenStep> m_record;
};

// Collects contours and makes a simple glyph of them (coordinates rounded
// to integers, halves away from zero). Cubic curves give cubic points, which
// a CFF font can store and glyf cannot (putting such a glyph throws there).
class GlyphBuilder final : public Pen {
public:
  void move_to(Point p) override;
  void line_to(Point p) override;
  void qcurve_to(const std::vector<Point>& points, bool implied_end) override;
  void curve_to(Point c1, Point c2, Point end) override;
  void close_path() override;
  void end_path() override;

  // The simple glyph of every contour drawn so far; its header box is set
  // from its points. A glyph with no contour has number_of_contours 0.
  Glyph glyph() const;

private:
  void finish_contour();
  std::vector<GlyphPoint> m_points;
  std::vector<std::uint16_t> m_end_points;
  std::vector<GlyphPoint> m_current;
};

// Measures the exact bounds of what is drawn: curves at their true extremes,
// not at their control points.
class BoundsPen final : public Pen {
public:
  void move_to(Point p) override;
  void line_to(Point p) override;
  void qcurve_to(const std::vector<Point>& points, bool implied_end) override;
  void curve_to(Point c1, Point c2, Point end) override;
  void close_path() override;
  void end_path() override;

  // {xMin, yMin, xMax, yMax}, or none when nothing was drawn.
  std::optional<std::array<double, 4>> bounds() const;

private:
  void add(Point p);
  void add_quad(Point p0, Point p1, Point p2);
  std::optional<std::array<double, 4>> m_bounds;
  Point m_current{};
  Point m_start{};
};

} // namespace sfnt
