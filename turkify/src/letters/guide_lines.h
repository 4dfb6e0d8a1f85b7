#pragma once

// Fonts drawn on ruled paper: guide lines that are part of every letter
// (the same outline in the same place in nearly every glyph). They are left
// out where a letter is measured or cut, and kept once in what is built.

#include <set>
#include <utility>
#include <vector>

#include "font_access.h"
#include "letters/mark_discovery.h"
#include "repertoire.h"
#include "sfnt/pen.h"
#include "turkify/options.h"

namespace turkify {

// A contour as the set of its points, rounded: the same outline in the
// same place, whatever point it starts from.
using ContourKey = std::vector<std::pair<long, long>>;

// The share of the sampled letters a contour must occur in to be a guide
// line, and how many letters must be sampled at all.
inline constexpr double GUIDE_SHARE = 0.8;
inline constexpr std::size_t MIN_GUIDE_SAMPLES = 5;

ContourKey key_of(const std::vector<sfnt::PenStep>& contour);

// The guide contours of letters given as their contours: those occurring in
// at least GUIDE_SHARE of them (none with fewer than MIN_GUIDE_SAMPLES).
std::set<ContourKey> guides_of(const std::vector<std::vector<std::vector<sfnt::PenStep>>>& letters);

// The guide contours of the font's letters the map names; empty for a font
// without guide lines.
std::set<ContourKey> _guide_contours(const sfnt::Font& font, const CodepointMap& cmap);

// An outline without its guide contours, and whether it has any.
std::vector<sfnt::PenStep> without_guides(const std::vector<sfnt::PenStep>& outline,
                                          const std::set<ContourKey>& guides);
bool carries_guides(const std::vector<sfnt::PenStep>& outline, const std::set<ContourKey>& guides);

// A glyph's bounds without its guide contours; as _bounds_of_glyph where it
// has none.
std::optional<Bounds> _bounds_without_guides(const sfnt::Font& font, const std::string& name,
                                             const std::set<ContourKey>& guides);

// Where `mark` goes on `base_name` in a font drawn on guide lines, whose
// boxes hold the lines: by the rules (scaled to the em for the font's own
// placement) on the letter's ink and the mark's (`mark_ink`) without them.
Offset _placed_within_guides(const sfnt::Font& font, const std::set<ContourKey>& guides,
                             const Recipe& recipe, const std::string& base_name,
                             const MarkInfo& mark, const std::vector<sfnt::PenStep>& mark_ink,
                             Placement placement);

} // namespace turkify
