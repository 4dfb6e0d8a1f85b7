#pragma once

// hdmx and LTSH: per-glyph device metrics that must grow with the glyph set.

#include <cstdint>
#include <optional>
#include <vector>

#include "bytes.h"

namespace sfnt::detail {

// A glyph added after the font's own: the font glyph whose entries it takes,
// if any, and its advance width for the entries computed without one.
struct AddedGlyph {
  std::optional<std::uint16_t> model; // a glyph ID below the source glyph count
  std::uint16_t advance = 0;
};

// hdmx with a width for each added glyph: the model's, else the advance
// scaled linearly to each size. None when the stored table cannot be read for
// `source_glyph_count` glyphs; the caller then drops it.
std::optional<Bytes> extend_hdmx(ByteView hdmx, std::uint16_t source_glyph_count,
                                 const std::vector<AddedGlyph>& added, std::uint16_t units_per_em);

// LTSH with an entry for each added glyph: the model's, else 1. None when
// the stored table does not hold `source_glyph_count` entries.
std::optional<Bytes> extend_ltsh(ByteView ltsh, std::uint16_t source_glyph_count,
                                 const std::vector<AddedGlyph>& added);

} // namespace sfnt::detail
