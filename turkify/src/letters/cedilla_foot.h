#pragma once

// A cedilla meeting its base's stroke at the foot, where the font's own
// cedilla letters attach theirs: script and handwriting fonts end a letter
// in a stroke far from its box's middle, and a cedilla set by the box hangs
// off into the air.

#include <optional>
#include <vector>

#include "font_access.h"
#include "sfnt/pen.h"

namespace turkify {

// How high above the base's lowest point its foot is measured, of the em.
inline constexpr double FOOT_BAND_SHARE = 0.04;

// The x range of a base's ink within the foot band, and its lowest point.
struct Foot {
  double x_min = 0;
  double x_max = 0;
  double y = 0;
};

std::optional<Foot> foot_of(const std::vector<sfnt::PenStep>& base, double units_per_em);

// Whether a letter's outline has its lowest piece (its cedilla) reaching up
// to the rest of it: the contour reaching lowest tops out at or above the
// lowest bottom of the others.
bool cedilla_attached(const std::vector<sfnt::PenStep>& letter);

// How far below the foot a cedilla's top may stand and still meet the
// letter (a designer's overshoot), of the em.
inline constexpr double DETACHED_SHARE = 0.02;

// The offset that brings a cedilla (`mark`, its ink before the offset) that
// hangs detached below the foot up to meet it, and under it where its top's
// middle lies beside it; `offset` as it is for one that meets the letter.
Offset meeting_foot(const Foot& foot, const Bounds& mark, Offset offset, double units_per_em);

// Whether the font's own Ç ç Ş ş (Ţ ţ) have their cedillas attached, the
// first found saying.
bool _own_cedillas_attached(const sfnt::Font& font, const CodepointMap& cmap);

} // namespace turkify
