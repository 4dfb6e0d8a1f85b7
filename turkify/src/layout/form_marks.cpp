#include "layout/form_marks.h"

#include <algorithm>
#include <exception>

#include "../dotless_i.h"
#include "../font_placement.h"
#include "../geometry.h"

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

// The gap of one letter's mark over its base in the form; none where the
// form lacks either, or either cannot be drawn.
std::optional<double> letter_gap(const sfnt::Font& font, const std::string& letter_form,
                                 const std::string& base_form) {
  try {
    const auto base = _bounds_of_glyph(font, base_form);
    if (!base)
      return std::nullopt;
    return mark_gap_over(_record_outline(font, letter_form), base->y_max);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::uint32_t> collect_code_points() {
  std::vector<std::uint32_t> cps;
  for (const AccentedLetter& letter : ACCENTED_LETTERS) {
    cps.push_back(letter.cp);
    cps.push_back(letter.base_cp);
  }
  std::sort(cps.begin(), cps.end());
  cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
  return cps;
}

} // namespace

std::span<const std::uint32_t> form_mark_code_points() {
  static const std::vector<std::uint32_t> cps = collect_code_points();
  return cps;
}

std::optional<double> mark_gap_over(const std::vector<sfnt::PenStep>& letter, double base_top) {
  std::optional<double> gap;
  for (const auto& contour : split_contours(letter)) {
    const auto bottom = lowest_y(contour);
    if (bottom && *bottom > base_top)
      gap = gap ? std::min(*gap, *bottom - base_top) : *bottom - base_top;
  }
  return gap;
}

std::optional<double> witnessed_gap(const std::vector<FormGap>& gaps, std::string_view mark_kind) {
  std::vector<double> same, all;
  for (const FormGap& g : gaps) {
    all.push_back(g.gap);
    if (g.mark_kind == mark_kind)
      same.push_back(g.gap);
  }
  if (same.size() >= WITNESSES_NEEDED)
    return median_of(std::move(same));
  if (all.size() >= WITNESSES_NEEDED)
    return median_of(std::move(all));
  return std::nullopt;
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
    if (const auto gap = letter_gap(font, *letter_form, *base_form))
      gaps.push_back({letter.mark_kind, *gap});
  }
  return gaps;
}

} // namespace turkify
