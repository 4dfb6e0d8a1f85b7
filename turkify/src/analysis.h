#pragma once

// Font analysis: per letter, whether the font has it, whether a conversion
// would build it, or why not.

#include <cstdint>
#include <string>
#include <utility>

#include "font_access.h"
#include "turkify/analyze.h"

namespace turkify {

// For a letter the font lacks: whether it can be built, with the detail text.
// The font has glyf and `cp` is one of the twelve letters. With
// `derive_marks`, a mark the search does not find may come from the font's
// own outlines, as the conversion would take it.
std::pair<bool, std::string> _can_build(const sfnt::Font& font, const CodepointMap& cmap,
                                        std::uint32_t cp, bool derive_marks = false);

// "TrueType", "CFF" or "Diğer", by the outline tables the font has.
std::string outline_format(const sfnt::Font& font);

} // namespace turkify
