#pragma once

// HVAR and VVAR: variations of the glyph metrics, reached from each glyph
// through delta-set index maps (or, for advances without a map, by glyph
// ID).

#include <cstdint>
#include <optional>
#include <vector>

#include "bytes.h"

namespace sfnt::detail {

// The table with every map extended to the added glyphs: each takes the
// entries of its source glyph (none: those the glyph ID would reach before).
// An advance reached by glyph ID gains a map that keeps every stored glyph's
// entry. The stored maps and variation data keep their bytes; new maps are
// appended and the header repointed. None when the table cannot be read.
std::optional<Bytes>
extend_metrics_variations(ByteView table, bool vertical, std::uint16_t source_glyph_count,
                          const std::vector<std::optional<std::uint16_t>>& sources);

} // namespace sfnt::detail
