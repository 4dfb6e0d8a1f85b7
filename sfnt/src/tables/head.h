#pragma once

// head: the font header.

#include <cstdint>

#include "bytes.h"

namespace sfnt::detail {

inline constexpr std::size_t HEAD_LENGTH = 54;
inline constexpr std::uint32_t SFNT_CHECKSUM_MAGIC = 0xB1B0AFBA;

// The fields the font library reads or writes, where the table holds them.
namespace head {
inline constexpr Field<std::uint32_t> CHECKSUM_ADJUSTMENT{8};
inline constexpr Field<std::uint16_t> UNITS_PER_EM{18};
inline constexpr Field<std::int16_t> X_MIN{36};
inline constexpr Field<std::int16_t> Y_MIN{38};
inline constexpr Field<std::int16_t> X_MAX{40};
inline constexpr Field<std::int16_t> Y_MAX{42};
inline constexpr Field<std::int16_t> INDEX_TO_LOC_FORMAT{50};
static_assert(INDEX_TO_LOC_FORMAT.end() <= HEAD_LENGTH);
} // namespace head

struct Bounds16 {
  std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  bool operator==(const Bounds16&) const = default;
};

// The fields the font library reads and rewrites; the rest stays as stored.
struct HeadTable {
  std::uint16_t units_per_em = 0;
  Bounds16 bounds;
  std::int16_t index_to_loc_format = 0;
};

// Throws Error for a table shorter than 54 bytes or a zero unitsPerEm.
HeadTable parse_head(ByteView head);

// The stored table with the glyph box and loca format replaced.
Bytes write_head(ByteView head, const Bounds16& bounds, std::int16_t index_to_loc_format);

} // namespace sfnt::detail
