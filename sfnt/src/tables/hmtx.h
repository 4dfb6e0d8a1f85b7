#pragma once

// hmtx and vmtx: per-glyph advance and side bearing. The first
// `number_of_long_metrics` glyphs store both; the rest share the last advance
// and store only their side bearing.

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"

namespace sfnt::detail {

struct LongMetric {
  std::uint16_t advance = 0;
  std::int16_t side_bearing = 0;
  bool operator==(const LongMetric&) const = default;
};

// A checked view over a stored metrics table; valid while its bytes are.
class MetricsView {
public:
  MetricsView() = default;
  // Throws Error when the table is too short for `num_glyphs` glyphs, or
  // when there are glyphs but no long metric. A count above `num_glyphs` is
  // read as `num_glyphs`.
  MetricsView(ByteView table, std::uint16_t number_of_long_metrics, std::uint16_t num_glyphs,
              const std::string& what);

  std::uint16_t num_glyphs() const { return m_num_glyphs; }
  LongMetric at(std::uint16_t glyph_id) const; // glyph_id < num_glyphs()

private:
  ByteView m_table;
  std::uint16_t m_long = 0;
  std::uint16_t m_num_glyphs = 0;
};

// Encodes metrics, storing as few long metrics as the trailing advances
// allow; `number_of_long_metrics` receives their count.
Bytes write_long_metrics(const std::vector<LongMetric>& metrics,
                         std::uint16_t& number_of_long_metrics);

} // namespace sfnt::detail
