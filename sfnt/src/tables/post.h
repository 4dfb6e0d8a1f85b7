#pragma once

// post: PostScript information and, in formats 1, 2 and 2.5, glyph names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"

namespace sfnt::detail {

inline constexpr std::uint32_t POST_FORMAT_1 = 0x00010000;
inline constexpr std::uint32_t POST_FORMAT_2 = 0x00020000;
inline constexpr std::uint32_t POST_FORMAT_2_5 = 0x00025000;
inline constexpr std::uint32_t POST_FORMAT_3 = 0x00030000;
inline constexpr std::size_t POST_HEADER_LENGTH = 32;

// italicAngle in degrees; 0 for a table too short to hold it.
double post_italic_angle(ByteView post);

// The stored names of the first glyphs, as stored (neither made unique nor
// filled in): at most `num_glyphs` of them, fewer when the table names fewer.
// None when the table stores no names (format 3 and others) or cannot be
// read (a name index or string past the end of the table). The list has
// room for `room` more names, which a caller may append without moving it.
std::optional<std::vector<std::string>> parse_post_names(ByteView post, std::uint16_t num_glyphs,
                                                         std::size_t room = 0);

// The table for a glyph set that grew from `source_glyph_count` glyphs to
// `glyph_order`: format 3 stays as it is; formats 1 and 2 become format 2
// with the stored names of the old glyphs kept and the new names added (a
// standard Macintosh name by its index). Any other format, or names that
// cannot be read, gives format 2 with every name of `glyph_order`. Throws
// Error for a name longer than 255 bytes.
Bytes extend_post(ByteView post, std::uint16_t source_glyph_count,
                  const std::vector<std::string>& glyph_order);

} // namespace sfnt::detail
