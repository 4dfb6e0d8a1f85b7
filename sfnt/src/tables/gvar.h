#pragma once

// gvar: glyph variations of a variable font, one entry per glyph.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "bytes.h"
#include "sfnt/glyph.h"
#include "sfnt/variation.h"

namespace sfnt::detail {

// A region in F2Dot14 units, one (start, peak, end) per axis: compared
// exactly, as stored.
using StoredRegion = std::vector<std::array<std::int16_t, 3>>;

StoredRegion store_region(const VariationRegion& region);
VariationRegion region_of(const StoredRegion& region);

// One tuple variation of a glyph: a delta for every point, the four metrics
// points last. Points the tuple leaves out are inferred (interpolated within
// their contour in a simple glyph, still in a composite).
struct GlyphTuple {
  StoredRegion region;
  std::vector<std::pair<double, double>> deltas;
};

// A tuple to write: integer deltas for every point, metrics points last.
struct GlyphTupleOut {
  StoredRegion region;
  std::vector<std::pair<std::int32_t, std::int32_t>> deltas;
};

class GvarTable {
public:
  // Throws Error when the table does not describe `glyph_count` glyphs or
  // its offsets or shared tuples lie outside it.
  GvarTable(ByteView gvar, std::uint16_t glyph_count);

  std::uint16_t axis_count() const { return m_axis_count; }
  const std::vector<StoredRegion>& shared_peaks() const { return m_shared; }
  // The regions of the glyph's tuples, in stored order.
  std::vector<StoredRegion> regions(std::uint16_t id) const;
  // The glyph's tuples with every point's delta. Throws Error for damaged
  // data.
  std::vector<GlyphTuple> tuples(std::uint16_t id, const Glyph& glyph) const;

  ByteView glyph_data(std::uint16_t id) const;
  // Offsets of each glyph's data (one more than there are glyphs) into the
  // stored data.
  const std::vector<std::uint32_t>& offsets() const { return m_offsets; }
  ByteView stored_data() const { return m_table.subspan(m_data_offset, m_offsets.back()); }

private:
  ByteView m_table;
  std::uint16_t m_axis_count = 0;
  std::vector<StoredRegion> m_shared;
  std::vector<std::uint32_t> m_offsets;
  std::uint32_t m_data_offset = 0;
};

// The deltas the glyph's variations give at a location, one per point, the
// metrics points last; none when no tuple applies there.
std::optional<std::vector<std::pair<double, double>>>
deltas_at(const std::vector<GlyphTuple>& tuples, const std::vector<double>& location);

// A glyph's variation data for `tuples`, every point listed; peaks found
// among `shared` are referred to by index. Empty for no tuples.
Bytes encode_glyph_variations(const std::vector<GlyphTupleOut>& tuples,
                              const std::vector<StoredRegion>& shared, std::uint16_t axis_count);

// gvar with variation data for the added glyphs after the stored ones
// (empty data for a glyph without variations). Throws Error when the stored
// table does not describe `source_glyph_count` glyphs or its data lies
// outside it.
Bytes extend_gvar(ByteView gvar, std::uint16_t source_glyph_count, const std::vector<Bytes>& added);

} // namespace sfnt::detail
