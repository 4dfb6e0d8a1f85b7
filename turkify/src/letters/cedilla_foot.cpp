/*
 * Measures where a letter's outline stands at its foot and shifts a cedilla that would hang free
 * until it meets that foot. A separate check on contour bounds tells whether the font's own
 * cedilla letters are joined this way.
 */
#include "letters/cedilla_foot.h"

#include <algorithm>
#include <cmath>

#include "letters/code_points.h"
#include "letters/derived_marks.h"

namespace turkify {

std::optional<Foot> foot_of(const std::vector<sfnt::PenStep>& base, double units_per_em) {
  std::optional<double> lowest;
  for (const sfnt::PenStep& step : base) {
    for (const sfnt::Point& p : step.points) {
      lowest = std::min(lowest.value_or(p.y), p.y);
    }
  }
  if (!lowest) {
    return std::nullopt;
  }
  // With a lowest point of -10 in a 1000-unit em the band ends at 30; points above it do not widen
  // the foot.
  const double band = *lowest + FOOT_BAND_SHARE * units_per_em;
  Foot foot{0, 0, *lowest};
  bool any = false;
  for (const sfnt::PenStep& step : base) {
    for (const sfnt::Point& p : step.points) {
      if (p.y <= band) {
        foot.x_min = any ? std::min(foot.x_min, p.x) : p.x;
        foot.x_max = any ? std::max(foot.x_max, p.x) : p.x;
        any = true;
      }
    }
  }
  return foot;
}

bool cedilla_attached(const std::vector<sfnt::PenStep>& letter) {
  const std::vector<OutlineContour> contours = outline_contours(letter);
  if (contours.size() < 2) {
    return !contours.empty(); // one piece: the cedilla is drawn on
  }
  const auto lowest =
      std::min_element(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
        return a.bounds.y_min < b.bounds.y_min;
      });
  double others_bottom = 0;
  bool any = false;
  for (auto it = contours.begin(); it != contours.end(); ++it) {
    if (it != lowest) {
      others_bottom = any ? std::min(others_bottom, it->bounds.y_min) : it->bounds.y_min;
      any = true;
    }
  }
  // With the other contours starting at 0, a lowest contour topping out at 5 counts as attached
  // and one at -20 as detached.
  return lowest->bounds.y_max >= others_bottom;
}

Offset meeting_foot(const Foot& foot, const Bounds& mark, Offset offset, double units_per_em) {
  const double top = mark.y_max + offset.y;
  // In a 1000-unit em a top up to 20 units below the foot is left alone; one 50 below is raised by
  // 50.
  if (foot.y - top <= DETACHED_SHARE * units_per_em) {
    return offset; // it meets the letter as it is set
  }
  // Rounded up so that the whole-unit offset does not leave the top short of the foot.
  offset.y += static_cast<int>(std::ceil(foot.y - top));
  const double middle = (mark.x_min + mark.x_max) / 2 + offset.x;
  // A middle within the foot's x range is not moved; one at 90 with a foot from 100 to 180 shifts
  // right by 10.
  const double target = std::clamp(middle, foot.x_min, foot.x_max);
  offset.x += static_cast<int>(std::lround(target - middle));
  return offset;
}

bool _own_cedillas_attached(const sfnt::Font& font, const CodepointMap& cmap) {
  for (const std::uint32_t cp : CEDILLA_LETTERS) {
    const auto entry = cmap.find(cp);
    if (entry == cmap.end() || !_has_usable(font, cmap, cp)) {
      continue;
    }
    try {
      return cedilla_attached(_record_outline(font, entry->second));
    } catch (...) {
      // A letter that cannot be drawn settles the answer as no; later ones are not tried.
      return false;
    }
  }
  return false;
}

} // namespace turkify
