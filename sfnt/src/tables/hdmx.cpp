/*
 * Rebuilds two per-glyph device tables with entries for glyphs appended after the font's own. Each
 * function checks the stored table against the source glyph count, copies its entries and adds one
 * per new glyph, taken from a model glyph or computed.
 */
#include "tables/hdmx.h"

#include <algorithm>

namespace sfnt::detail {

namespace {

// Rounds to the nearest pixel and caps at 255: advance 1000 at 12 ppem with 2048 units gives 5.86,
// so 6. `units_per_em` must not be zero.
std::uint8_t linear_width(std::uint16_t advance, std::uint8_t ppem, std::uint16_t units_per_em) {
  const std::uint32_t width = (std::uint32_t{advance} * ppem + units_per_em / 2) / units_per_em;
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(width, UINT8_MAX));
}

} // namespace

std::optional<Bytes> extend_hdmx(ByteView hdmx, std::uint16_t source_glyph_count,
                                 const std::vector<AddedGlyph>& added, std::uint16_t units_per_em) {
  if (hdmx.size() < 8 || load_u16(hdmx, 0) != 0)
    return std::nullopt;
  const std::uint16_t records = load_u16(hdmx, 2);
  const std::uint32_t record_size = load_u32(hdmx, 4);
  if (record_size < std::uint32_t{source_glyph_count} + 2)
    return std::nullopt;
  // Multiplied in 64 bits, since a large record size times the count could wrap in 32 and pass the
  // check.
  if (std::uint64_t{record_size} * records > hdmx.size() - 8)
    return std::nullopt;

  const std::size_t glyphs = std::size_t{source_glyph_count} + added.size();
  // Two bytes precede the widths and records are padded to four: 10 glyphs need 12 bytes, 11 need
  // 16.
  const std::size_t new_size = (glyphs + 2 + 3) & ~std::size_t{3};
  Writer w;
  w.data().reserve(8 + new_size * records);
  w.u16(0);
  w.u16(records);
  w.u32(static_cast<std::uint32_t>(new_size));
  for (std::size_t r = 0; r < records; ++r) {
    const ByteView record = hdmx.subspan(8 + r * record_size, record_size);
    const std::uint8_t ppem = record[0];
    std::uint8_t max_width = record[1];
    const ByteView widths = record.subspan(2, source_glyph_count);
    const std::size_t start = w.size();
    w.u8(ppem);
    w.u8(max_width);
    w.bytes(widths);
    for (const AddedGlyph& g : added) {
      const std::uint8_t width =
          g.model ? widths[*g.model] : linear_width(g.advance, ppem, units_per_em);
      max_width = std::max(max_width, width);
      w.u8(width);
    }
    // The maximum is known only after the added widths, so its byte is patched in place.
    w.data()[start + 1] = max_width;
    w.pad_to(4);
  }
  return w.take();
}

std::optional<Bytes> extend_ltsh(ByteView ltsh, std::uint16_t source_glyph_count,
                                 const std::vector<AddedGlyph>& added) {
  if (ltsh.size() < 4 + std::size_t{source_glyph_count} || load_u16(ltsh, 2) != source_glyph_count)
    return std::nullopt;
  Writer w;
  w.u16(load_u16(ltsh, 0));
  w.u16(static_cast<std::uint16_t>(source_glyph_count + added.size()));
  const ByteView pels = ltsh.subspan(4, source_glyph_count);
  w.bytes(pels);
  // A threshold of 1 marks the advance as linear from the smallest size, in line with
  // linear_width().
  for (const AddedGlyph& g : added)
    w.u8(g.model ? pels[*g.model] : std::uint8_t{1});
  return w.take();
}

} // namespace sfnt::detail
