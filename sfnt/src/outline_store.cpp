/*
 * Picks the store for a font's outline tables and prepares the glyph boxes other tables are built
 * on. glyf is tried before CFF, and a font with neither gets a null store.
 */
#include "outline_store.h"

#include <algorithm>
#include <cmath>

namespace sfnt::detail {

// The box of what a pen measured, each side rounded outwards.
GlyphSummary summary_of(const BoundsPen& pen) {
  const auto b = pen.bounds();
  if (!b)
    return {};
  const auto clamp = [](double v) {
    // Clamped before the cast, since a double outside the 16-bit range has no defined conversion:
    // 40000 becomes 32767. Rounding outwards turns -3.2 into -4 as a minimum and 10.1 into 11 as a
    // maximum.
    return static_cast<std::int16_t>(std::clamp(v, double{INT16_MIN}, double{INT16_MAX}));
  };
  return {true,
          {clamp(std::floor((*b)[0])), clamp(std::floor((*b)[1])), clamp(std::ceil((*b)[2])),
           clamp(std::ceil((*b)[3]))}};
}

std::vector<GlyphSummary> stored_summaries(const OutlineStore& store, std::size_t count,
                                           std::uint16_t num_glyphs,
                                           const std::vector<std::uint16_t>& replaced) {
  std::vector<GlyphSummary> summary(count);
  // Indexing is unchecked, so count must be at least num_glyphs and above every replaced ID.
  for (std::uint16_t id = 0; id < num_glyphs; ++id)
    summary[id] = store.stored_summary(id);
  for (std::uint16_t id : replaced)
    summary[id] = {};
  return summary;
}

std::unique_ptr<OutlineStore> open_outline_store(const TableFinder& table, std::uint16_t num_glyphs,
                                                 std::int16_t index_to_loc_format) {
  if (const auto glyf = table("glyf")) {
    const auto loca = table("loca");
    if (!loca)
      throw Error("Font dosyası bozuk: loca tablosu yok");
    return make_glyf_store(*glyf, *loca, num_glyphs, index_to_loc_format);
  }
  if (const auto cff = table("CFF "))
    return make_cff_store(*cff, num_glyphs);
  return nullptr;
}

} // namespace sfnt::detail
