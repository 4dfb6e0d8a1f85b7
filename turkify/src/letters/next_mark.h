#pragma once

// The next source of a mark when the one found does not look like its kind:
// the kind's other direct candidates (the combining mark for the spacing
// one, a name for a code point), each placed as the first would have been.

#include <optional>
#include <string>

#include "conversion.h"

namespace turkify {

// The first candidate of the kind other than `refused`, placed on the
// letter's base, whose mark passes the checks; none when there is none.
std::optional<CompositePlan> _next_sound_candidate(const sfnt::Font& font,
                                                   const WorkingSet& working, const Recipe& recipe,
                                                   const TurkishChar& letter, Placement placement,
                                                   const std::string& refused);

} // namespace turkify
