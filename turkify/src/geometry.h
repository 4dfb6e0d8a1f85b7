#pragma once

// The two ways the engine makes a font-unit value an integer. Horizontal mark
// offsets are rounded, halves to the even neighbour; every other value is
// truncated toward zero. Values beyond the int range are clamped to it, so a
// damaged font's huge bounds cannot make the conversion undefined.

#include <vector>

namespace turkify {

// Bounding box in font units, possibly fractional.
struct Bounds {
  double x_min = 0;
  double y_min = 0;
  double x_max = 0;
  double y_max = 0;
  bool operator==(const Bounds&) const = default;
};

int round_half_even(double value);      // 300.5 -> 300, 301.5 -> 302, -2.5 -> -2
int truncate_toward_zero(double value); // 120.9 -> 120, -30.5 -> -30

// The middle value, the mean of the two middle ones for an even count;
// `values` must not be empty.
double median_of(std::vector<double> values);

} // namespace turkify
