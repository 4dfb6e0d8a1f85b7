#include "tables/gvar.h"

#include <algorithm>
#include <vector>

namespace sfnt::detail {

namespace {

constexpr std::size_t GVAR_HEADER_LENGTH = 20;
constexpr std::uint16_t LONG_OFFSETS = 0x0001;

[[noreturn]] void damaged(const std::string& why) {
  throw Error("gvar tablosu bozuk: " + why);
}

} // namespace

Bytes extend_gvar(ByteView gvar, std::uint16_t source_glyph_count, std::size_t added) {
  if (gvar.size() < GVAR_HEADER_LENGTH)
    damaged("veri beklenenden kısa");
  const std::uint16_t axis_count = load_u16(gvar, 4);
  const std::uint16_t shared_count = load_u16(gvar, 6);
  const std::uint32_t shared_offset = load_u32(gvar, 8);
  const std::uint16_t glyph_count = load_u16(gvar, 12);
  const std::uint16_t flags = load_u16(gvar, 14);
  const std::uint32_t data_offset = load_u32(gvar, 16);
  if (glyph_count != source_glyph_count)
    damaged("glif sayısı maxp ile uyuşmuyor");

  const bool is_long = flags & LONG_OFFSETS;
  const std::size_t entry = is_long ? 4 : 2;
  Reader r(gvar, "gvar tablosu");
  const auto offsets_bytes = r.sub(GVAR_HEADER_LENGTH, (std::size_t{glyph_count} + 1) * entry);
  if (!offsets_bytes)
    damaged("glif konumları tablonun dışına taşıyor");
  std::vector<std::uint32_t> offsets(std::size_t{glyph_count} + 1);
  for (std::size_t i = 0; i < offsets.size(); ++i)
    offsets[i] = is_long ? load_u32(*offsets_bytes, 4 * i) : load_u16(*offsets_bytes, 2 * i) * 2u;
  const auto shared = r.sub(shared_offset, std::size_t{shared_count} * axis_count * 2);
  const auto data = r.sub(data_offset, offsets.back());
  if (!shared || !data)
    damaged("veri tablonun dışına taşıyor");

  const std::size_t total = offsets.size() + added;
  const std::size_t new_shared_offset = GVAR_HEADER_LENGTH + total * entry;
  const std::size_t new_data_offset = (new_shared_offset + shared->size() + 3) & ~std::size_t{3};
  Writer w;
  w.data().reserve(new_data_offset + data->size());
  w.bytes(gvar.first(8));
  w.u32(static_cast<std::uint32_t>(new_shared_offset));
  w.u16(static_cast<std::uint16_t>(glyph_count + added));
  w.u16(flags);
  w.u32(static_cast<std::uint32_t>(new_data_offset));
  for (std::size_t i = 0; i < total; ++i) {
    const std::uint32_t o = offsets[std::min(i, offsets.size() - 1)];
    if (is_long)
      w.u32(o);
    else
      w.u16(static_cast<std::uint16_t>(o / 2));
  }
  w.bytes(*shared);
  w.pad_to(4);
  w.bytes(*data);
  return w.take();
}

} // namespace sfnt::detail
