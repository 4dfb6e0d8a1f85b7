/*
 * Rebuilds the index maps of a glyph-metrics variation table so that added glyphs vary like their
 * sources. For each header offset, read_map unpacks the stored map into outer/inner pairs, the
 * list is stretched over old and added glyphs, and write_map packs it again behind the copied
 * table. Offsets are read from the input while the header is patched in the output copy, so the
 * stored bytes stay in place and earlier maps cannot disturb later ones.
 */
#include "tables/hvar.h"

#include <algorithm>
#include <bit>

namespace sfnt::detail {

namespace {

constexpr std::size_t MAPS_AT = 8;
constexpr std::uint8_t INNER_BIT_COUNT_MASK = 0x0F;
constexpr std::uint8_t ENTRY_SIZE_MASK = 0x30;

struct Entry {
  std::uint32_t outer = 0;
  std::uint32_t inner = 0;
};

// A delta-set index map's entries; none when it is damaged.
std::optional<std::vector<Entry>> read_map(ByteView table, std::size_t offset) {
  Reader r(table);
  if (!r.seek(offset))
    return std::nullopt;
  const auto format = r.u8();
  const auto entry_format = r.u8();
  if (!format || !entry_format || *format > 1)
    return std::nullopt;
  // Format 0 stores a 16-bit count, format 1 a 32-bit one.
  std::optional<std::uint32_t> count;
  if (*format == 0) {
    if (const auto c = r.u16())
      count = *c;
  } else {
    count = r.u32();
  }
  if (!count)
    return std::nullopt;
  // Both widths are stored minus one. With an entry format of 0x17 an entry has 2 bytes and 8
  // inner bits, so 0x0305 splits into outer 3 and inner 5.
  const std::size_t size = ((*entry_format & ENTRY_SIZE_MASK) >> 4) + 1u;
  const unsigned inner_bits = (*entry_format & INNER_BIT_COUNT_MASK) + 1u;
  // Fetching the bytes first proves that the count fits the table before a vector of that size is
  // allocated.
  const auto bytes = r.bytes(std::size_t{*count} * size);
  if (!bytes)
    return std::nullopt;
  std::vector<Entry> entries(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    std::uint32_t v = 0;
    for (std::size_t b = 0; b < size; ++b)
      v = (v << 8) | (*bytes)[i * size + b];
    entries[i] = {v >> inner_bits, v & ((1u << inner_bits) - 1)};
  }
  return entries;
}

Bytes write_map(const std::vector<Entry>& entries) {
  std::uint32_t max_outer = 0, max_inner = 0;
  for (const Entry& e : entries) {
    max_outer = std::max(max_outer, e.outer);
    max_inner = std::max(max_inner, e.inner);
  }
  // At least one inner bit, because the format stores the width minus one. Maxima of outer 1 and
  // inner 300 need 1 + 9 bits, hence 2 bytes and entry format 0x18.
  const unsigned inner_bits = std::max(1u, static_cast<unsigned>(std::bit_width(max_inner)));
  const unsigned total_bits = inner_bits + static_cast<unsigned>(std::bit_width(max_outer));
  const unsigned size = std::max(1u, (total_bits + 7) / 8);
  Writer w;
  const bool wide = entries.size() > UINT16_MAX;
  w.u8(wide ? 1 : 0);
  w.u8(static_cast<std::uint8_t>(((size - 1) << 4) | (inner_bits - 1)));
  if (wide)
    w.u32(static_cast<std::uint32_t>(entries.size()));
  else
    w.u16(static_cast<std::uint16_t>(entries.size()));
  for (const Entry& e : entries) {
    const std::uint32_t v = (e.outer << inner_bits) | e.inner;
    for (unsigned b = size; b-- > 0;)
      w.u8(static_cast<std::uint8_t>(v >> (8 * b)));
  }
  return w.take();
}

} // namespace

std::optional<Bytes>
extend_metrics_variations(ByteView table, bool vertical, std::uint16_t source_glyph_count,
                          const std::vector<std::optional<std::uint16_t>>& sources) {
  const std::size_t map_count = vertical ? 4 : 3;
  if (table.size() < MAPS_AT + 4 * map_count || load_u16(table, 0) != 1)
    return std::nullopt;
  Writer w;
  w.bytes(table);
  bool changed = false;
  for (std::size_t m = 0; m < map_count; ++m) {
    const std::size_t field = MAPS_AT + 4 * m;
    const std::uint32_t offset = load_u32(table, field);
    std::vector<Entry> entries;
    if (offset != 0) {
      auto read = read_map(table, offset);
      if (!read)
        return std::nullopt;
      entries = std::move(*read);
      // An empty map has no last entry for entry_of to fall back on, so its offset stays as
      // stored.
      if (entries.empty())
        continue;
    } else if (m == 0) {
      // Advances reached by glyph ID: outer 0, inner the ID.
      entries.resize(source_glyph_count);
      for (std::uint32_t id = 0; id < source_glyph_count; ++id)
        entries[id] = {0, id};
    } else {
      continue;
    }
    // A glyph past the map's end takes its last entry.
    const auto entry_of = [&](std::size_t id) { return entries[std::min(id, entries.size() - 1)]; };
    std::vector<Entry> extended;
    extended.reserve(std::size_t{source_glyph_count} + sources.size());
    for (std::size_t id = 0; id < source_glyph_count; ++id)
      extended.push_back(entry_of(id));
    // An added glyph without a source looks up its own new ID: with 10 old glyphs and a 12-entry
    // map, k = 1 takes entry 11.
    for (std::size_t k = 0; k < sources.size(); ++k)
      extended.push_back(entry_of(sources[k] ? *sources[k] : source_glyph_count + k));
    // Pad before taking the size, since that size becomes the new map's offset.
    w.pad_to(4);
    w.patch_u32(field, static_cast<std::uint32_t>(w.size()));
    w.bytes(write_map(extended));
    changed = true;
  }
  if (!changed)
    return Bytes(table.begin(), table.end());
  return w.take();
}

} // namespace sfnt::detail
