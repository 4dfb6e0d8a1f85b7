// hhea caretSlopeRise and caretSlopeRun, for callers that follow a font's
// slant where its post table gives no italic angle.

#include "bytes.h"
#include "sfnt/font.h"
#include "sfnt/layout.h"

namespace sfnt {

namespace {

constexpr std::size_t CARET_SLOPE_RISE = 18; // after the version and seven 16-bit metrics

} // namespace

std::optional<CaretSlope> caret_slope(const Font& font) {
  if (!font.has_table("hhea"))
    return std::nullopt;
  detail::Reader r(font.stored_table_bytes("hhea"), "hhea tablosu");
  if (!r.skip(CARET_SLOPE_RISE))
    return std::nullopt;
  const auto rise = r.i16();
  const auto run = r.i16();
  if (!rise || !run)
    return std::nullopt;
  return CaretSlope{*rise, *run};
}

} // namespace sfnt
