/*
 * Measures how heavy the strokes of an outline are and compares that with the font's own marks.
 * mean_stroke sums area and length over the paths of one outline, _marks_stroke takes the median
 * of that figure over the TEXTURE_MARKS the font can draw, and same_texture compares two such
 * figures.
 */
#include "letters/mark_texture.h"

#include <algorithm>
#include <cmath>

#include "letters/code_points.h"
#include "outline_geometry.h"

namespace turkify {
namespace {

// Samples per curve for its length: closer than any texture needs.
constexpr int CURVE_SAMPLES = 16;

Point point_at(const Segment& s, double t) {
  const double u = 1 - t;
  const auto mix = [&](auto coordinate) {
    switch (s.order) {
    case 2:
      return u * u * coordinate(s.p[0]) + 2 * u * t * coordinate(s.p[1]) +
             t * t * coordinate(s.p[2]);
    case 3:
      return u * u * u * coordinate(s.p[0]) + 3 * u * u * t * coordinate(s.p[1]) +
             3 * u * t * t * coordinate(s.p[2]) + t * t * t * coordinate(s.p[3]);
    default:
      return u * coordinate(s.p[0]) + t * coordinate(s.p[1]);
    }
  };
  return {mix([](const Point& p) { return p.x; }), mix([](const Point& p) { return p.y; })};
}

double length_of(const Path& path) {
  double length = 0;
  for (const Segment& s : path) {
    // A straight segment is exact with one chord; curves are summed as 16 chords, which come out
    // slightly short of the true length.
    const int samples = s.order == 1 ? 1 : CURVE_SAMPLES;
    Point from = s.start();
    for (int k = 1; k <= samples; ++k) {
      const Point to = point_at(s, double(k) / samples);
      length += std::hypot(to.x - from.x, to.y - from.y);
      from = to;
    }
  }
  return length;
}

} // namespace

std::optional<double> mean_stroke(const std::vector<sfnt::PenStep>& outline) {
  double area = 0;
  double length = 0;
  for (const Path& path : paths_of(outline)) {
    // Areas keep their sign, so a counter wound against its outer contour is subtracted; the
    // absolute value is taken only of the total.
    area += signed_area(path);
    length += length_of(path);
  }
  if (length <= 0 || area == 0) {
    return std::nullopt;
  }
  // A 200 by 20 bar has area 4000 and length 440, giving about 18.2, close to its thickness of 20.
  return 2 * std::abs(area) / length;
}

std::optional<double> _marks_stroke(const sfnt::Font& font, const CodepointMap& cmap) {
  std::vector<double> strokes;
  for (const std::uint32_t cp : TEXTURE_MARKS) {
    const auto entry = cmap.find(cp);
    if (entry == cmap.end() || !_has_usable(font, cmap, cp)) {
      continue;
    }
    try {
      if (const auto stroke = mean_stroke(_record_outline(font, entry->second))) {
        strokes.push_back(*stroke);
      }
    } catch (...) {
      // A mark that cannot be drawn shows no texture.
    }
  }
  if (strokes.empty()) {
    return std::nullopt;
  }
  std::sort(strokes.begin(), strokes.end());
  const std::size_t half = strokes.size() / 2;
  // An even count averages the middle pair: 10, 20, 30, 50 give 25.
  return strokes.size() % 2 ? strokes[half] : (strokes[half - 1] + strokes[half]) / 2;
}

bool same_texture(double stroke, double marks_stroke) {
  // Testing both directions makes the limit symmetric: 30 against 60 passes, 30 against 61 does
  // not.
  return stroke <= TEXTURE_FACTOR * marks_stroke && marks_stroke <= TEXTURE_FACTOR * stroke;
}

} // namespace turkify
