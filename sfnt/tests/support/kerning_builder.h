#pragma once

// Kerning tables for tests: a GPOS table with one "kern" lookup of pair
// adjustments (a format 1 subtable of glyph pairs, then a format 2 subtable
// of class pairs, either may be left out), and a version 0 kern table of
// one format 0 subtable. Values are x advances of the first glyph.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sfnt::testing {

struct KernPairSpec {
  std::uint16_t left = 0;
  std::uint16_t right = 0;
  std::int16_t value = 0;
};

// Class pairs: each covered first glyph with its class (0 allowed), each
// second glyph with its class (1 and up), and the values by class 1 row.
struct KernClassSpec {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> first;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> second;
  std::vector<std::vector<std::int16_t>> values;
};

namespace kerning_detail {

class Bytes {
public:
  void u16(std::uint32_t v) {
    m_b.push_back(static_cast<std::uint8_t>(v >> 8));
    m_b.push_back(static_cast<std::uint8_t>(v));
  }
  void patch(std::size_t at, std::size_t v) {
    m_b[at] = static_cast<std::uint8_t>(v >> 8);
    m_b[at + 1] = static_cast<std::uint8_t>(v);
  }
  void append(const std::vector<std::uint8_t>& other) {
    m_b.insert(m_b.end(), other.begin(), other.end());
  }
  std::size_t size() const { return m_b.size(); }
  const std::vector<std::uint8_t>& bytes() const { return m_b; }

private:
  std::vector<std::uint8_t> m_b;
};

inline std::vector<std::uint8_t> coverage(std::vector<std::uint16_t> glyphs) {
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  Bytes b;
  b.u16(1);
  b.u16(static_cast<std::uint32_t>(glyphs.size()));
  for (std::uint16_t g : glyphs)
    b.u16(g);
  return b.bytes();
}

inline std::vector<std::uint8_t>
class_def(std::vector<std::pair<std::uint16_t, std::uint16_t>> classes) {
  std::sort(classes.begin(), classes.end());
  Bytes b;
  b.u16(2);
  std::uint32_t ranges = 0;
  for (const auto& c : classes)
    ranges += c.second != 0;
  b.u16(ranges);
  for (const auto& [glyph, cls] : classes) {
    if (cls == 0)
      continue;
    b.u16(glyph);
    b.u16(glyph);
    b.u16(cls);
  }
  return b.bytes();
}

inline std::vector<std::uint8_t> pair_subtable(const std::vector<KernPairSpec>& pairs) {
  std::map<std::uint16_t, std::vector<KernPairSpec>> sets;
  for (const KernPairSpec& p : pairs)
    sets[p.left].push_back(p);
  Bytes b;
  b.u16(1);
  const std::size_t coverage_field = b.size();
  b.u16(0);
  b.u16(0x0004);
  b.u16(0);
  b.u16(static_cast<std::uint32_t>(sets.size()));
  std::vector<std::size_t> fields;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    fields.push_back(b.size());
    b.u16(0);
  }
  std::size_t i = 0;
  std::vector<std::uint16_t> firsts;
  for (auto& [left, set] : sets) {
    std::sort(set.begin(), set.end(),
              [](const KernPairSpec& a, const KernPairSpec& c) { return a.right < c.right; });
    b.patch(fields[i++], b.size());
    b.u16(static_cast<std::uint32_t>(set.size()));
    for (const KernPairSpec& p : set) {
      b.u16(p.right);
      b.u16(static_cast<std::uint16_t>(p.value));
    }
    firsts.push_back(left);
  }
  b.patch(coverage_field, b.size());
  b.append(coverage(firsts));
  return b.bytes();
}

inline std::vector<std::uint8_t> class_subtable(const KernClassSpec& spec) {
  Bytes b;
  b.u16(2);
  const std::size_t coverage_field = b.size();
  b.u16(0);
  b.u16(0x0004);
  b.u16(0);
  const std::size_t class_fields = b.size();
  b.u16(0);
  b.u16(0);
  const std::size_t columns = spec.values.empty() ? 1 : spec.values.front().size();
  b.u16(static_cast<std::uint32_t>(spec.values.size()));
  b.u16(static_cast<std::uint32_t>(columns));
  for (const auto& row : spec.values)
    for (std::int16_t v : row)
      b.u16(static_cast<std::uint16_t>(v));
  std::vector<std::uint16_t> covered;
  for (const auto& [glyph, cls] : spec.first)
    covered.push_back(glyph);
  b.patch(coverage_field, b.size());
  b.append(coverage(covered));
  b.patch(class_fields, b.size());
  b.append(class_def(spec.first));
  b.patch(class_fields + 2, b.size());
  b.append(class_def(spec.second));
  return b.bytes();
}

} // namespace kerning_detail

inline std::vector<std::uint8_t> kerning_gpos(const std::vector<KernPairSpec>& pairs,
                                              const std::optional<KernClassSpec>& classes) {
  using kerning_detail::Bytes;
  std::vector<std::vector<std::uint8_t>> subtables;
  if (!pairs.empty())
    subtables.push_back(kerning_detail::pair_subtable(pairs));
  if (classes)
    subtables.push_back(kerning_detail::class_subtable(*classes));
  Bytes b;
  b.u16(1);
  b.u16(0);
  b.u16(10); // script list
  b.u16(30); // feature list
  b.u16(44); // lookup list
  // Script list at 10: DFLT with a default LangSys naming feature 0.
  b.u16(1);
  b.u16(('D' << 8) | 'F');
  b.u16(('L' << 8) | 'T');
  b.u16(8);
  b.u16(4);
  b.u16(0);
  b.u16(0);
  b.u16(0xFFFF);
  b.u16(1);
  b.u16(0);
  // Feature list at 30: "kern" with lookup 0.
  b.u16(1);
  b.u16(('k' << 8) | 'e');
  b.u16(('r' << 8) | 'n');
  b.u16(8);
  b.u16(0);
  b.u16(1);
  b.u16(0);
  // Lookup list at 44; the lookup at 4 from it, its subtables after it.
  b.u16(1);
  b.u16(4);
  b.u16(2);
  b.u16(0);
  b.u16(static_cast<std::uint32_t>(subtables.size()));
  std::size_t offset = 6 + 2 * subtables.size();
  for (const auto& subtable : subtables) {
    b.u16(static_cast<std::uint32_t>(offset));
    offset += subtable.size();
  }
  for (const auto& subtable : subtables)
    b.append(subtable);
  return b.bytes();
}

// A version 0 kern table: one horizontal format 0 subtable.
inline std::vector<std::uint8_t> kerning_kern(std::vector<KernPairSpec> pairs) {
  std::sort(pairs.begin(), pairs.end(), [](const KernPairSpec& a, const KernPairSpec& c) {
    return std::pair(a.left, a.right) < std::pair(c.left, c.right);
  });
  kerning_detail::Bytes b;
  b.u16(0);
  b.u16(1);
  b.u16(0);
  b.u16(static_cast<std::uint32_t>(14 + 6 * pairs.size()));
  b.u16(0x0001);
  b.u16(static_cast<std::uint32_t>(pairs.size()));
  std::uint32_t power = 1;
  std::uint32_t selector = 0;
  while (power * 2 <= pairs.size()) {
    power *= 2;
    ++selector;
  }
  b.u16(power * 6);
  b.u16(selector);
  b.u16(static_cast<std::uint32_t>(pairs.size() * 6 - power * 6));
  for (const KernPairSpec& p : pairs) {
    b.u16(p.left);
    b.u16(p.right);
    b.u16(static_cast<std::uint16_t>(p.value));
  }
  return b.bytes();
}

} // namespace sfnt::testing
