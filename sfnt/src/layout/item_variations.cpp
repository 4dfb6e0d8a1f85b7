/*
 * Finds the variation store a GDEF table points to and computes from it how far an item moves at a
 * given location. The constructor reads the regions and the offsets of the data blocks once; delta
 * then reads one row of a block from m_store on each call and adds up its deltas, each weighted by
 * region_scalar.
 */
#include "layout/item_variations.h"

namespace sfnt::detail::layout {

namespace {

constexpr std::uint16_t LONG_WORDS = 0x8000;
constexpr std::uint16_t WORD_COUNT_MASK = 0x7FFF;

[[noreturn]] void damaged() {
  throw Error("GDEF tablosu bozuk: değişim deposu");
}

} // namespace

ItemVariations::ItemVariations(ByteView gdef) {
  // The store offset fills bytes 14 to 17, so a shorter table has none. Leaving here keeps m_data
  // empty, and delta then gives 0 for every index.
  if (gdef.size() < 18 || load_u16(gdef, 0) != 1 || load_u16(gdef, 2) < 3)
    return;
  const std::uint32_t store_offset = load_u32(gdef, 14);
  if (store_offset == 0)
    return;
  if (store_offset >= gdef.size())
    damaged();
  m_store = gdef.subspan(store_offset);
  Reader r(m_store, "GDEF tablosu");
  if (r.need_u16() != 1)
    damaged();
  const std::uint32_t regions_at = r.need_u32();
  const std::uint16_t data_count = r.need_u16();
  for (std::uint16_t i = 0; i < data_count; ++i)
    m_data.push_back(r.need_u32());
  Reader list(m_store, "GDEF tablosu");
  if (!list.seek(regions_at))
    damaged();
  const std::uint16_t axes = list.need_u16();
  const std::uint16_t count = list.need_u16();
  for (std::uint16_t i = 0; i < count; ++i) {
    VariationRegion region(axes);
    for (AxisRegion& a : region) {
      // The coordinates are fixed-point with 14 fraction bits: 0x4000 reads as 1.0 and 0xE000 as
      // -0.5.
      a.start = list.need_i16() / 16384.0;
      a.peak = list.need_i16() / 16384.0;
      a.end = list.need_i16() / 16384.0;
    }
    m_regions.push_back(std::move(region));
  }
}

double ItemVariations::delta(std::uint16_t outer, std::uint16_t inner,
                             const std::vector<double>& location) const {
  if (outer >= m_data.size())
    return 0;
  Reader r(m_store, "GDEF tablosu");
  if (!r.seek(m_data[outer]))
    damaged();
  const std::uint16_t items = r.need_u16();
  const std::uint16_t word_field = r.need_u16();
  const std::uint16_t region_count = r.need_u16();
  std::vector<std::uint16_t> region_indexes(region_count);
  for (auto& index : region_indexes)
    index = r.need_u16();
  if (inner >= items)
    return 0;
  const bool long_words = word_field & LONG_WORDS;
  const std::size_t words = word_field & WORD_COUNT_MASK;
  if (words > region_count)
    damaged();
  const std::size_t wide = long_words ? 4 : 2;
  const std::size_t narrow = long_words ? 2 : 1;
  // Wide deltas come first in a row, narrow ones after. With 5 regions, 2 words and no long words,
  // a row takes 2 * 2 + 3 * 1 = 7 bytes, so item 3 starts 21 bytes in.
  const std::size_t row = words * wide + (region_count - words) * narrow;
  if (!r.skip(row * inner))
    damaged();
  double sum = 0;
  for (std::size_t k = 0; k < region_count; ++k) {
    double d = 0;
    if (k < words)
      d = long_words ? double(r.need_i32()) : double(r.need_i16());
    else
      d = long_words ? double(r.need_i16()) : double(static_cast<std::int8_t>(r.need_u8()));
    if (region_indexes[k] >= m_regions.size())
      damaged();
    if (d != 0)
      sum += d * region_scalar(m_regions[region_indexes[k]], location);
  }
  return sum;
}

} // namespace sfnt::detail::layout
