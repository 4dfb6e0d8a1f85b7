/*
 * Reads advances and side bearings from the compact metrics layout, and encodes a full list back
 * into it.
 */
#include "tables/hmtx.h"

#include <algorithm>

namespace sfnt::detail {

MetricsView::MetricsView(ByteView table, std::uint16_t number_of_long_metrics,
                         std::uint16_t num_glyphs, const std::string& what)
    : m_table(table), m_long(std::min(number_of_long_metrics, num_glyphs)),
      m_num_glyphs(num_glyphs) {
  if (m_long == 0 && num_glyphs > 0)
    throw Error(what + " bozuk: uzun ölçü sayısı 0");
  // Ten glyphs with three long metrics need 12 + 14 = 26 bytes. This check lets at() read without
  // one.
  const std::size_t needed = std::size_t{4} * m_long + std::size_t{2} * (num_glyphs - m_long);
  if (table.size() < needed)
    throw Error(what + " bozuk: veri beklenenden kısa");
}

LongMetric MetricsView::at(std::uint16_t glyph_id) const {
  if (glyph_id < m_long) {
    return {load_u16(m_table, std::size_t{4} * glyph_id),
            static_cast<std::int16_t>(load_u16(m_table, std::size_t{4} * glyph_id + 2))};
  }
  // Continuing that example, glyph 5 has its bearing at 12 + 4 = 16 and takes its advance from the
  // last long metric, at byte 8.
  const std::size_t at = std::size_t{4} * m_long + std::size_t{2} * (glyph_id - m_long);
  return {load_u16(m_table, std::size_t{4} * (m_long - 1)),
          static_cast<std::int16_t>(load_u16(m_table, at))};
}

Bytes write_long_metrics(const std::vector<LongMetric>& metrics,
                         std::uint16_t& number_of_long_metrics) {
  std::size_t count = metrics.size();
  // Drops trailing entries that repeat the advance before them: 500, 600, 600, 600 leaves two. At
  // least one stays unless the list is empty.
  while (count > 1 && metrics[count - 1].advance == metrics[count - 2].advance)
    --count;
  number_of_long_metrics = static_cast<std::uint16_t>(count);
  // Stored straight into place: there is an entry per glyph.
  Bytes out(4 * count + 2 * (metrics.size() - count));
  std::size_t at = 0;
  auto put = [&](std::uint16_t v) {
    // High byte first, the byte order of font tables.
    out[at++] = static_cast<std::uint8_t>(v >> 8);
    out[at++] = static_cast<std::uint8_t>(v);
  };
  for (std::size_t i = 0; i < metrics.size(); ++i) {
    if (i < count)
      put(metrics[i].advance);
    put(static_cast<std::uint16_t>(metrics[i].side_bearing));
  }
  return out;
}

} // namespace sfnt::detail
