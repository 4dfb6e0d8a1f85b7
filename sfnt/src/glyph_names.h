#pragma once

// Published glyph-name lists: the 258 standard Macintosh names of post
// formats 1 and 2, and the Adobe Glyph List For New Fonts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sfnt::detail {

inline constexpr std::size_t MAC_STANDARD_GLYPH_COUNT = 258;

// The standard Macintosh glyph name at `index` (< 258).
std::string_view mac_standard_glyph_name(std::size_t index);
// The index of a standard Macintosh glyph name, or none.
std::optional<std::size_t> mac_standard_glyph_index(std::string_view name);

// The AGLFN name of a code point, or none.
std::optional<std::string_view> aglfn_name(std::uint32_t code_point);

// The name a glyph reached by `code_point` gets in a font without stored
// names: its AGLFN name, else "uniXXXX" (BMP) or "uXXXXX" (upper-case hex).
std::string code_point_glyph_name(std::uint32_t code_point);

} // namespace sfnt::detail
