#pragma once

// maxp: the glyph count and, in version 1.0, the maxima of the glyph set.

#include <cstdint>

#include "bytes.h"

namespace sfnt::detail {

inline constexpr std::uint32_t MAXP_VERSION_1 = 0x00010000;
inline constexpr std::size_t MAXP_V1_LENGTH = 32;

// The maxima that follow from the glyphs (version 1.0 only).
struct GlyphMaxima {
  std::uint16_t max_points = 0;
  std::uint16_t max_contours = 0;
  std::uint16_t max_composite_points = 0;
  std::uint16_t max_composite_contours = 0;
  std::uint16_t max_size_of_instructions = 0;
  std::uint16_t max_component_elements = 0;
  std::uint16_t max_component_depth = 0;

  // Each field the larger of the two.
  void raise_to(const GlyphMaxima& other);
  bool operator==(const GlyphMaxima&) const = default;
};

struct MaxpTable {
  std::uint32_t version = 0;
  std::uint16_t num_glyphs = 0;
  bool has_maxima = false; // version 1.0
  GlyphMaxima maxima;
};

// Throws Error for a short table or a glyph count of 0.
MaxpTable parse_maxp(ByteView maxp);

// The stored table with the glyph count and (version 1.0) the maxima replaced.
Bytes write_maxp(ByteView maxp, std::uint16_t num_glyphs, const GlyphMaxima& maxima);

} // namespace sfnt::detail
