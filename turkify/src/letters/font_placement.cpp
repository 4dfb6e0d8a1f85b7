#include "letters/font_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "outline_geometry.h"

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

  void line(Point a, Point b) {
    std::vector<double> ts{0.0, 1.0};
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
    const double a = p0.y - 2 * p1.y + p2.y;
    const double b = 2 * (p1.y - p0.y);
    for (const double level : {m_low, m_high}) {
      add_quadratic_roots(ts, a, b, p0.y - level);
    }
    const double x_curvature = p0.x - 2 * p1.x + p2.x;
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
  void add(double x, double y) {
    if (y < m_low - BAND_SLACK || y > m_high + BAND_SLACK) {
      return;
    }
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
    const Point end = i + 2 < points.size() ? midpoint(control, points[i + 1]) : points[i + 1];
    ink.quad(current, control, end);
    current = end;
  }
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
    if (entry == cmap.end() || entry->second.empty() || !_has_glyph(font, entry->second) ||
        _glyph_empty(font, entry->second)) {
      return std::nullopt;
    }
    return entry->second;
  }
  return std::nullopt;
}

// The suffixes of the capital forms of marks, as font editors name them.
constexpr std::array<std::string_view, 3> CAPITAL_SUFFIXES{".case", ".cap", ".uc"};
constexpr std::array<std::string_view, 2> CAPITAL_FEATURES{"case", "ccmp"};

bool is_capital_name(std::string_view name) {
  for (const std::string_view suffix : CAPITAL_SUFFIXES) {
    if (name.ends_with(suffix)) {
      return true;
    }
  }
  return !name.empty() && name.front() >= 'A' && name.front() <= 'Z';
}

bool usable_mark(const sfnt::Font& font, const std::string& name) {
  return _has_glyph(font, name) && _in_glyph_order(font, name) && !_glyph_empty(font, name);
}

double middle(double low, double high) {
  return (low + high) / 2;
}

// Whether the donor's mark lies more than DONOR_DISAGREEMENT of the em from
// where the anchors `from` of its base put that mark: then the difference of
// two anchors would carry an offset the font's anchors do not stand for.
// Only a mark the anchors are for is compared: a combining mark's box may
// hold points that a spacing one's does not.
bool donor_disagrees(const sfnt::Font& font, const MarkInfo& mark, const sfnt::MarkAnchors& from) {
  const double limit = DONOR_DISAGREEMENT * _units_per_em(font);
  const double dx = mark.dx - (from.base_x - from.mark_x);
  const double dy = mark.dy - (from.base_y - from.mark_y);
  return std::max(std::abs(dx), std::abs(dy)) > limit;
}

// The anchors of the mark on the base, unless the base's anchor lies more
// than STRAY_ANCHOR of the em from the edge of the base the mark meets (its
// top, its bottom for a cedilla): an anchor copied from another base (u's
// from U), which stands for no place on this one.
std::optional<sfnt::MarkAnchors> base_anchors(const sfnt::Font& font, const std::string& base_name,
                                              const std::string& mark_name,
                                              std::string_view mark_kind) {
  auto anchors = _mark_anchors(font, base_name, mark_name);
  const auto base = _bounds_of_glyph(font, base_name);
  if (!anchors || !base) {
    return anchors;
  }
  const double edge = mark_kind == MARK_CEDILLA ? base->y_min : base->y_max;
  if (std::abs(anchors->base_y - edge) > STRAY_ANCHOR * _units_per_em(font)) {
    return std::nullopt;
  }
  return anchors;
}

} // namespace

double slant_of(double italic_angle, std::optional<sfnt::CaretSlope> caret) {
  if (italic_angle != 0) {
    return -std::tan(italic_angle * std::numbers::pi / 180);
  }
  if (caret && caret->rise != 0) {
    return double(caret->run) / caret->rise;
  }
  return 0;
}

VerticalRules font_vertical_rules(double units_per_em) {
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

InkBand ink_band(const Bounds& base, bool below) {
  const double depth = (base.y_max - base.y_min) * INK_BAND_SHARE;
  if (below) {
    return {base.y_min, base.y_min + depth, base.y_min + depth / 2};
  }
  return {base.y_max - depth, base.y_max, base.y_max - depth / 2};
}

InkBand g_body_band(const Bounds& base) {
  const double top = base.y_max;
  return {top * G_BODY_LOW, top * G_BODY_HIGH, top * (G_BODY_LOW + G_BODY_HIGH) / 2};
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
      if (step.implied_end) {
        start = current;
      }
    } else if (step.name == "curveTo" && p.size() == 3) {
      ink.cubic(current, p[0], p[1], p[2]);
      current = p[2];
    } else if (step.name == "closePath") {
      ink.line(current, start);
      current = start;
    }
  }
  return ink.extent();
}

std::optional<double> stem_slope(const std::vector<sfnt::PenStep>& steps, const Bounds& bounds) {
  const double height = bounds.y_max - bounds.y_min;
  if (height <= 0) {
    return std::nullopt;
  }
  const double low = bounds.y_min + STEM_LOW * height;
  const double high = bounds.y_min + STEM_HIGH * height;
  const double band = STEM_BAND * height;
  const auto below = ink_x_extent(steps, low - band, low + band);
  const auto above = ink_x_extent(steps, high - band, high + band);
  if (!below || !above) {
    return std::nullopt;
  }
  const double left = (above->first - below->first) / (high - low);
  const double right = (above->second - below->second) / (high - low);
  return (left + right) / 2;
}

double slanted(double center, double slant, double from_y, double to_y) {
  return center + slant * (to_y - from_y);
}

std::optional<AnchoredMark> _anchored_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                           const std::string& base_name,
                                           const std::string& mark_name,
                                           std::string_view mark_kind) {
  if (const auto anchors = base_anchors(font, base_name, mark_name, mark_kind)) {
    return AnchoredMark{mark_name, offset_between(*anchors)};
  }
  const auto combining = combining_mark(font, cmap, mark_kind);
  if (!combining || *combining == mark_name) {
    return std::nullopt;
  }
  if (const auto anchors = base_anchors(font, base_name, *combining, mark_kind)) {
    return AnchoredMark{*combining, offset_between(*anchors)};
  }
  return std::nullopt;
}

namespace {

// The mark of one of the designer's letters, at its offset from its base
// component; none when the letter is no composite of its base and one mark.
std::optional<WitnessMark> witness_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                        const WitnessLetter& witness) {
  const auto base = cmap.find(witness.base_cp);
  const auto letter = cmap.find(witness.cp);
  if (base == cmap.end() || letter == cmap.end() || letter->second.empty() ||
      !_has_glyph(font, letter->second)) {
    return std::nullopt;
  }
  // Copied: measuring the components must not hold a reference into the font.
  const sfnt::Glyph glyph = _get_glyph(font, letter->second);
  if (!glyph.is_composite()) {
    return std::nullopt;
  }
  const std::vector<PlacedComponent> counted = _counted_components(font, glyph);
  const std::string& base_name = base->second;
  if (counted.size() != 2 ||
      (counted[0].glyph_name == base_name) == (counted[1].glyph_name == base_name)) {
    return std::nullopt; // not the base and one mark
  }
  const bool base_first = counted[0].glyph_name == base_name;
  const PlacedComponent& on = counted[base_first ? 0 : 1];
  const PlacedComponent& mark = counted[base_first ? 1 : 0];
  return WitnessMark{mark.glyph_name, {mark.x - on.x, mark.y - on.y}};
}

} // namespace

std::vector<WitnessMark> _witness_marks(const sfnt::Font& font, const CodepointMap& cmap,
                                        const std::string& base_name) {
  std::vector<WitnessMark> marks;
  for (const WitnessLetter& witness : WITNESS_LETTERS) {
    const auto base = cmap.find(witness.base_cp);
    if (base == cmap.end() || base->second != base_name) {
      continue;
    }
    if (auto mark = witness_mark(font, cmap, witness)) {
      marks.push_back(std::move(*mark));
    }
  }
  return marks;
}

std::optional<int> _witnessed_x(const sfnt::Font& font, const CodepointMap& cmap,
                                const std::string& base_name, const std::string& mark_name,
                                std::string_view mark_kind, Offset offset, const FontSlant& slant) {
  const auto mark = _bounds_of_glyph(font, mark_name);
  if (!mark || mark_kind == MARK_CEDILLA) {
    return std::nullopt;
  }
  std::vector<double> xs;
  std::vector<double> ys;
  for (const WitnessMark& witness : _witness_marks(font, cmap, base_name)) {
    if (const auto box = _bounds_of_glyph(font, witness.mark_name)) {
      xs.push_back(witness.offset.x + middle(box->x_min, box->x_max));
      ys.push_back(witness.offset.y + middle(box->y_min, box->y_max));
    }
  }
  if (xs.size() < WITNESSES_NEEDED) {
    return std::nullopt;
  }
  const double center = slanted(median_of(xs), slant.of(font, cmap), median_of(ys),
                                offset.y + middle(mark->y_min, mark->y_max));
  return round_half_even(center - middle(mark->x_min, mark->x_max));
}

std::optional<int> _case_height(const sfnt::Font& font, const CodepointMap& cmap,
                                const std::string& mark_name, bool capital) {
  const auto mark = _bounds_of_glyph(font, mark_name);
  if (!mark) {
    return std::nullopt;
  }
  const double upem = _units_per_em(font);
  std::vector<int> heights;
  for (const WitnessLetter& witness : WITNESS_LETTERS) {
    const bool of_case = (witness.base_cp >= 'A' && witness.base_cp <= 'Z') == capital;
    if (!of_case) {
      continue;
    }
    const auto other = witness_mark(font, cmap, witness);
    if (!other) {
      continue;
    }
    const auto drawn = _bounds_of_glyph(font, other->mark_name);
    if (!drawn || std::abs(drawn->y_min - mark->y_min) > CASE_HEIGHT_DRAWING * upem) {
      return std::nullopt;
    }
    heights.push_back(other->offset.y);
  }
  if (heights.size() < WITNESSES_NEEDED) {
    return std::nullopt;
  }
  const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
  if (*high - *low > CASE_HEIGHT_SPREAD * upem) {
    return std::nullopt;
  }
  return *low;
}

std::optional<int> _x_of_combining(const sfnt::Font& font, const std::string& mark_name,
                                   const AnchoredMark& combining) {
  const auto spacing = _bounds_of_glyph(font, mark_name);
  const auto anchored = _bounds_of_glyph(font, combining.mark_name);
  if (!spacing || !anchored) {
    return std::nullopt;
  }
  return round_half_even(combining.offset.x + middle(anchored->x_min, anchored->x_max) -
                         middle(spacing->x_min, spacing->x_max));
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
  for (const std::string& probe : probes) {
    const auto to = base_anchors(font, base_name, probe, mark_kind);
    const auto from = base_anchors(font, *mark.donor_base, probe, mark_kind);
    if (to && from) {
      if (probe == mark.mark_name && donor_disagrees(font, mark, *from)) {
        return std::nullopt;
      }
      return AnchoredMark{
          mark.mark_name,
          {mark.dx + to->base_x - from->base_x, mark.dy + to->base_y - from->base_y}};
    }
  }
  return std::nullopt;
}

double _font_slant(const sfnt::Font& font, const CodepointMap& cmap) {
  const double declared = slant_of(_italic_angle(font), _caret_slope(font));
  if (declared != 0) {
    return declared;
  }
  std::vector<double> slopes;
  for (const std::uint32_t cp : STEM_LETTERS) {
    const auto entry = cmap.find(cp);
    if (entry == cmap.end() || entry->second.empty() || !_has_glyph(font, entry->second)) {
      continue;
    }
    const auto bounds = _bounds_of_glyph(font, entry->second);
    if (!bounds) {
      continue;
    }
    if (const auto slope = stem_slope(_record_outline(font, entry->second), *bounds)) {
      slopes.push_back(*slope);
    }
  }
  if (slopes.empty()) {
    return 0;
  }
  const bool obvious =
      std::all_of(slopes.begin(), slopes.end(), [](double s) { return s >= OBVIOUS_SLANT; }) ||
      std::all_of(slopes.begin(), slopes.end(), [](double s) { return s <= -OBVIOUS_SLANT; });
  if (!obvious && !_declared_italic(font)) {
    return 0;
  }
  return median_of(std::move(slopes));
}

double FontSlant::of(const sfnt::Font& font, const CodepointMap& cmap) const {
  if (!m_slant) {
    m_slant = _font_slant(font, cmap);
  }
  return *m_slant;
}

std::optional<std::string> _capital_form(const sfnt::Font& font, const CodepointMap& cmap,
                                         const std::string& mark_name, std::string_view mark_kind) {
  if (is_capital_name(mark_name)) {
    return std::nullopt;
  }
  std::vector<std::string> forms{mark_name};
  if (auto combining = combining_mark(font, cmap, mark_kind);
      combining && *combining != mark_name) {
    forms.push_back(*combining);
  }
  for (const std::string& form : forms) {
    for (const std::string& substitute : _substitutes(font, form, CAPITAL_FEATURES)) {
      if (substitute != mark_name && usable_mark(font, substitute)) {
        return substitute;
      }
    }
  }
  for (const std::string& form : forms) {
    for (const std::string_view suffix : CAPITAL_SUFFIXES) {
      const std::string name = form + std::string(suffix);
      if (usable_mark(font, name)) {
        return name;
      }
    }
  }
  // Capitalised names belong to the plain names of the kind ("Breve" for
  // "breve"), not to "uni0306".
  for (const std::string& form : forms) {
    if (form.empty() || form.front() < 'a' || form.front() > 'z' ||
        !_is_mark_candidate(cmap, mark_kind, form)) {
      continue;
    }
    std::string name = form;
    name.front() = static_cast<char>(name.front() - 'a' + 'A');
    if (usable_mark(font, name)) {
      return name;
    }
  }
  return std::nullopt;
}

std::optional<std::string> _small_form(const sfnt::Font& font, const CodepointMap& cmap,
                                       const std::string& mark_name, std::string_view mark_kind) {
  const auto plain = _find_glyph_by_candidates(font, cmap, mark_candidates(mark_kind));
  if (!plain || *plain == mark_name) {
    return std::nullopt;
  }
  if (is_capital_name(mark_name) || _capital_form(font, cmap, *plain, mark_kind) == mark_name) {
    return plain;
  }
  return std::nullopt;
}

std::optional<CapitalMark> _capital_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                         const std::string& base_name, const std::string& mark_name,
                                         std::string_view mark_kind, const FontSlant& slant) {
  const auto form = _capital_form(font, cmap, mark_name, mark_kind);
  if (!form) {
    return std::nullopt;
  }
  if (const auto anchors = base_anchors(font, base_name, *form, mark_kind)) {
    return CapitalMark{*form, offset_between(*anchors), true};
  }
  // A form drawn clear of the base (above its top, below its bottom for a
  // cedilla) is drawn at its height over capitals, as its own donor at (0, 0).
  const auto base = _bounds_of_glyph(font, base_name);
  const auto mark = _bounds_of_glyph(font, *form);
  const bool drawn_in_place =
      base && mark &&
      (mark_kind == MARK_CEDILLA ? mark->y_max <= base->y_min : mark->y_min >= base->y_max);
  return CapitalMark{
      *form,
      _position_mark_as_font(font, cmap, base_name, *form, mark_kind,
                             drawn_in_place ? std::optional{std::pair{0, 0}} : std::nullopt, true,
                             drawn_in_place ? std::optional{*form} : std::nullopt, slant),
      false};
}

// Where the mark's centre goes over a base: the centre of the base's ink in
// its band (in g's body band for g), carried along the slant to the mark
// centre's height.
std::optional<double> ink_target(const sfnt::Font& font, const std::string& base_name,
                                 std::string_view mark_kind, bool g_body, double slant,
                                 double mark_center_y) {
  const auto base = _bounds_of_glyph(font, base_name);
  if (!base) {
    return std::nullopt;
  }
  const InkBand band = g_body ? g_body_band(*base) : ink_band(*base, mark_kind == MARK_CEDILLA);
  const auto ink = ink_x_extent_of(font, base_name, band);
  const double center = ink ? middle(ink->first, ink->second) : middle(base->x_min, base->x_max);
  return slanted(center, slant, band.y_measured, mark_center_y);
}

Offset _position_mark_as_font(const sfnt::Font& font, const CodepointMap& cmap,
                              const std::string& base_name, const std::string& mark_name,
                              std::string_view mark_kind,
                              std::optional<std::pair<int, int>> donor_xy, bool capital,
                              const std::optional<std::string>& donor_base,
                              const FontSlant& font_slant, std::optional<std::uint32_t> base_cp,
                              int donor_rise) {
  const auto base = _bounds_of_glyph(font, base_name);
  const auto mark = _bounds_of_glyph(font, mark_name);
  const bool has_donor_base = donor_base && !donor_base->empty();
  int y = vertical_offset(mark_kind, base, mark, donor_xy, has_donor_base, capital,
                          font_vertical_rules(_units_per_em(font)), donor_rise);
  if (!base) {
    return {0, y};
  }
  // A donor base much taller or shorter than this one (A for U): the mark
  // keeps its distance above the base rather than its height. (A mark that
  // is its own donor keeps the height it is drawn at.)
  if (mark_kind != MARK_CEDILLA && has_donor_base && *donor_base != mark_name && donor_xy &&
      _has_glyph(font, *donor_base)) {
    if (const auto donor = _bounds_of_glyph(font, *donor_base)) {
      const double rise = base->y_max - donor->y_max;
      if (std::abs(rise) > DONOR_HEIGHT_DIFFERENCE * _units_per_em(font)) {
        y = donor_xy->second + truncate_toward_zero(rise);
      }
    }
  }
  // No donor: the height at which the designer's letters of the case set
  // marks drawn as high as this one.
  if (!has_donor_base && mark_kind != MARK_CEDILLA) {
    if (const auto height = _case_height(font, cmap, mark_name, capital)) {
      y = *height;
    }
  }
  const double mark_center_x = mark ? middle(mark->x_min, mark->x_max) : 0;
  const double mark_middle_y = mark ? middle(mark->y_min, mark->y_max) : 0;
  const double slant = font_slant.of(font, cmap);
  const bool g_body = base_cp == 'g' && base->y_max > 0;
  double target = *ink_target(font, base_name, mark_kind, g_body, slant, y + mark_middle_y);
  // Under the letter the designer's own donor says, in part, where the
  // cedilla sits from the foot's ink: its offset from the donor base's ink
  // centre, weighed against the plain centre.
  if (mark_kind == MARK_CEDILLA && has_donor_base && donor_xy && _has_glyph(font, *donor_base)) {
    if (const auto donor_target = ink_target(font, *donor_base, mark_kind, false, slant,
                                             donor_xy->second + mark_middle_y)) {
      target += DONOR_RELATION_WEIGHT * (donor_xy->first + mark_center_x - *donor_target);
    }
  }
  return {round_half_even(target - mark_center_x), y};
}

} // namespace turkify
