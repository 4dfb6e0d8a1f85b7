/*
 * Measures how far marks stand above their bases in a form of the font, and predicts the gap for a
 * mark from those measurements. form_gaps walks the accented letters and measures each through
 * letter_mark_gap, which draws the glyph and hands its contours to mark_gap_over. witnessed_gap
 * then reduces the collected gaps to one value by medians.
 */
#include "layout/form_marks.h"

#include <algorithm>
#include <exception>

#include "geometry.h"
#include "letters/dotless_i.h"
#include "letters/font_placement.h"

namespace turkify {
namespace {

std::optional<double> lowest_y(const std::vector<sfnt::PenStep>& contour) {
  std::optional<double> lowest;
  for (const sfnt::PenStep& step : contour)
    for (const sfnt::Point& p : step.points)
      lowest = lowest ? std::min(*lowest, p.y) : p.y;
  return lowest;
}

bool is_capital(std::uint32_t cp) {
  return cp >= 'A' && cp <= 'Z';
}

std::vector<std::uint32_t> collect_code_points() {
  std::vector<std::uint32_t> cps;
  for (const AccentedLetter& letter : ACCENTED_LETTERS) {
    cps.push_back(letter.cp);
    cps.push_back(letter.base_cp);
  }
  std::sort(cps.begin(), cps.end());
  // unique drops only neighbouring repeats, so the sort must come first; bases such as 'A' recur
  // many times.
  cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
  return cps;
}

} // namespace

std::span<const std::uint32_t> form_mark_code_points() {
  // Built on the first call and kept, so the returned span stays valid.
  static const std::vector<std::uint32_t> cps = collect_code_points();
  return cps;
}

std::optional<double> mark_gap_over(const std::vector<sfnt::PenStep>& letter, double base_top) {
  std::optional<double> gap;
  for (const auto& contour : split_contours(letter)) {
    const auto bottom = lowest_y(contour);
    // With a base top of 500 and contour bottoms at 0, 560 and 700, the gap is 60; a contour that
    // merely touches 500 is passed over.
    if (bottom && *bottom > base_top)
      gap = gap ? std::min(*gap, *bottom - base_top) : *bottom - base_top;
  }
  return gap;
}

std::optional<double> witnessed_gap(const std::vector<FormGap>& gaps, std::string_view mark_kind,
                                    std::optional<double> letter_gap) {
  std::vector<double> same, rises;
  for (const FormGap& g : gaps) {
    if (g.mark_kind == mark_kind)
      same.push_back(g.gap);
    // Rises are gathered from all kinds, the requested one included.
    if (g.rise)
      rises.push_back(*g.rise);
  }
  if (same.size() >= WITNESSES_NEEDED)
    return median_of(std::move(same));
  if (letter_gap && rises.size() >= WITNESSES_NEEDED)
    return *letter_gap + median_of(std::move(rises));
  return std::nullopt;
}

std::optional<double> letter_mark_gap(const sfnt::Font& font, const std::string& letter,
                                      const std::string& base) {
  try {
    const auto bounds = _bounds_of_glyph(font, base);
    if (!bounds)
      return std::nullopt;
    return mark_gap_over(_record_outline(font, letter), bounds->y_max);
  } catch (const std::exception&) {
    // A glyph that throws yields no gap, so form_gaps skips that letter and goes on.
    return std::nullopt;
  }
}

std::vector<FormGap> form_gaps(const sfnt::Font& font, const CodepointMap& cmap, const FormOf& form,
                               bool capital) {
  std::vector<FormGap> gaps;
  for (const AccentedLetter& letter : ACCENTED_LETTERS) {
    if (is_capital(letter.base_cp) != capital)
      continue;
    const auto glyph = cmap.find(letter.cp);
    const auto base = cmap.find(letter.base_cp);
    if (glyph == cmap.end() || base == cmap.end())
      continue;
    const auto letter_form = form(glyph->second);
    const auto base_form = form(base->second);
    if (!letter_form || !base_form)
      continue;
    const auto gap = letter_mark_gap(font, *letter_form, *base_form);
    if (!gap)
      continue;
    // A gap of 90 in the form against 60 in the plain letter records a rise of 30. Without the
    // plain measurement the gap still counts for its own kind.
    const auto own = letter_mark_gap(font, glyph->second, base->second);
    gaps.push_back({letter.mark_kind, *gap, own ? std::optional(*gap - *own) : std::nullopt});
  }
  return gaps;
}

} // namespace turkify
