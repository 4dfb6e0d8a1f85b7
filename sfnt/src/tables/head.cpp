/*
 * Reads the few header fields the library works with and writes changed values back into a copy of
 * the table.
 */
#include "tables/head.h"

namespace sfnt::detail {

HeadTable parse_head(ByteView table) {
  if (table.size() < HEAD_LENGTH)
    throw Error("head tablosu bozuk: veri beklenenden kısa");
  HeadTable head;
  head.units_per_em = load(table, head::UNITS_PER_EM);
  head.bounds = {load(table, head::X_MIN), load(table, head::Y_MIN), load(table, head::X_MAX),
                 load(table, head::Y_MAX)};
  head.index_to_loc_format = load(table, head::INDEX_TO_LOC_FORMAT);
  // Advances are scaled by dividing by this value, so zero is refused here.
  if (head.units_per_em == 0)
    throw Error("head tablosu bozuk: unitsPerEm 0");
  return head;
}

// Patches fixed positions up to byte 51, so `table` must have the length parse_head() demands. The
// checksum adjustment is copied as it stands.
Bytes write_head(ByteView table, const Bounds16& bounds, std::int16_t index_to_loc_format) {
  Writer w;
  w.bytes(table);
  w.patch(head::X_MIN, bounds.x_min);
  w.patch(head::Y_MIN, bounds.y_min);
  w.patch(head::X_MAX, bounds.x_max);
  w.patch(head::Y_MAX, bounds.y_max);
  w.patch(head::INDEX_TO_LOC_FORMAT, index_to_loc_format);
  return w.take();
}

} // namespace sfnt::detail
