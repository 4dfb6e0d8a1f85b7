#pragma once

// head: the font header.

#include <cstdint>

#include "bytes.h"

namespace sfnt::detail {

inline constexpr std::size_t HEAD_LENGTH = 54;
inline constexpr std::size_t HEAD_CHECKSUM_ADJUSTMENT_AT = 8;
inline constexpr std::uint32_t SFNT_CHECKSUM_MAGIC = 0xB1B0AFBA;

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
