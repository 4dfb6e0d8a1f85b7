/*
 * Finds the offset at which a mark sits on a base letter, in three ways. _anchored_mark reads it
 * from the font's GPOS anchors, _carried_mark shifts the offset known from a donor letter by the
 * difference between two base anchors, and _position_mark_as_font works it out from the shapes.
 * The first two return nothing when the font lacks the anchors; the last needs none. It records
 * the base's outline as pen steps, has ink_x_extent measure the ink in a thin band next to the
 * mark, and moves the centre of that ink along the font's slant to the height of the mark.
 */
#include "font_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace turkify {
namespace {

using sfnt::Point;

// Slack for the band's edges, so an end point computed at a band edge is
// not lost to rounding.
constexpr double BAND_SLACK = 1e-6;
// Lines a cubic curve is measured as (glyf outlines have none; a font
// library pen may still draw one).
constexpr int CUBIC_STEPS = 32;

// Collects the x of outline points whose y lies in the band.
class InkExtent {
public:
  InkExtent(double y_low, double y_high) : m_low(y_low), m_high(y_high) {}

  // On a straight line x changes evenly, so its extremes inside the band lie at the ends or where
  // the line crosses a band edge. For a band of 400 to 500, the line from (0, 0) to (100, 1000)
  // crosses at t = 0.4 and 0.5 and adds x = 40 and 50; add drops both ends because their y is
  // outside.
  void line(Point a, Point b) {
    std::vector<double> ts{0.0, 1.0};
    // A level line crosses no edge and would divide by zero; its two ends are enough.
    if (b.y != a.y) {
      for (const double level : {m_low, m_high}) {
        ts.push_back((level - a.y) / (b.y - a.y));
      }
    }
    for (const double t : ts) {
      if (t >= 0 && t <= 1) {
        add(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
      }
    }
  }

  // The extremes of x over the parts of the curve inside the band lie at
  // the curve's ends, where it crosses a band edge, or at its x extreme.
  void quad(Point p0, Point p1, Point p2) {
    std::vector<double> ts{0.0, 1.0};
    // Here y(t) = a·t² + b·t + p0.y, so subtracting a band edge from the constant term makes the
    // roots the places where the curve crosses that edge.
    const double a = p0.y - 2 * p1.y + p2.y;
    const double b = 2 * (p1.y - p0.y);
    for (const double level : {m_low, m_high}) {
      add_roots(ts, a, b, p0.y - level);
    }
    const double x_curvature = p0.x - 2 * p1.x + p2.x;
    // x turns back where its derivative is zero. With x values 0, 100, 0 the curvature is -200 and
    // t = -100 / -200 = 0.5, giving x = 50, which neither end shows. With zero curvature x has no
    // such turn.
    if (x_curvature != 0) {
      ts.push_back((p0.x - p1.x) / x_curvature);
    }
    for (const double t : ts) {
      if (t >= 0 && t <= 1) {
        const double u = 1 - t;
        add(u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
            u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y);
      }
    }
  }

  // The curve is followed as short chords, and line finds where each one crosses the band edges.
  // The result is therefore close but not exact, unlike that of quad.
  void cubic(Point p0, Point p1, Point p2, Point p3) {
    Point previous = p0;
    for (int i = 1; i <= CUBIC_STEPS; ++i) {
      const double t = double(i) / CUBIC_STEPS;
      const double u = 1 - t;
      const Point next{
          u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
          u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
      line(previous, next);
      previous = next;
    }
  }

  std::optional<std::pair<double, double>> extent() const { return m_extent; }

private:
  static void add_roots(std::vector<double>& ts, double a, double b, double c) {
    // Without a square term the equation is linear, and dividing by 2a would fail. If b is zero
    // too, the height is constant and there is no crossing to add.
    if (a == 0) {
      if (b != 0) {
        ts.push_back(-c / b);
      }
      return;
    }
    const double discriminant = b * b - 4 * a * c;
    // The curve never reaches this level. When the discriminant is exactly zero the same root goes
    // in twice, which does no harm because add keeps only a minimum and a maximum.
    if (discriminant < 0) {
      return;
    }
    const double root = std::sqrt(discriminant);
    ts.push_back((-b - root) / (2 * a));
    ts.push_back((-b + root) / (2 * a));
  }

  void add(double x, double y) {
    if (y < m_low - BAND_SLACK || y > m_high + BAND_SLACK) {
      return;
    }
    // The first point inside the band starts both ends of the range. If none falls inside, the
    // extent stays empty, which callers must tell apart from a range at zero.
    if (!m_extent) {
      m_extent = std::pair{x, x};
    }
    m_extent->first = std::min(m_extent->first, x);
    m_extent->second = std::max(m_extent->second, x);
  }

  double m_low;
  double m_high;
  std::optional<std::pair<double, double>> m_extent;
};

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// A TrueType curve run: off-curve points with the on-curve points between
// them implied, from `from`, ending on `points.back()` (or, for a contour
// of off-curve points only, closing on the point implied before the first).
// Gives where the run ends.
Point quad_run(InkExtent& ink, Point from, const std::vector<Point>& points, bool implied_end) {
  // Each off-curve point gets one curve, from its midpoint with the previous point to its midpoint
  // with the next, wrapping around the list. Adding n before subtracting 1 keeps the unsigned
  // index from going below zero at i = 0. `from` plays no part here, and the list must not be
  // empty, which ink_x_extent checks first.
  if (implied_end) {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Point control = points[i];
      const Point next = points[(i + 1) % n];
      const Point start = midpoint(points[(i + n - 1) % n], control);
      ink.quad(start, control, midpoint(control, next));
    }
    return midpoint(points.back(), points.front());
  }
  Point current = from;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point control = points[i];
    // For points c0, c1, e the first curve ends at the midpoint of c0 and c1, and the second runs
    // from there through c1 to e. Only the last point is on the curve.
    const Point end = i + 2 < points.size() ? midpoint(control, points[i + 1]) : points[i + 1];
    ink.quad(current, control, end);
    current = end;
  }
  // A lone point has no control point and the loop above did not run, so the step is a straight
  // line.
  if (points.size() == 1) {
    ink.line(current, points[0]);
    current = points[0];
  }
  return current;
}

std::optional<std::pair<double, double>>
ink_x_extent_of(const sfnt::Font& font, const std::string& name, const InkBand& band) {
  return ink_x_extent(_record_outline(font, name), band.y_low, band.y_high);
}

// The offset brings the mark's anchor onto the base's: a base anchor at (300, 700) and a mark
// anchor at (120, 500) give (180, 200).
Offset offset_between(const sfnt::MarkAnchors& anchors) {
  return {anchors.base_x - anchors.mark_x, anchors.base_y - anchors.mark_y};
}

std::optional<std::string> combining_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                          std::string_view mark_kind) {
  for (const CombiningMark& mark : COMBINING_MARKS) {
    if (mark.mark_kind != mark_kind) {
      continue;
    }
    const auto entry = cmap.find(mark.cp);
    // _has_glyph is asked before _glyph_empty because the latter throws for a name that the glyph
    // order holds without an outline. The first table entry of the kind decides; if it cannot be
    // used, no later entry is tried.
    if (entry == cmap.end() || entry->second.empty() || !_has_glyph(font, entry->second) ||
        _glyph_empty(font, entry->second)) {
      return std::nullopt;
    }
    return entry->second;
  }
  return std::nullopt;
}

double middle(double low, double high) {
  return (low + high) / 2;
}

} // namespace

double slant_of(double italic_angle, std::optional<sfnt::CaretSlope> caret) {
  // italicAngle is negative for letters leaning right, so the sign is turned: -12 degrees gives
  // about 0.21, the shift in x per unit of height. The caret slope is read only when the angle is
  // 0.
  if (italic_angle != 0) {
    return -std::tan(italic_angle * std::numbers::pi / 180);
  }
  if (caret && caret->rise != 0) {
    return double(caret->run) / caret->rise;
  }
  return 0;
}

VerticalRules font_vertical_rules(double units_per_em) {
  // The rule constants are measured on an em of RULES_UNITS_PER_EM, so a font with twice as many
  // units gets every distance doubled.
  const double scale = units_per_em / RULES_UNITS_PER_EM;
  VerticalRules rules;
  rules.gap_small = GAP_SMALL * scale;
  rules.gap_capital = GAP_CAPITAL * scale;
  rules.cedilla_tolerance = CEDILLA_TOLERANCE * scale;
  rules.cedilla_drop = CEDILLA_DROP * scale;
  rules.assumed_mark_bottom = ASSUMED_MARK_BOTTOM * scale;
  rules.donor_at_origin_counts = true;
  return rules;
}

// The band lies along the edge of the base that the mark faces, and its middle is the height the
// ink's centre is taken to have. If the share of a base from 0 to 700 came to 140, the upper band
// would be 560 to 700, measured at 630.
InkBand ink_band(const Bounds& base, bool below) {
  const double depth = (base.y_max - base.y_min) * INK_BAND_SHARE;
  if (below) {
    return {base.y_min, base.y_min + depth, base.y_min + depth / 2};
  }
  return {base.y_max - depth, base.y_max, base.y_max - depth / 2};
}

std::optional<std::pair<double, double>> ink_x_extent(const std::vector<sfnt::PenStep>& steps,
                                                      double y_low, double y_high) {
  InkExtent ink(y_low, y_high);
  Point current;
  Point start;
  for (const sfnt::PenStep& step : steps) {
    const std::vector<Point>& p = step.points;
    if (step.name == "moveTo" && !p.empty()) {
      current = start = p[0];
    } else if (step.name == "lineTo" && !p.empty()) {
      ink.line(current, p[0]);
      current = p[0];
    } else if (step.name == "qCurveTo" && !p.empty()) {
      current = quad_run(ink, current, p, step.implied_end);
      // A contour of off-curve points only has no moveTo. Its start must become the implied point,
      // or closePath would draw a line to the start of an earlier contour and add ink that is not
      // there.
      if (step.implied_end) {
        start = current;
      }
    } else if (step.name == "curveTo" && p.size() == 3) {
      ink.cubic(current, p[0], p[1], p[2]);
      current = p[2];
    } else if (step.name == "closePath") {
      // The closing edge is not drawn as a step of its own, so it is measured here. When the
      // contour already ended at its start, the line has no length and adds nothing new.
      ink.line(current, start);
      current = start;
    }
  }
  return ink.extent();
}

// With a slant of 0.2, a centre of 250 measured at height 650 becomes 280 at height 800.
double slanted(double center, double slant, double from_y, double to_y) {
  return center + slant * (to_y - from_y);
}

std::optional<AnchoredMark> _anchored_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                           const std::string& base_name,
                                           const std::string& mark_name,
                                           std::string_view mark_kind) {
  if (const auto anchors = _mark_anchors(font, base_name, mark_name)) {
    return AnchoredMark{mark_name, offset_between(*anchors)};
  }
  const auto combining = combining_mark(font, cmap, mark_kind);
  // When the combining mark is the same glyph, its anchors were already looked up above without
  // success. Otherwise the result may name a different glyph from `mark_name`, so the offset is
  // valid only with the name returned beside it.
  if (!combining || *combining == mark_name) {
    return std::nullopt;
  }
  if (const auto anchors = _mark_anchors(font, base_name, *combining)) {
    return AnchoredMark{*combining, offset_between(*anchors)};
  }
  return std::nullopt;
}

std::optional<AnchoredMark> _carried_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                          const std::string& base_name, const MarkInfo& mark,
                                          std::string_view mark_kind) {
  if (!mark.donor_base || mark.donor_base->empty()) {
    return std::nullopt;
  }
  std::vector<std::string> probes{mark.mark_name};
  if (auto combining = combining_mark(font, cmap, mark_kind);
      combining && *combining != mark.mark_name) {
    probes.push_back(*combining);
  }
  // Both anchors must come from the same probe, since different marks may attach at different
  // points. The probe only measures: the offset still belongs to `mark.mark_name`. With dx = 150,
  // a donor anchor at x = 300 and a target anchor at x = 340, the new x is 190.
  for (const std::string& probe : probes) {
    const auto to = _mark_anchors(font, base_name, probe);
    const auto from = _mark_anchors(font, *mark.donor_base, probe);
    if (to && from) {
      return AnchoredMark{
          mark.mark_name,
          {mark.dx + to->base_x - from->base_x, mark.dy + to->base_y - from->base_y}};
    }
  }
  return std::nullopt;
}

Offset _position_mark_as_font(const sfnt::Font& font, const std::string& base_name,
                              const std::string& mark_name, std::string_view mark_kind,
                              std::optional<std::pair<int, int>> donor_xy, bool capital,
                              const std::optional<std::string>& donor_base, int donor_rise) {
  const auto base = _bounds_of_glyph(font, base_name);
  const auto mark = _bounds_of_glyph(font, mark_name);
  const bool has_donor_base = donor_base && !donor_base->empty();
  // The height comes first because a slanted font's x depends on it. It is worked out even when
  // the base has no bounds, in which case x stays 0.
  const int y = vertical_offset(mark_kind, base, mark, donor_xy, has_donor_base, capital,
                                font_vertical_rules(_units_per_em(font)), donor_rise);
  if (!base) {
    return {0, y};
  }
  const InkBand band = ink_band(*base, mark_kind == MARK_CEDILLA);
  const auto ink = ink_x_extent_of(font, base_name, band);
  // When the outline leaves nothing in the band, the middle of the base's whole box stands in for
  // the ink.
  const double base_center =
      ink ? middle(ink->first, ink->second) : middle(base->x_min, base->x_max);
  const double mark_center_x = mark ? middle(mark->x_min, mark->x_max) : 0;
  const double mark_center_y = y + (mark ? middle(mark->y_min, mark->y_max) : 0);
  const double slant = slant_of(_italic_angle(font), _caret_slope(font));
  const double target = slanted(base_center, slant, band.y_measured, mark_center_y);
  // The target is where the mark's centre should be, so the centre's place in its own glyph is
  // taken off: a target of 280 and a mark centre of 120 give 160.
  return {round_half_even(target - mark_center_x), y};
}

} // namespace turkify
