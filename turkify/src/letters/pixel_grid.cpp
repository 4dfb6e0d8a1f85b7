/*
 * Finds the square grid that sample letters are drawn on and snaps mark offsets to it. Outline
 * points become whole-number coordinates, each axis gives a step, and a grid results only when the
 * steps agree and the points share a phase. A failure while reading any outline counts as no grid.
 */
#include "letters/pixel_grid.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "letters/code_points.h"

namespace turkify {
namespace {

// The letters whose points show the grid.
constexpr std::uint32_t GRID_LETTERS[] = {'C', 'G', 'I', 'O', 'S', 'U', 'c', 'g',
                                          'i', 'o', 's', 'u', 'x', 'n', 'm'};

int floor_mod(int value, int step) {
  const int m = value % step;
  // The remainder takes the sign of `value`, so -3 with step 10 gives -3 and is lifted to 7.
  return m < 0 ? m + step : m;
}

// The most common gap between neighbouring distinct values, at least `least`.
std::optional<int> common_gap(const std::vector<int>& values, int least) {
  // Sorting and dropping duplicates leaves neighbours to compare: 0, 100, 100, 200, 400 gives gap
  // 100 twice and 200 once.
  const std::set<int> distinct(values.begin(), values.end());
  std::map<int, int> gaps;
  for (auto it = distinct.begin(); it != distinct.end() && std::next(it) != distinct.end(); ++it) {
    const int gap = *std::next(it) - *it;
    if (gap >= least) {
      ++gaps[gap];
    }
  }
  if (gaps.empty()) {
    return std::nullopt;
  }
  // The map is ordered by gap, so on a tie the smaller gap wins.
  return std::max_element(gaps.begin(), gaps.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// Whether nearly every value lies on one phase of the step, within a unit.
bool on_one_phase(const std::vector<int>& values, int step) {
  std::map<int, int> phases;
  for (const int v : values) {
    ++phases[floor_mod(v, step)];
  }
  // Needs at least one value; grid_of guarantees this by calling only after common_gap found a
  // gap.
  const int phase =
      std::max_element(phases.begin(), phases.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  const auto near = std::count_if(values.begin(), values.end(), [&](int v) {
    const int d = std::abs(floor_mod(v - phase, step));
    // Distance is measured both ways round: at step 100 and phase 0, 199 is 99 past the phase but
    // only 1 short of the next line.
    return std::min(d, step - d) <= 1;
  });
  return near >= ON_GRID_SHARE * double(values.size());
}

int rounded_to(double value, int step) {
  return step * static_cast<int>(std::lround(value / step));
}

} // namespace

std::optional<PixelGrid> grid_of(const std::vector<int>& xs, const std::vector<int>& ys,
                                 double units_per_em) {
  const int least = static_cast<int>(std::ceil(MIN_PIXEL_SHARE * units_per_em));
  const auto x_step = common_gap(xs, least);
  const auto y_step = common_gap(ys, least);
  if (!x_step || !y_step || *x_step != *y_step || !on_one_phase(xs, *x_step) ||
      !on_one_phase(ys, *y_step)) {
    return std::nullopt;
  }
  return PixelGrid{*x_step};
}

std::optional<PixelGrid> _pixel_grid(const sfnt::Font& font, const CodepointMap& cmap) {
  std::vector<int> xs, ys;
  try {
    for (const std::uint32_t cp : GRID_LETTERS) {
      const auto entry = cmap.find(cp);
      if (entry == cmap.end()) {
        continue;
      }
      for (const sfnt::PenStep& step : _record_outline(font, entry->second)) {
        for (const sfnt::Point& p : step.points) {
          xs.push_back(static_cast<int>(std::lround(p.x)));
          ys.push_back(static_cast<int>(std::lround(p.y)));
        }
      }
    }
  } catch (...) {
    return std::nullopt;
  }
  if (xs.size() < 16) {
    return std::nullopt;
  }
  return grid_of(xs, ys, _units_per_em(font));
}

Offset on_grid(const PixelGrid& grid, Offset offset, const Bounds& mark, const Bounds& base,
               bool above) {
  Offset snapped{rounded_to(offset.x, grid.step), rounded_to(offset.y, grid.step)};
  if (above) {
    // With step 100, base top 700 and mark bottom 0, an offset of 730 rounds to 700 and is then
    // raised to 800. The loop ends only for a positive step.
    while (mark.y_min + snapped.y < base.y_max + grid.step) {
      snapped.y += grid.step;
    }
  }
  return snapped;
}

} // namespace turkify
