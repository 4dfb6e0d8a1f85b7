/*
 * Works out the offset at which a mark component is placed on a base glyph. _position_mark joins
 * the two axes: x comes from the two glyphs' centres, and y from vertical_offset, which takes a
 * donor's height or measures a gap between the bounding boxes. cross_case_rise yields a value for
 * the donor_rise parameter, but _position_mark does not compute it itself, so its caller must pass
 * it in.
 */
#include "letters/mark_placement.h"

#include <algorithm>
#include <cmath>

#include "letters/mark_discovery.h"
#include "repertoire.h"

namespace turkify {

double optical_bias(std::optional<std::uint32_t> base_cp, std::string_view glyph_name) {
  double bias = 0;
  if (base_cp) {
    for (const CodepointBias& entry : _OPTICAL_X_BIAS_CP) {
      if (entry.cp == *base_cp) {
        bias = entry.bias;
      }
    }
  }
  // Zero doubles as "no entry", so a code point listed with a bias of 0 would still fall through
  // to the name.
  if (bias == 0) {
    for (const NameBias& entry : _OPTICAL_X_BIAS_NAME) {
      if (entry.name == glyph_name) {
        bias = entry.bias;
      }
    }
  }
  return bias;
}

double center_x(const Bounds& bounds, double bias) {
  // Bounds of 100 to 700 with bias 0.08 give 400 + 48 = 448. The minimum width affects only the
  // bias term.
  const double width = std::max(bounds.x_max - bounds.x_min, MIN_BIAS_WIDTH);
  return (bounds.x_min + bounds.x_max) / 2 + bias * width;
}

int centered_x(std::optional<double> base_center, std::optional<double> mark_center) {
  if (!base_center) {
    return 0;
  }
  return round_half_even(*base_center - mark_center.value_or(0));
}

int vertical_offset(std::string_view mark_kind, const std::optional<Bounds>& base,
                    const std::optional<Bounds>& mark, std::optional<std::pair<int, int>> donor_xy,
                    bool has_donor_base, bool capital, const VerticalRules& rules, int donor_rise) {
  const bool from_donor = donor_xy && has_donor_base;
  // Tested before the base, so a donor's cedilla height holds even when the base has no bounds;
  // donor_rise is not applied.
  if (mark_kind == MARK_CEDILLA && from_donor) {
    return donor_xy->second;
  }
  if (!base) {
    return 0;
  }
  const double mark_top = mark ? mark->y_max : ASSUMED_MARK_TOP;
  const double mark_bottom = mark ? mark->y_min : rules.assumed_mark_bottom;
  if (mark_kind == MARK_CEDILLA) {
    // A cedilla whose top is already near the baseline stays put. Otherwise, with the default
    // drop, a base bottom of 0 and a mark top of -100 give 0 + 100 - 8 = 92.
    if (mark && std::abs(mark_top) <= rules.cedilla_tolerance) {
      return 0;
    }
    return truncate_toward_zero(base->y_min - mark_top - rules.cedilla_drop);
  }
  if (mark_kind == MARK_BREVE || mark_kind == MARK_DIERESIS || mark_kind == MARK_DOTACCENT ||
      mark_kind == MARK_CIRCUMFLEX) {
    // Unless the rules say otherwise, a donor offset of (0, 0) is not taken as a height and the
    // gap rule below decides.
    if (from_donor &&
        (rules.donor_at_origin_counts || donor_xy->first != 0 || donor_xy->second != 0)) {
      return donor_xy->second + donor_rise;
    }
    const double gap = capital ? rules.gap_capital : rules.gap_small;
    // A mark that straddles or lies under the baseline is raised without subtracting its bottom. A
    // mark at 500 to 600 over a small base topping at 520 instead gets 520 + 40 - 500 = 60.
    if (mark && mark_bottom < 0 && mark_top <= gap) {
      return truncate_toward_zero(base->y_max + gap);
    }
    return truncate_toward_zero(base->y_max + gap - mark_bottom);
  }
  return 0;
}

std::optional<double> _glyph_center_x(const sfnt::Font& font, const std::string& name, bool optical,
                                      std::optional<std::uint32_t> base_cp) {
  const auto bounds = _bounds_of_glyph(font, name);
  if (!bounds) {
    return std::nullopt;
  }
  return center_x(*bounds, optical ? optical_bias(base_cp, name) : 0.0);
}

int _centered_mark_x(const sfnt::Font& font, const std::string& base_name,
                     const std::string& mark_name, std::optional<std::uint32_t> base_cp) {
  // Only the base is biased; the mark is centred by its plain box.
  return centered_x(_glyph_center_x(font, base_name, true, base_cp),
                    _glyph_center_x(font, mark_name, false));
}

Offset _position_mark(const sfnt::Font& font, const std::string& base_name,
                      const std::string& mark_name, std::string_view mark_kind,
                      std::optional<std::pair<int, int>> donor_xy, bool capital,
                      const std::optional<std::string>& donor_base,
                      std::optional<std::uint32_t> base_cp, int donor_rise) {
  const int x = _centered_mark_x(font, base_name, mark_name, base_cp);
  const bool has_donor_base = donor_base && !donor_base->empty();
  const int y = vertical_offset(mark_kind, _bounds_of_glyph(font, base_name),
                                _bounds_of_glyph(font, mark_name), donor_xy, has_donor_base,
                                capital, {}, donor_rise);
  return {x, y};
}

int cross_case_rise(const sfnt::Font& font, const CodepointMap& cmap, const std::string& base_name,
                    const std::optional<std::string>& donor_base, std::string_view mark_kind,
                    bool capital) {
  if (mark_kind == MARK_CEDILLA || !donor_base || donor_base->empty()) {
    return 0;
  }
  const auto donor_capital = _donor_base_is_capital(cmap, *donor_base);
  if (!donor_capital || *donor_capital == capital) {
    return 0;
  }
  const auto to = _bounds_of_glyph(font, base_name);
  const auto from = _bounds_of_glyph(font, *donor_base);
  if (!to || !from) {
    return 0;
  }
  // Negative when a capital donor serves a small letter: tops of 500 and 700 give -200.
  return truncate_toward_zero(to->y_max - from->y_max);
}

} // namespace turkify
