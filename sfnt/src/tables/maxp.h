#pragma once

// maxp: the glyph count and, in version 1.0, the maxima of the glyph set.

#include <cstdint>

#include "bytes.h"

namespace sfnt::detail {

inline constexpr std::uint32_t MAXP_VERSION_1 = 0x00010000;
inline constexpr std::size_t MAXP_V1_LENGTH = 32;

// The fields the font library reads or writes, where the table holds them
// (the maxima in version 1.0 only).
namespace maxp {
inline constexpr Field<std::uint32_t> VERSION{0};
inline constexpr Field<std::uint16_t> NUM_GLYPHS{4};
inline constexpr Field<std::uint16_t> MAX_POINTS{6};
inline constexpr Field<std::uint16_t> MAX_CONTOURS{8};
inline constexpr Field<std::uint16_t> MAX_COMPOSITE_POINTS{10};
inline constexpr Field<std::uint16_t> MAX_COMPOSITE_CONTOURS{12};
inline constexpr Field<std::uint16_t> MAX_SIZE_OF_INSTRUCTIONS{26};
inline constexpr Field<std::uint16_t> MAX_COMPONENT_ELEMENTS{28};
inline constexpr Field<std::uint16_t> MAX_COMPONENT_DEPTH{30};
static_assert(MAX_COMPONENT_DEPTH.end() <= MAXP_V1_LENGTH);
} // namespace maxp

// The maxima that follow from the glyphs (version 1.0 only).
struct GlyphMaxima {
  // Each maximum with the field that holds it.
  template <typename Visit> static void each_field(Visit visit) {
    visit(&GlyphMaxima::max_points, maxp::MAX_POINTS);
    visit(&GlyphMaxima::max_contours, maxp::MAX_CONTOURS);
    visit(&GlyphMaxima::max_composite_points, maxp::MAX_COMPOSITE_POINTS);
    visit(&GlyphMaxima::max_composite_contours, maxp::MAX_COMPOSITE_CONTOURS);
    visit(&GlyphMaxima::max_size_of_instructions, maxp::MAX_SIZE_OF_INSTRUCTIONS);
    visit(&GlyphMaxima::max_component_elements, maxp::MAX_COMPONENT_ELEMENTS);
    visit(&GlyphMaxima::max_component_depth, maxp::MAX_COMPONENT_DEPTH);
  }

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
