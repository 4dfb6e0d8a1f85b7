/*
 * Finds a replacement when one mark glyph has been refused for a letter. It walks the direct
 * candidates of the recipe's mark kind in table order, places each on the base, and returns a plan
 * for the first that passes the soundness check. The recipe must have a mark kind, since it is
 * dereferenced unchecked.
 */
#include "letters/next_mark.h"

#include <array>

#include "letters/guide_lines.h"
#include "letters/mark_checks.h"
#include "letters/mark_discovery.h"

namespace turkify {

std::optional<CompositePlan> _next_sound_candidate(const sfnt::Font& font,
                                                   const WorkingSet& working, const Recipe& recipe,
                                                   const TurkishChar& letter, Placement placement,
                                                   const std::string& refused) {
  const auto base = working.cmap.find(recipe.base_cp);
  if (base == working.cmap.end()) {
    return std::nullopt;
  }
  for (const MarkCandidate& candidate : mark_candidates(*recipe.mark_kind)) {
    // Looked up one at a time, so that a refused or unsound candidate does not hide those after
    // it.
    const std::array<MarkCandidate, 1> one{candidate};
    const auto name = _find_glyph_by_candidates(font, working.cmap, one);
    if (!name || *name == refused) {
      continue;
    }
    PlacedMark placed =
        place_mark(font, working.cmap, base->second, MarkInfo{*name, 0, 0, std::nullopt}, recipe,
                   placement, working.slant);
    if (const auto& guides = working.facts->guides(); !guides.empty()) {
      placed.offset = _placed_within_guides(
          font, guides, recipe, base->second, placed.mark,
          without_guides(_record_outline(font, placed.mark.mark_name), guides), placement);
      // The offset from place_mark has just been replaced, so its anchored flag no longer applies.
      placed.anchored = false;
    }
    // Compared again because the name tested here is the one place_mark returned.
    if (placed.mark.mark_name == refused ||
        !_glyph_mark_is_sound(font, working.source_cmap, working.facts->measures(),
                              *recipe.mark_kind, base->second, placed.mark.mark_name,
                              placed.offset)) {
      continue;
    }
    return CompositePlan{base->second, std::move(placed.mark), placed.offset,
                         _unique_name(font, std::string(letter.glyph_name)), placed.anchored};
  }
  return std::nullopt;
}

} // namespace turkify
