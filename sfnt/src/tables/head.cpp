#include "tables/head.h"

namespace sfnt::detail {

HeadTable parse_head(ByteView head) {
  if (head.size() < HEAD_LENGTH)
    throw Error("head tablosu bozuk: veri beklenenden kısa");
  HeadTable table;
  table.units_per_em = load_u16(head, 18);
  table.bounds = {
      static_cast<std::int16_t>(load_u16(head, 36)), static_cast<std::int16_t>(load_u16(head, 38)),
      static_cast<std::int16_t>(load_u16(head, 40)), static_cast<std::int16_t>(load_u16(head, 42))};
  table.index_to_loc_format = static_cast<std::int16_t>(load_u16(head, 50));
  if (table.units_per_em == 0)
    throw Error("head tablosu bozuk: unitsPerEm 0");
  return table;
}

Bytes write_head(ByteView head, const Bounds16& bounds, std::int16_t index_to_loc_format) {
  Writer w;
  w.bytes(head);
  w.patch_u16(36, static_cast<std::uint16_t>(bounds.x_min));
  w.patch_u16(38, static_cast<std::uint16_t>(bounds.y_min));
  w.patch_u16(40, static_cast<std::uint16_t>(bounds.x_max));
  w.patch_u16(42, static_cast<std::uint16_t>(bounds.y_max));
  w.patch_u16(50, static_cast<std::uint16_t>(index_to_loc_format));
  return w.take();
}

} // namespace sfnt::detail
