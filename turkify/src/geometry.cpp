/*
 * Both roundings work in double and turn to int only in one shared clamp; the median stays
 * fractional.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace turkify {
namespace {

int clamp_to_int(double value) {
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) {
    return 0;
  }
  if (value <= lowest) {
    return std::numeric_limits<int>::min();
  }
  if (value >= highest) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(value);
}

} // namespace

int round_half_even(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below;
  if (fraction > 0.5) {
    rounded = below + 1;
  } else if (fraction == 0.5) {
    // For -2.5 below is -3, whose fmod is -1, not 0, so the result is -2.
    rounded = std::fmod(below, 2.0) == 0 ? below : below + 1;
  }
  return clamp_to_int(rounded);
}

int truncate_toward_zero(double value) {
  return clamp_to_int(std::trunc(value));
}

// Sorts its own copy, so the caller's order stays.
double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace turkify
