#include "letters/circumflex.h"

#include "analysis.h"
#include "layout/layout_forecast.h"
#include "letters/dotless_i.h"
#include "repertoire.h"

namespace turkify {
namespace {

constexpr std::uint32_t DOTLESS_I = 0x0131;

// A copy of the font with the ı the working set plans for it, when that ı
// is not in the font yet; none when it is, or no ı is planned.
std::optional<sfnt::Font> font_with_planned_dotless_i(const sfnt::Font& font,
                                                      const WorkingSet& working) {
  const auto planned = working.cmap.find(DOTLESS_I);
  if (planned == working.cmap.end() || _in_glyph_order(font, planned->second)) {
    return std::nullopt;
  }
  sfnt::Font copy = sfnt::Font::from_bytes(font.to_bytes());
  const auto made = _create_dotless_i(copy, working.source_cmap);
  if (!made || made->first != planned->second) {
    return std::nullopt;
  }
  return copy;
}

} // namespace

std::vector<CharStatus> circumflex_statuses(const sfnt::Font& font, WorkingSet& working,
                                            bool builds, const Options& options,
                                            std::size_t& glyph_room) {
  std::optional<sfnt::Font> with_dotless;
  try {
    with_dotless = font_with_planned_dotless_i(font, working);
  } catch (...) {
    with_dotless.reset(); // î is then decided on the font as it is
  }
  const sfnt::Font& measured = with_dotless ? *with_dotless : font;
  std::optional<LayoutForecast> forecast;
  if (builds && options.layout == Layout::designer) {
    forecast.emplace(measured);
    // î on the ı the conversion builds kerns as the i it was cut from.
    const auto dotless = working.cmap.find(DOTLESS_I);
    const auto i = working.cmap.find('i');
    if (with_dotless && dotless != working.cmap.end() && i != working.cmap.end())
      forecast->kern_as(dotless->second, i->second);
  }
  std::vector<CharStatus> statuses;
  for (const TurkishChar& letter : CIRCUMFLEX_CHARS) {
    statuses.push_back(letter_status(measured, working, builds, letter, options, glyph_room,
                                     forecast ? &*forecast : nullptr));
  }
  return statuses;
}

} // namespace turkify
