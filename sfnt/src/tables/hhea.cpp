#include "tables/hhea.h"

namespace sfnt::detail {

MetricsHeader parse_metrics_header(ByteView table, const std::string& what) {
  if (table.size() < METRICS_HEADER_LENGTH)
    throw Error(what + " bozuk: veri beklenenden kısa");
  MetricsHeader header;
  header.ascender = static_cast<std::int16_t>(load_u16(table, 4));
  header.extremes.advance_max = load_u16(table, 10);
  header.extremes.min_leading_bearing = static_cast<std::int16_t>(load_u16(table, 12));
  header.extremes.min_trailing_bearing = static_cast<std::int16_t>(load_u16(table, 14));
  header.extremes.max_extent = static_cast<std::int16_t>(load_u16(table, 16));
  header.number_of_long_metrics = load_u16(table, 34);
  return header;
}

Bytes write_metrics_header(ByteView table, const MetricsExtremes& extremes,
                           std::uint16_t number_of_long_metrics) {
  Writer w;
  w.bytes(table);
  w.patch_u16(10, extremes.advance_max);
  w.patch_u16(12, static_cast<std::uint16_t>(extremes.min_leading_bearing));
  w.patch_u16(14, static_cast<std::uint16_t>(extremes.min_trailing_bearing));
  w.patch_u16(16, static_cast<std::uint16_t>(extremes.max_extent));
  w.patch_u16(34, number_of_long_metrics);
  return w.take();
}

} // namespace sfnt::detail
