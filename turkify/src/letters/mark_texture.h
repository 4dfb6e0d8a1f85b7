#pragma once

// The texture of a mark: how heavy its strokes are, as the mean stroke
// (twice the ink's area over its outline's length). A mark made from
// something that is not a mark of the font (a breve drawn from its ring, a
// dot from its full stop) must have the texture of the font's own marks:
// a solid cup in a font whose marks are hatched, or a heavy blob among
// hairline marks, is not one of its marks.

#include <optional>
#include <vector>

#include "font_access.h"
#include "sfnt/pen.h"

namespace turkify {

// How much heavier or lighter than the font's marks a made mark's stroke
// may be.
inline constexpr double TEXTURE_FACTOR = 2.0;

// The mean stroke of an outline's ink, or none for one without area.
std::optional<double> mean_stroke(const std::vector<sfnt::PenStep>& outline);

// The median mean stroke of the font's own spacing marks, or none where
// it has none.
std::optional<double> _marks_stroke(const sfnt::Font& font, const CodepointMap& cmap);

// Whether ink of `stroke` has the texture of marks of `marks_stroke`.
bool same_texture(double stroke, double marks_stroke);

} // namespace turkify
