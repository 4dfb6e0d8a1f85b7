#include "layout/dotless_anchors.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "layout/dotless_before_marks.h"

namespace turkify {
namespace {

// Letters whose ink ends at the x-height (or its overshoot) with nothing
// above it: no dot, ascender or ear.
constexpr std::uint32_t X_HEIGHT_LETTERS[] = {'a', 'c', 'e', 'm', 'n', 'o', 'r',
                                              's', 'u', 'v', 'w', 'x', 'z'};

// Ink tops this close are one height: a flat top's rounding, not an overshoot.
constexpr double SAME_TOP_PER_EM = 0.005;

std::optional<double> ink_top(const sfnt::Font& font, const std::string& name) {
  try {
    const auto bounds = _bounds_of_glyph(font, name);
    if (!bounds)
      return std::nullopt;
    return bounds->y_max;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An x-height letter's ink top and how high above it the letter takes a
// mark.
struct LetterAnchor {
  double top = 0;
  double height = 0;
};

std::vector<LetterAnchor> letters_anchor_heights(const sfnt::Font& font, const CodepointMap& cmap,
                                                 std::span<const std::uint8_t> gpos,
                                                 std::uint16_t mark) {
  std::vector<LetterAnchor> letters;
  for (std::uint32_t cp : X_HEIGHT_LETTERS) {
    const auto named = cmap.find(cp);
    if (named == cmap.end())
      continue;
    const auto id = font.glyph_id(named->second);
    if (!id)
      continue;
    const auto anchors = sfnt::mark_to_base_anchors(gpos, *id, mark);
    const auto top = ink_top(font, named->second);
    if (anchors && top)
      letters.push_back({*top, anchors->base_y - *top});
  }
  return letters;
}

// The height over its ink top at which ı takes the mark: that of the
// letters whose ink ends where ı's does (flat at the x-height, as the stem
// of ı), when there are any; an overshooting curve's anchor sits lower over
// its ink. Else that of all.
double height_over_top(const std::vector<LetterAnchor>& letters, double dotless_top, double em) {
  std::vector<double> alike;
  std::vector<double> all;
  for (const LetterAnchor& letter : letters) {
    all.push_back(letter.height);
    if (std::abs(letter.top - dotless_top) <= em * SAME_TOP_PER_EM)
      alike.push_back(letter.height);
  }
  return median_of(alike.empty() ? all : alike);
}

} // namespace

std::vector<sfnt::BaseAnchor> dotless_base_anchors(const sfnt::Font& font, const CodepointMap& cmap,
                                                   const std::string& dotless,
                                                   const std::string& i) {
  if (!_has_table(font, "GPOS") || _variation_axis_count(font) > 0)
    return {};
  const auto dotless_top = ink_top(font, dotless);
  const auto i_id = font.glyph_id(i);
  if (!dotless_top || !i_id)
    return {};
  const std::span<const std::uint8_t> gpos = font.table_bytes("GPOS");
  std::vector<sfnt::BaseAnchor> anchors;
  for (const std::uint16_t mark : marks_above(font)) {
    const auto on_i = sfnt::mark_to_base_anchors(gpos, *i_id, mark);
    if (!on_i)
      continue;
    const std::vector<LetterAnchor> letters = letters_anchor_heights(font, cmap, gpos, mark);
    if (letters.empty())
      continue;
    const double height = height_over_top(letters, *dotless_top, _units_per_em(font));
    const double y = std::clamp(std::round(*dotless_top + height), -32768.0, 32767.0);
    anchors.push_back({mark, on_i->base_x, static_cast<std::int16_t>(y)});
  }
  return anchors;
}

} // namespace turkify
