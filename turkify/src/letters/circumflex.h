#pragma once

// The analysis of Â â Î î Û û, after the twelve: î stands on ı, which a
// conversion may have just cut from i, so it is decided on a copy of the
// font that holds that ı, as the conversion decides it.

#include <cstddef>
#include <vector>

#include "conversion.h"
#include "turkify/analyze.h"

namespace turkify {

std::vector<CharStatus> circumflex_statuses(const sfnt::Font& font, WorkingSet& working,
                                            bool builds, const Options& options,
                                            std::size_t& glyph_room);

} // namespace turkify
