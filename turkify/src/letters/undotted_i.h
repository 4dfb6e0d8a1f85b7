#pragma once

// ı in a font whose i has no dot (an all-capitals font, say): ı is the i
// itself, a composite of it.

#include <optional>
#include <string>

#include "letters/dotless_i.h"

namespace turkify {

// How far above the x-height, as a share of the em, i's top may reach and
// still be a letter without a dot (overshoot).
inline constexpr double UNDOTTED_REACH_SHARE = 0.03;

// How wide an i without a dot may be, as a share of its height: a stem, not
// a picture of a key.
inline constexpr double STEM_WIDTH_SHARE = 0.5;

// Whether an i of these bounds has no dot in a font whose small letters
// without ascenders reach `x_height`: it is no taller than they are, and
// stem-like.
bool i_has_no_dot(const Bounds& i, double x_height, double units_per_em);
// Whether a glyph name may be an i's: "i", its variants, or a name that
// says nothing ("iota" and a picture's "a68" may not).
bool named_as_i(const std::string& name);

// The plan of ı as a composite of i when i has no dot, apart or joined, and
// is named as an i; none otherwise, or when the font has no letter to
// measure the x-height on.
std::optional<DotlessIPlan> _plan_undotted_i(const sfnt::Font& font, const CodepointMap& cmap,
                                             const std::string& i_name,
                                             const std::string& new_name);

} // namespace turkify
