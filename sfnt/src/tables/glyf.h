#pragma once

// glyf and loca: glyph outlines and where each glyph's data lies.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bytes.h"
#include "sfnt/glyph.h"
#include "tables/head.h"

namespace sfnt::detail {

// The num_glyphs + 1 glyph offsets into glyf. Throws Error when loca is too
// short for the glyph count, when an offset decreases or when one lies past
// the end of glyf. Extra entries are ignored.
std::vector<std::uint32_t> parse_loca(ByteView loca, std::uint16_t num_glyphs,
                                      std::int16_t index_to_loc_format, std::size_t glyf_length);

// Short offsets (format 0) when every offset is even and fits in 17 bits.
bool loca_fits_short(const std::vector<std::uint32_t>& offsets);
Bytes write_loca(const std::vector<std::uint32_t>& offsets, bool short_format);

struct GlyphHeader {
  std::int16_t number_of_contours = 0;
  Bounds16 bounds;
};

// The header of one glyph's data; none for a glyph without data. Throws
// Error for data of 1 to 9 bytes.
std::optional<GlyphHeader> read_glyph_header(ByteView data, const std::string& name);

// Decodes one glyph. Component glyph IDs are turned into names through
// `glyph_order` (the font's own glyphs); an ID outside it is damage. Throws Error naming the glyph.
Glyph decode_glyph(ByteView data, std::span<const std::string> glyph_order,
                   const std::string& name);

// Throws Error for a glyph that cannot be stored: contour ends that do not
// match its points, coordinates outside 16 bits, a composite without
// components or with a transform of other than 1, 2 or 4 numbers.
void check_storable(const Glyph& glyph, const std::string& name);

// Encodes a glyph checked by check_storable with the given header box.
// Composite flags for argument size, further components, instructions and
// the transform are derived from the data; `glyph_id` gives the ID of a
// component's glyph (and throws when there is none). A glyph without
// contours or components gives no bytes. The result is padded to 4 bytes.
Bytes encode_glyph(const Glyph& glyph, const Bounds16& bounds,
                   const std::function<std::uint16_t(const std::string&)>& glyph_id);

} // namespace sfnt::detail
