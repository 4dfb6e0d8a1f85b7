#pragma once

// The predefined data of the Compact Font Format: its standard strings and
// the Standard Encoding by which seac-style accents name their glyphs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sfnt::detail {

inline constexpr std::size_t CFF_STANDARD_STRING_COUNT = 391;

// The standard string of a SID below 391.
std::string_view cff_standard_string(std::size_t sid);
// The SID of a standard string, or none.
std::optional<std::uint16_t> cff_standard_sid(std::string_view name);
// The SID the Standard Encoding gives a character code (0 for none).
std::uint16_t cff_standard_encoding_sid(std::uint8_t code);

} // namespace sfnt::detail
