#pragma once

// Mark placement: where the mark goes in a new composite. Horizontally the
// mark's centre sits on the base's optical centre; vertically it takes the
// donor's height or follows fixed rules from the two bounding boxes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "font_access.h"
#include "geometry.h"

namespace turkify {

struct CodepointBias {
  std::uint32_t cp;
  double bias; // a fraction of the base's width; positive moves right
};
struct NameBias {
  std::string_view name;
  double bias;
};

inline constexpr std::array<CodepointBias, 4> _OPTICAL_X_BIAS_CP{
    {{0x0047, 0.08}, {0x0067, 0.07}, {0x0053, -0.02}, {0x0073, -0.02}}};
inline constexpr std::array<NameBias, 4> _OPTICAL_X_BIAS_NAME{
    {{"G", 0.08}, {"g", 0.07}, {"S", -0.02}, {"s", -0.02}}};

inline constexpr double MIN_BIAS_WIDTH = 1.0;
inline constexpr double GAP_SMALL = 40;
inline constexpr double GAP_CAPITAL = 60;
inline constexpr double CEDILLA_TOLERANCE = 40;
inline constexpr double CEDILLA_DROP = 8;
inline constexpr double ASSUMED_MARK_TOP = 0;
inline constexpr double ASSUMED_MARK_BOTTOM = -200;

// Pure arithmetic, no font inside.

// The bias of a base: by code point when that has an entry, else by name.
double optical_bias(std::optional<std::uint32_t> base_cp, std::string_view glyph_name);
// (xMin + xMax) / 2, moved by bias x width (width at least MIN_BIAS_WIDTH).
double center_x(const Bounds& bounds, double bias);
// Base centre minus mark centre, halves to even; 0 without a base centre, a
// missing mark centre counts as 0.
int centered_x(std::optional<double> base_center, std::optional<double> mark_center);
// The constants of the vertical rules. The defaults are the fixed rules;
// placement as the font would scales them to its em and takes a donor's
// height even when the donor carries the mark at (0, 0).
struct VerticalRules {
  double gap_small = GAP_SMALL;
  double gap_capital = GAP_CAPITAL;
  double cedilla_tolerance = CEDILLA_TOLERANCE;
  double cedilla_drop = CEDILLA_DROP;
  double assumed_mark_bottom = ASSUMED_MARK_BOTTOM;
  bool donor_at_origin_counts = false;
};

// The vertical offset by the rules; `donor_xy` and `has_donor_base` describe
// the mark info. `base` none gives 0 (the cedilla donor rule aside). A mark
// above that takes its donor's height rises by `donor_rise` (how much
// higher the new base's top is than the donor base's).
int vertical_offset(std::string_view mark_kind, const std::optional<Bounds>& base,
                    const std::optional<Bounds>& mark, std::optional<std::pair<int, int>> donor_xy,
                    bool has_donor_base, bool capital, const VerticalRules& rules = {},
                    int donor_rise = 0);

// On a font.

std::optional<double> _glyph_center_x(const sfnt::Font& font, const std::string& name,
                                      bool optical = false,
                                      std::optional<std::uint32_t> base_cp = std::nullopt);
int _centered_mark_x(const sfnt::Font& font, const std::string& base_name,
                     const std::string& mark_name, std::optional<std::uint32_t> base_cp);
Offset _position_mark(const sfnt::Font& font, const std::string& base_name,
                      const std::string& mark_name, std::string_view mark_kind,
                      std::optional<std::pair<int, int>> donor_xy, bool capital,
                      const std::optional<std::string>& donor_base,
                      std::optional<std::uint32_t> base_cp = std::nullopt, int donor_rise = 0);

// How much higher the top of `base_name` is than the top of the mark's donor
// base, when the donor is a letter of the other case and the mark sits
// above: such a mark keeps its distance above its own base instead of its
// height. 0 otherwise (same case, a cedilla, no donor).
int cross_case_rise(const sfnt::Font& font, const CodepointMap& cmap, const std::string& base_name,
                    const std::optional<std::string>& donor_base, std::string_view mark_kind,
                    bool capital);

} // namespace turkify
