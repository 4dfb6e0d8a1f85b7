/*
 * Joins the header's four code point tables into one list, built on first request.
 */
#include "letters/code_points.h"

#include <vector>

namespace turkify {

namespace {

std::vector<std::uint32_t> collect() {
  // Repeats stay: x, u and n also stand in GUIDE_LETTERS.
  std::vector<std::uint32_t> cps(X_HEIGHT_LETTERS.begin(), X_HEIGHT_LETTERS.end());
  cps.insert(cps.end(), CEDILLA_LETTERS.begin(), CEDILLA_LETTERS.end());
  cps.insert(cps.end(), GUIDE_LETTERS.begin(), GUIDE_LETTERS.end());
  cps.insert(cps.end(), TEXTURE_MARKS.begin(), TEXTURE_MARKS.end());
  return cps;
}

} // namespace

std::span<const std::uint32_t> letter_check_code_points() {
  // Static because the returned span does not own its elements.
  static const std::vector<std::uint32_t> cps = collect();
  return cps;
}

} // namespace turkify
