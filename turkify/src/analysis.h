#pragma once

// Font analysis: per letter, whether the font has it, whether a conversion
// would build it, or why not. The letters to be built are decided by the
// conversion's own planner, in its order, each entered in a working set of
// the analysis as the conversion enters what it built.

#include <cstddef>
#include <string>

#include "font_access.h"
#include "turkify/analyze.h"

namespace turkify {

// "TrueType", "CFF" or "Diğer", by the outline tables the font has.
std::string outline_format(const sfnt::Font& font);

struct WorkingSet;
struct TurkishChar;
class LayoutForecast;
// The status of one letter, decided on the working set and entered in it
// when it will be built; a letter to be built takes its glyphs from
// `glyph_room`, the glyphs the font still has room for. With `forecast`, a
// letter to be built says what the designer layout will make for it.
CharStatus letter_status(const sfnt::Font& font, WorkingSet& working, bool builds,
                         const TurkishChar& letter, const Options& options, std::size_t& glyph_room,
                         LayoutForecast* forecast = nullptr);

} // namespace turkify
