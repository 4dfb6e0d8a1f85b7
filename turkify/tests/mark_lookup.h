#pragma once

// A GPOS table for the tiny test fonts: script DFLT, feature "mark", and one
// mark-to-base lookup (optionally behind an Extension lookup) whose marks
// share one class.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "font_builder.h"

namespace turkify::testing {

struct GlyphAnchor {
  std::string glyph;
  std::int16_t x = 0;
  std::int16_t y = 0;
};

namespace detail {

class Bytes {
public:
  void u16(std::uint32_t v) {
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    m_bytes.push_back(static_cast<std::uint8_t>(v));
  }
  void u32(std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  void tag(const char* t) { m_bytes.insert(m_bytes.end(), t, t + 4); }
  void append(const Bytes& other) {
    m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
  }
  std::size_t size() const { return m_bytes.size(); }
  std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
  std::vector<std::uint8_t> m_bytes;
};

struct Placed {
  std::uint16_t id;
  std::int16_t x, y;
};

inline std::vector<Placed> by_id(const sfnt::Font& font, const std::vector<GlyphAnchor>& anchors) {
  std::vector<Placed> placed;
  for (const GlyphAnchor& a : anchors) {
    placed.push_back({font.glyph_id(a.glyph).value(), a.x, a.y});
  }
  std::sort(placed.begin(), placed.end(),
            [](const Placed& l, const Placed& r) { return l.id < r.id; });
  return placed;
}

inline Bytes coverage(const std::vector<Placed>& glyphs) {
  Bytes b;
  b.u16(1);
  b.u16(static_cast<std::uint32_t>(glyphs.size()));
  for (const Placed& g : glyphs) {
    b.u16(g.id);
  }
  return b;
}

// Records of four bytes (class or count, anchor offset), anchors after them.
inline Bytes anchor_array(const std::vector<Placed>& glyphs, bool mark_records) {
  Bytes b;
  const std::size_t record = mark_records ? 4 : 2;
  b.u16(static_cast<std::uint32_t>(glyphs.size()));
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (mark_records) {
      b.u16(0); // class
    }
    b.u16(static_cast<std::uint32_t>(2 + record * glyphs.size() + 6 * i));
  }
  for (const Placed& g : glyphs) {
    b.u16(1);
    b.u16(static_cast<std::uint16_t>(g.x));
    b.u16(static_cast<std::uint16_t>(g.y));
  }
  return b;
}

inline Bytes mark_base_subtable(const std::vector<Placed>& marks,
                                const std::vector<Placed>& bases) {
  const Bytes mark_coverage = coverage(marks);
  const Bytes base_coverage = coverage(bases);
  const Bytes mark_array = anchor_array(marks, true);
  const Bytes base_array = anchor_array(bases, false);
  Bytes b;
  const std::size_t header = 12;
  b.u16(1);
  b.u16(static_cast<std::uint32_t>(header));
  b.u16(static_cast<std::uint32_t>(header + mark_coverage.size()));
  b.u16(1); // one mark class
  b.u16(static_cast<std::uint32_t>(header + mark_coverage.size() + base_coverage.size()));
  b.u16(static_cast<std::uint32_t>(header + mark_coverage.size() + base_coverage.size() +
                                   mark_array.size()));
  b.append(mark_coverage);
  b.append(base_coverage);
  b.append(mark_array);
  b.append(base_array);
  return b;
}

} // namespace detail

// The GPOS bytes for `font` (glyph ids by name): `marks` attach to `bases`.
inline std::vector<std::uint8_t> mark_to_base_gpos(const sfnt::Font& font,
                                                   const std::vector<GlyphAnchor>& marks,
                                                   const std::vector<GlyphAnchor>& bases,
                                                   bool extension = false) {
  using detail::Bytes;
  const Bytes subtable =
      detail::mark_base_subtable(detail::by_id(font, marks), detail::by_id(font, bases));
  Bytes b;
  b.u32(0x00010000);
  b.u16(10); // script list
  b.u16(30); // feature list
  b.u16(44); // lookup list
  // Script list at 10: DFLT, default LangSys with feature 0.
  b.u16(1);
  b.tag("DFLT");
  b.u16(8);
  b.u16(4); // Script: default LangSys
  b.u16(0);
  b.u16(0); // LangSys: lookupOrder, required feature none, one feature: 0
  b.u16(0xFFFF);
  b.u16(1);
  b.u16(0);
  // Feature list at 30: "mark" with lookup 0.
  b.u16(1);
  b.tag("mark");
  b.u16(8);
  b.u16(0);
  b.u16(1);
  b.u16(0);
  // Lookup list at 44: one lookup at 4 from it, its subtable after its 8 bytes.
  b.u16(1);
  b.u16(4);
  b.u16(extension ? 9 : 4);
  b.u16(0);
  b.u16(1);
  b.u16(8);
  if (extension) {
    b.u16(1);
    b.u16(4);
    b.u32(8);
  }
  b.append(subtable);
  return b.take();
}

// Gives the builder's font that GPOS table.
inline sfnt::testing::FontBuilder& with_mark_lookup(sfnt::testing::FontBuilder& builder,
                                                    const std::vector<GlyphAnchor>& marks,
                                                    const std::vector<GlyphAnchor>& bases,
                                                    bool extension = false) {
  const sfnt::Font font = builder.open();
  return builder.raw_table("GPOS", mark_to_base_gpos(font, marks, bases, extension));
}

} // namespace turkify::testing
