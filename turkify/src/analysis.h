#pragma once

// Font analysis: per letter, whether the font has it, whether a conversion
// would build it, or why not. The letters to be built are decided by the
// conversion's own planner, in its order, each entered in a working set of
// the analysis as the conversion enters what it built.

#include <string>

#include "font_access.h"
#include "turkify/analyze.h"

namespace turkify {

// "TrueType", "CFF" or "Diğer", by the outline tables the font has.
std::string outline_format(const sfnt::Font& font);

} // namespace turkify
