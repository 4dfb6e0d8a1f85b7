/*
 * Finds the contours that recur in the same place across a font's letters, so that bounds and
 * outlines can be taken without them. Contours are compared by a key made of their rounded points;
 * the sampled letters vote on the keys, and the winners form a set that the caller keeps and
 * passes back to the other functions. With an empty set the filters hand outlines through
 * unchanged.
 */
#include "letters/guide_lines.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "letters/code_points.h"
#include "letters/dotless_i.h"
#include "letters/font_placement.h"
#include "letters/mark_placement.h"

namespace turkify {
ContourKey key_of(const std::vector<sfnt::PenStep>& contour) {
  ContourKey key;
  for (const sfnt::PenStep& step : contour) {
    for (const sfnt::Point& p : step.points) {
      key.emplace_back(std::lround(p.x), std::lround(p.y));
    }
  }
  // Sorting and dropping repeats removes the start point, the direction and a doubled closing
  // point from the comparison. The order of the points is lost with them, so two contours through
  // the same points in another order share a key.
  std::sort(key.begin(), key.end());
  key.erase(std::unique(key.begin(), key.end()), key.end());
  return key;
}

std::set<ContourKey>
guides_of(const std::vector<std::vector<std::vector<sfnt::PenStep>>>& letters) {
  if (letters.size() < MIN_GUIDE_SAMPLES) {
    return {};
  }
  std::map<ContourKey, std::size_t> seen;
  for (const auto& letter : letters) {
    // A set for each letter, so a contour drawn twice in one letter still counts once and no count
    // can exceed the number of letters.
    std::set<ContourKey> keys;
    for (const auto& contour : letter) {
      ContourKey key = key_of(contour);
      // A contour that rounds to a single point, or has none, is no line and gets no vote.
      if (key.size() >= 2) {
        keys.insert(std::move(key));
      }
    }
    for (const ContourKey& key : keys) {
      ++seen[key];
    }
  }
  std::set<ContourKey> guides;
  for (const auto& [key, count] : seen) {
    // With 10 letters a contour must occur in 8; with 7 the bar is 5.6, so in 6.
    if (double(count) >= GUIDE_SHARE * double(letters.size())) {
      guides.insert(key);
    }
  }
  return guides;
}

std::set<ContourKey> _guide_contours(const sfnt::Font& font, const CodepointMap& cmap) {
  std::vector<std::vector<std::vector<sfnt::PenStep>>> letters;
  for (const std::uint32_t cp : GUIDE_LETTERS) {
    const auto entry = cmap.find(cp);
    // An unmapped letter is not sampled, so it does not raise the count the share is taken of.
    if (entry == cmap.end()) {
      continue;
    }
    try {
      letters.push_back(split_contours(_record_outline(font, entry->second)));
    } catch (...) {
      // A letter that cannot be drawn says nothing of the font's guides.
    }
  }
  return guides_of(letters);
}

std::vector<sfnt::PenStep> without_guides(const std::vector<sfnt::PenStep>& outline,
                                          const std::set<ContourKey>& guides) {
  if (guides.empty()) {
    return outline;
  }
  std::vector<sfnt::PenStep> kept;
  for (const auto& contour : split_contours(outline)) {
    if (!guides.contains(key_of(contour))) {
      kept.insert(kept.end(), contour.begin(), contour.end());
    }
  }
  return kept;
}

bool carries_guides(const std::vector<sfnt::PenStep>& outline, const std::set<ContourKey>& guides) {
  if (guides.empty()) {
    return false;
  }
  const auto contours = split_contours(outline);
  return std::any_of(contours.begin(), contours.end(),
                     [&](const auto& contour) { return guides.contains(key_of(contour)); });
}

std::optional<Bounds> _bounds_without_guides(const sfnt::Font& font, const std::string& name,
                                             const std::set<ContourKey>& guides) {
  if (guides.empty()) {
    return _bounds_of_glyph(font, name);
  }
  const std::vector<sfnt::PenStep> kept = without_guides(_record_outline(font, name), guides);
  // Nothing is left when the glyph is blank or made of guide lines alone; both count as having no
  // bounds.
  if (kept.empty()) {
    return std::nullopt;
  }
  return _bounds_of_outline(font, _build_outline(kept));
}

// In a font drawn on guide lines the boxes the placement reads hold the
// lines: its marks are set by the rules on the letter's and the mark's ink
// without them.
Offset _placed_within_guides(const sfnt::Font& font, const std::set<ContourKey>& guides,
                             const Recipe& recipe, const std::string& base_name,
                             const MarkInfo& mark, const std::vector<sfnt::PenStep>& mark_ink,
                             Placement placement) {
  const auto base = _bounds_without_guides(font, base_name, guides);
  const auto ink =
      mark_ink.empty() ? std::nullopt : _bounds_of_outline(font, _build_outline(mark_ink));
  const auto center = [](const std::optional<Bounds>& b, double bias) {
    return b ? std::optional<double>(center_x(*b, bias)) : std::nullopt;
  };
  const int x = centered_x(center(base, optical_bias(recipe.base_cp, base_name)), center(ink, 0));
  const VerticalRules rules =
      placement == Placement::font ? font_vertical_rules(_units_per_em(font)) : VerticalRules{};
  // An empty donor base name counts as no donor base, the same as a missing one.
  const bool has_donor_base = mark.donor_base && !mark.donor_base->empty();
  const int y = vertical_offset(*recipe.mark_kind, base, ink, std::pair{mark.dx, mark.dy},
                                has_donor_base, recipe.capital, rules);
  return {x, y};
}

} // namespace turkify
