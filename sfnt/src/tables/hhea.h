#pragma once

// hhea and vhea: the metrics headers. Both share one layout; the vertical
// names of the fields are given in brackets.

#include <cstdint>

#include "bytes.h"

namespace sfnt::detail {

inline constexpr std::size_t METRICS_HEADER_LENGTH = 36;

// The fields the font library reads or writes, where the header holds them.
namespace metrics_header {
inline constexpr Field<std::int16_t> ASCENDER{4};
inline constexpr Field<std::uint16_t> ADVANCE_MAX{10};
inline constexpr Field<std::int16_t> MIN_LEADING_BEARING{12};
inline constexpr Field<std::int16_t> MIN_TRAILING_BEARING{14};
inline constexpr Field<std::int16_t> MAX_EXTENT{16};
inline constexpr Field<std::uint16_t> NUMBER_OF_LONG_METRICS{34};
static_assert(NUMBER_OF_LONG_METRICS.end() <= METRICS_HEADER_LENGTH);
} // namespace metrics_header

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
