/*
 * Reads and rewrites the metrics header, with the same code for the horizontal and the vertical
 * table because their fields lie at the same positions.
 */
#include "tables/hhea.h"

namespace sfnt::detail {

namespace field = metrics_header;

MetricsHeader parse_metrics_header(ByteView table, const std::string& what) {
  // One check covers every load below, as the last field read ends at byte 36.
  if (table.size() < METRICS_HEADER_LENGTH)
    throw Error(what + " bozuk: veri beklenenden kısa");
  MetricsHeader header;
  header.ascender = load(table, field::ASCENDER);
  header.extremes.advance_max = load(table, field::ADVANCE_MAX);
  header.extremes.min_leading_bearing = load(table, field::MIN_LEADING_BEARING);
  header.extremes.min_trailing_bearing = load(table, field::MIN_TRAILING_BEARING);
  header.extremes.max_extent = load(table, field::MAX_EXTENT);
  header.number_of_long_metrics = load(table, field::NUMBER_OF_LONG_METRICS);
  return header;
}

// Copies the header first and then overwrites five fields in place. The ascender and other bytes
// pass through, and `table` must be at least METRICS_HEADER_LENGTH long.
Bytes write_metrics_header(ByteView table, const MetricsExtremes& extremes,
                           std::uint16_t number_of_long_metrics) {
  Writer w;
  w.bytes(table);
  w.patch(field::ADVANCE_MAX, extremes.advance_max);
  w.patch(field::MIN_LEADING_BEARING, extremes.min_leading_bearing);
  w.patch(field::MIN_TRAILING_BEARING, extremes.min_trailing_bearing);
  w.patch(field::MAX_EXTENT, extremes.max_extent);
  w.patch(field::NUMBER_OF_LONG_METRICS, number_of_long_metrics);
  return w.take();
}

} // namespace sfnt::detail
