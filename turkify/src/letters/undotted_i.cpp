#include "letters/undotted_i.h"

#include <algorithm>

#include "letters/code_points.h"
#include "letters/guide_lines.h"
#include "texts.h"

namespace turkify {
namespace {

// The highest top of the font's small letters without ascenders: the
// highest, so that a hand-drawn font's uneven letters do not make an i as
// tall as its n look dotted.
std::optional<double> measured_x_height(const sfnt::Font& font, const CodepointMap& cmap,
                                        const std::set<ContourKey>& guides) {
  std::optional<double> top;
  for (const std::uint32_t cp : X_HEIGHT_LETTERS) {
    const auto entry = cmap.find(cp);
    if (entry == cmap.end()) {
      continue;
    }
    if (const auto bounds = _bounds_without_guides(font, entry->second, guides)) {
      top = std::max(top.value_or(bounds->y_max), bounds->y_max);
    }
  }
  return top;
}

} // namespace

bool i_has_no_dot(const Bounds& i, double x_height, double units_per_em) {
  const double width = i.x_max - i.x_min, height = i.y_max - i.y_min;
  return i.y_max <= x_height + UNDOTTED_REACH_SHARE * units_per_em &&
         width <= STEM_WIDTH_SHARE * height;
}

bool named_as_i(const std::string& name) {
  if (name == "i" || name.starts_with("i.") || name.starts_with("i_") || name == "uni0069" ||
      name == "u0069") {
    return true;
  }
  // Names that say nothing of what the glyph shows.
  return name.starts_with("glyph") || name.starts_with("cid") || name.starts_with("gid");
}

std::optional<DotlessIPlan> _plan_undotted_i(const sfnt::Font& font, const CodepointMap& cmap,
                                             const std::string& i_name,
                                             const std::string& new_name) {
  try {
    if (!named_as_i(i_name)) {
      return std::nullopt;
    }
    // Guide lines drawn into every letter are measured neither in i nor in x.
    const std::set<ContourKey> guides = _guide_contours(font, cmap);
    const auto i = _bounds_without_guides(font, i_name, guides);
    const auto x_height = measured_x_height(font, cmap, guides);
    if (!i || !x_height || !i_has_no_dot(*i, *x_height, _units_per_em(font))) {
      return std::nullopt;
    }
    return DotlessIPlan{new_name, _make_composite_glyph({{i_name, 0.0, 0.0}}),
                        i_name,   std::string(texts::DOTLESS_FROM_UNDOTTED_I),
                        false,    std::nullopt};
  } catch (...) {
    return std::nullopt;
  }
}

} // namespace turkify
