#pragma once

// A GSUB table for tests: script DFLT, one feature, and one single
// substitution lookup (format 1 with a delta when every pair shares one,
// else format 2), optionally behind an Extension lookup.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sfnt::testing {

// `pairs` (glyph id, substitute id) sorted by glyph id.
inline std::vector<std::uint8_t>
single_substitution_gsub(const std::string& feature,
                         const std::vector<std::pair<std::uint16_t, std::uint16_t>>& pairs,
                         bool extension = false) {
  std::vector<std::uint8_t> b;
  const auto u16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  };
  bool one_delta = true;
  for (const auto& [glyph, substitute] : pairs) {
    one_delta = one_delta && substitute - glyph == pairs.front().second - pairs.front().first;
  }
  u16(1);
  u16(0);
  u16(10); // script list
  u16(30); // feature list
  u16(44); // lookup list
  // Script list at 10: DFLT with a default LangSys naming feature 0.
  u16(1);
  b.insert(b.end(), {'D', 'F', 'L', 'T'});
  u16(8);
  u16(4);
  u16(0);
  u16(0);
  u16(0xFFFF);
  u16(1);
  u16(0);
  // Feature list at 30: the feature with lookup 0.
  u16(1);
  b.insert(b.end(), feature.begin(), feature.begin() + 4);
  u16(8);
  u16(0);
  u16(1);
  u16(0);
  // Lookup list at 44; the lookup at 4 from it, its subtable after its 8 bytes.
  u16(1);
  u16(4);
  u16(extension ? 7 : 1);
  u16(0);
  u16(1);
  u16(8);
  if (extension) {
    u16(1);
    u16(1);
    u16(0);
    u16(8);
  }
  const std::size_t count = pairs.size();
  const std::size_t header = one_delta ? 6 : 6 + 2 * count;
  u16(one_delta ? 1 : 2);
  u16(static_cast<std::uint32_t>(header));
  if (one_delta) {
    u16(static_cast<std::uint16_t>(pairs.front().second - pairs.front().first));
  } else {
    u16(static_cast<std::uint32_t>(count));
    for (const auto& pair : pairs) {
      u16(pair.second);
    }
  }
  u16(1); // coverage format 1
  u16(static_cast<std::uint32_t>(count));
  for (const auto& pair : pairs) {
    u16(pair.first);
  }
  return b;
}

} // namespace sfnt::testing
