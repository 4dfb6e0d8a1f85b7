#pragma once

// gvar: glyph variations of a variable font, one entry per glyph.

#include <cstdint>

#include "bytes.h"

namespace sfnt::detail {

// gvar with `added` empty entries (no variation data) after the stored
// glyphs. Throws Error when the stored table does not describe
// `source_glyph_count` glyphs or its data lies outside it.
Bytes extend_gvar(ByteView gvar, std::uint16_t source_glyph_count, std::size_t added);

} // namespace sfnt::detail
