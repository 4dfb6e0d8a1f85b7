#pragma once

// ı's own anchors for marks above: cut from i, its ink ends at the
// x-height, while i's anchors sit above the dot that was cut away.

#include <string>
#include <vector>

#include "font_access.h"
#include "sfnt/layout.h"

namespace turkify {

// For each mark above that i takes: an anchor at i's x, as high above ı's
// ink top as the font's x-height letters (those that take the mark) carry
// theirs above their own ink top, the median of them. None for a font
// without GPOS, a variable font (a fixed anchor would not follow i's x
// across the axes), or where no x-height letter takes the mark.
std::vector<sfnt::BaseAnchor> dotless_base_anchors(const sfnt::Font& font, const CodepointMap& cmap,
                                                   const std::string& dotless,
                                                   const std::string& i);

} // namespace turkify
