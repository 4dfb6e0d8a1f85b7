#pragma once

// hhea and vhea: the metrics headers. Both share one layout; the vertical
// names of the fields are given in brackets.

#include <cstdint>

#include "bytes.h"

namespace sfnt::detail {

inline constexpr std::size_t METRICS_HEADER_LENGTH = 36;

// The extremes over the glyphs with an outline.
struct MetricsExtremes {
  std::uint16_t advance_max = 0;         // advanceWidthMax [advanceHeightMax]
  std::int16_t min_leading_bearing = 0;  // minLeftSideBearing [minTopSideBearing]
  std::int16_t min_trailing_bearing = 0; // minRightSideBearing [minBottomSideBearing]
  std::int16_t max_extent = 0;           // xMaxExtent [yMaxExtent]
};

struct MetricsHeader {
  std::int16_t ascender = 0; // ascender [vertTypoAscender]
  MetricsExtremes extremes;
  std::uint16_t number_of_long_metrics = 0; // numberOfHMetrics [numOfLongVerMetrics]
};

// `what` names the table in messages ("hhea tablosu"). Throws Error for a
// table shorter than 36 bytes.
MetricsHeader parse_metrics_header(ByteView table, const std::string& what);

// The stored header with the extremes and the long-metric count replaced.
Bytes write_metrics_header(ByteView table, const MetricsExtremes& extremes,
                           std::uint16_t number_of_long_metrics);

} // namespace sfnt::detail
