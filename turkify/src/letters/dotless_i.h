#pragma once

// The dotless ı, cut from the font's own i: a composite of i's stem when i is
// a composite, else i's outline without its dot: every contour lying wholly
// above the stem (a dot may be a ring, or drawn with a shadow), or the
// topmost contour when none does.

#include <optional>
#include <string>
#include <vector>

#include "font_access.h"
#include "sfnt/pen.h"

namespace turkify {

inline constexpr const char* DOTLESS_I_BASE_NAME = "dotlessi";

// One contour of a recorded outline.
struct ContourEntry {
  std::size_t index = 0;
  std::optional<Bounds> bounds;
  std::vector<sfnt::PenStep> steps;
};

// The decision for ı, made before anything is added.
struct DotlessIPlan {
  std::string glyph_name;
  sfnt::Glyph glyph;
  std::string metrics_from;   // i's glyph
  std::string how;            // the method text
  bool from_contours = false; // the contour way, whose every failure means "none"
  // The contour way keeps i's advance but not its side bearing: the stem
  // keeps i's offset from the origin, however far the dot reached left.
  std::optional<std::int16_t> left_side_bearing;
};

// The side bearing that puts a glyph cut from `i` where i's rasterizer
// origin puts i: i's own, moved by how much the cut glyph's xMin differs.
std::int16_t cut_side_bearing(std::int16_t i_side_bearing, std::int16_t i_x_min,
                              std::int16_t cut_x_min);

// Cuts a recording into contours at each "closePath" / "endPath"; steps
// after the last closing step form one more contour.
std::vector<std::vector<sfnt::PenStep>> split_contours(const std::vector<sfnt::PenStep>& steps);
// Index, among `entries`, of the one with the greatest yMax (the first of
// equals); entries must all have bounds and not be empty.
std::size_t top_contour(const std::vector<ContourEntry>& entries);

// How near the glyph's lowest point, as a share of the em, a contour must
// reach down to count as part of the stem.
inline constexpr double STEM_REACH_SHARE = 0.02;
// The top of an i's stem among its contours' boxes: the highest top of those
// that reach down to within STEM_REACH_SHARE of the em of the lowest point.
double stem_top_of(const std::vector<Bounds>& boxes, double units_per_em);
// Indices, among `entries` (all with bounds), of the contours lying wholly
// above the stem top, the highest top among the contours that reach down to
// within STEM_REACH_SHARE of the em of the lowest point; empty when none does.
std::vector<std::size_t> contours_above_stem(const std::vector<ContourEntry>& entries,
                                             double units_per_em);
// Indices, among `entries` (all with bounds of some width and height), of
// the dot's contours: those above the stem, the topmost contour alone when
// none lies there.
std::vector<std::size_t> dot_contours(const std::vector<ContourEntry>& entries,
                                      double units_per_em);
// Whether an outline of two contours or more has one lying wholly above its
// stem, each contour measured by the box of its points: a dot to cut (a
// form of i does, a small capital I does not).
bool has_dot(const std::vector<sfnt::PenStep>& outline, double units_per_em);

std::optional<DotlessIPlan> _plan_dotless_i(const sfnt::Font& font, const CodepointMap& cmap);
// Adds a planned ı to the font (outline, metrics, glyph order; not the
// character map) and gives its name and method text, or none when the
// contour way's glyph cannot be added.
std::optional<std::pair<std::string, std::string>> _add_dotless_i(sfnt::Font& font,
                                                                  DotlessIPlan plan);
// Plans and adds ı; none when it cannot be made.
std::optional<std::pair<std::string, std::string>> _create_dotless_i(sfnt::Font& font,
                                                                     const CodepointMap& cmap);

} // namespace turkify
