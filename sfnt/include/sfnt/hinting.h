#pragma once

// TrueType glyph programs for glyphs added to a font: which points and
// contours a program refers to, and a program of its own for a stem.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sfnt/glyph.h"

namespace sfnt {

// The highest point and contour numbers a glyph program refers to, found by
// walking its bytecode with the values it pushes itself. None when a
// reference cannot be followed that way: a value the program computes or
// reads (a storage area, a measurement) used as a point, a call into a
// function, a jump, a change of zone, or a damaged program.
struct ProgramReferences {
  std::optional<std::uint32_t> highest_point;   // none: no point referred to
  std::optional<std::uint32_t> highest_contour; // none: no contour referred to
  // The points the program takes to a control value (MIAP), with the
  // control value's number, in program order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> anchored;
  bool operator==(const ProgramReferences&) const = default;
};
std::optional<ProgramReferences> program_references(std::span<const std::uint8_t> program);

// Whether a program turns a vector to the x axis (SVTCA, SPVTCA, SFVTCA):
// whether it hints across as well as up.
bool program_sets_x_axis(std::span<const std::uint8_t> program);

// A glyph program for a glyph that is one stem: its lowest and highest
// on-curve points go to a control value: the one `preferred` names for
// their height, else the nearest (within `reach` font units), else the
// nearest pixel; with `hint_x`, its leftmost and rightmost on-curve points
// go to whole pixels with the width between them rounded and at least one
// pixel; the other points follow. Contours of fewer than three points are
// not measured. Empty for a glyph without such a contour.
std::vector<std::uint8_t> stem_program(const Glyph& glyph, std::span<const std::int16_t> cvt,
                                       int reach,
                                       const std::map<std::int32_t, std::uint32_t>& preferred = {},
                                       bool hint_x = true);

// A composite glyph program that keeps a row of pixels empty between a mark
// and its base: where the hinted components bring the mark's edge (the
// lowest of the points `mark_edge` for a mark above, the highest for a mark
// `below`) so near the base's edge (the highest of `base_edge`, or lowest)
// that the two would ink neighbouring rows, the mark's contours
// `mark_contours` move to the nearest place that leaves a row between.
// Points and contours are numbered over the composite's components in
// order; empty when a list is.
std::vector<std::uint8_t> mark_gap_program(std::span<const std::uint32_t> base_edge,
                                           std::span<const std::uint32_t> mark_edge,
                                           std::span<const std::uint32_t> mark_contours,
                                           bool below = false);

// A glyph program's ending that takes the points `points` (of the glyph's
// own zone) onto point `onto`, up and across, after whatever ran before it:
// a contour kept only for a program's sake draws nothing once hinted.
std::vector<std::uint8_t> collapse_program(std::span<const std::uint32_t> points,
                                           std::uint32_t onto);

} // namespace sfnt
