/*
 * Plans a glyph for ı from the font's own i, then adds it in a separate step. A composite i goes
 * by its stem component alone; another i is first offered to the undotted-i plan, and only then
 * has its outline rebuilt without the dot. That last way splits the recording into contours,
 * measures them and sorts them by height against the stem. Planning takes the font as const;
 * adding is the step that changes it, and it consumes the plan.
 */
#include "letters/dotless_i.h"

#include <algorithm>
#include <set>
#include <utility>

#include "letters/guide_lines.h"
#include "letters/mark_discovery.h"
#include "letters/undotted_i.h"
#include "texts.h"

namespace turkify {
namespace {

constexpr std::uint32_t SMALL_I = 0x0069;

bool closes_contour(const sfnt::PenStep& step) {
  return step.name == "closePath" || step.name == "endPath";
}

// i's stem: the first counted component that is not its dot.
std::optional<PlacedComponent> stem_of(const sfnt::Font& font, const CodepointMap& cmap,
                                       const sfnt::Glyph& i) {
  const std::vector<PlacedComponent> counted = _counted_components(font, i);
  // A lone component is taken as the stem with no search for a dot. With no counted component at
  // all, the loop below does not run and the result is none.
  if (counted.size() == 1) {
    return counted.front();
  }
  const auto dot = _dot_index(cmap, counted);
  for (std::size_t index = 0; index < counted.size(); ++index) {
    if (index != dot) {
      return counted[index];
    }
  }
  return std::nullopt;
}

std::optional<DotlessIPlan> plan_from_components(const sfnt::Font& font, const CodepointMap& cmap,
                                                 const sfnt::Glyph& i, const std::string& i_name,
                                                 std::string new_name) {
  const auto stem = stem_of(font, cmap, i);
  if (!stem) {
    return std::nullopt;
  }
  sfnt::Glyph glyph = _make_composite_glyph({{stem->glyph_name, double(stem->x), double(stem->y)}});
  // The side bearing stays unset here, and from_contours is false, so a failure to add this glyph
  // is thrown on to the caller instead of becoming "none".
  return DotlessIPlan{std::move(new_name),
                      std::move(glyph),
                      i_name,
                      texts::dotless_from_component(stem->glyph_name),
                      false,
                      std::nullopt};
}

std::optional<DotlessIPlan> plan_from_contours(const sfnt::Font& font, const sfnt::Glyph& i,
                                               const std::string& i_name, std::string new_name,
                                               const std::set<ContourKey>& guides) noexcept {
  // Any exception from recording, measuring or building ends as "none", which also keeps the
  // noexcept promise.
  try {
    if (i.number_of_contours < 2) {
      return std::nullopt;
    }
    const auto contours = split_contours(_record_outline(font, i_name));
    if (contours.size() < 2) {
      return std::nullopt;
    }
    // Each contour is measured as a glyph of its own, drawn without entering
    // the outline table, so no glyph of the font is ever stood in for.
    // A contour without area (a point, a flat line) draws nothing: it is
    // dropped, and never taken for the dot.
    // Guide lines drawn into every letter are no part of i: left out of the
    // cut, and kept in ı as they were.
    std::vector<sfnt::PenStep> guide_steps;
    std::vector<ContourEntry> kept;
    for (std::size_t index = 0; index < contours.size(); ++index) {
      if (guides.contains(key_of(contours[index]))) {
        guide_steps.insert(guide_steps.end(), contours[index].begin(), contours[index].end());
        continue;
      }
      auto bounds = _bounds_of_outline(font, _build_outline(contours[index]));
      if (bounds && bounds->x_max > bounds->x_min && bounds->y_max > bounds->y_min) {
        kept.push_back({index, bounds, contours[index]});
      }
    }
    // Counted after guide lines and empty contours are gone: an i of three contours, one of them a
    // guide, still has two to tell apart, but one of two does not.
    if (kept.size() < 2) {
      return std::nullopt;
    }
    // These are positions in `kept`, not in `contours`; the two differ as soon as a contour was
    // skipped, so the loop below must compare k and not the entry's index.
    const std::vector<std::size_t> dot = dot_contours(kept, _units_per_em(font));
    // Guide lines come first in the new outline, then the remaining contours in their old order.
    // At least one contour is left, since the lowest one is never above the stem and the fallback
    // removes just one of two or more.
    std::vector<sfnt::PenStep> outline = guide_steps;
    for (std::size_t k = 0; k < kept.size(); ++k) {
      if (std::find(dot.begin(), dot.end(), k) == dot.end()) {
        outline.insert(outline.end(), kept[k].steps.begin(), kept[k].steps.end());
      }
    }
    sfnt::Glyph cut = _build_outline(outline);
    const std::int16_t side_bearing =
        cut_side_bearing(_metrics(font, i_name).left_side_bearing, i.x_min, cut.x_min);
    return DotlessIPlan{std::move(new_name),
                        std::move(cut),
                        i_name,
                        std::string(texts::DOTLESS_FROM_CONTOURS),
                        true,
                        side_bearing};
  } catch (...) {
    return std::nullopt;
  }
}

} // namespace

std::int16_t cut_side_bearing(std::int16_t i_side_bearing, std::int16_t i_x_min,
                              std::int16_t cut_x_min) {
  // Summed as int, since the sum can leave the 16-bit range, then clamped. With a side bearing of
  // 10, i's xMin 30 and the cut's xMin 90, the result is 10 + 90 - 30 = 70.
  const int moved = int(i_side_bearing) + int(cut_x_min) - int(i_x_min);
  return static_cast<std::int16_t>(std::clamp(moved, -32768, 32767));
}

std::vector<std::vector<sfnt::PenStep>> split_contours(const std::vector<sfnt::PenStep>& steps) {
  std::vector<std::vector<sfnt::PenStep>> contours;
  std::vector<sfnt::PenStep> run;
  for (const sfnt::PenStep& step : steps) {
    run.push_back(step);
    if (closes_contour(step)) {
      contours.push_back(std::move(run));
      // A moved-from vector has no promised content, so it is emptied before the next contour is
      // gathered.
      run.clear();
    }
  }
  if (!run.empty()) {
    contours.push_back(std::move(run));
  }
  return contours;
}

std::size_t top_contour(const std::vector<ContourEntry>& entries) {
  std::size_t top = 0;
  for (std::size_t k = 1; k < entries.size(); ++k) {
    if (entries[k].bounds->y_max > entries[top].bounds->y_max) {
      top = k;
    }
  }
  return top;
}

double stem_top_of(const std::vector<Bounds>& boxes, double units_per_em) {
  // Needs at least one box. With an em of 1000, a stem from 0 to 500 and a dot from 600 to 700,
  // the reach is 20, so only the stem counts and the top is 500.
  double lowest = boxes.front().y_min;
  for (const Bounds& box : boxes) {
    lowest = std::min(lowest, box.y_min);
  }
  const double reach = lowest + STEM_REACH_SHARE * units_per_em;
  double stem_top = lowest;
  for (const Bounds& box : boxes) {
    if (box.y_min <= reach) {
      stem_top = std::max(stem_top, box.y_max);
    }
  }
  return stem_top;
}

std::vector<std::size_t> contours_above_stem(const std::vector<ContourEntry>& entries,
                                             double units_per_em) {
  std::vector<Bounds> boxes;
  for (const ContourEntry& entry : entries) {
    boxes.push_back(*entry.bounds);
  }
  const double stem_top = stem_top_of(boxes, units_per_em);
  std::vector<std::size_t> above;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // Strictly above: a contour that starts exactly at the stem top stays with the letter.
    if (entries[k].bounds->y_min > stem_top) {
      above.push_back(k);
    }
  }
  return above;
}

std::vector<std::size_t> dot_contours(const std::vector<ContourEntry>& entries,
                                      double units_per_em) {
  std::vector<std::size_t> dot = contours_above_stem(entries, units_per_em);
  if (dot.empty()) {
    dot.push_back(top_contour(entries));
  }
  return dot;
}

bool has_dot(const std::vector<sfnt::PenStep>& outline, double units_per_em) {
  std::vector<ContourEntry> entries;
  for (const auto& contour : split_contours(outline)) {
    std::optional<Bounds> box;
    for (const sfnt::PenStep& step : contour) {
      for (const sfnt::Point& p : step.points) {
        box = box ? Bounds{std::min(box->x_min, p.x), std::min(box->y_min, p.y),
                           std::max(box->x_max, p.x), std::max(box->y_max, p.y)}
                  : Bounds{p.x, p.y, p.x, p.y};
      }
    }
    if (box) {
      // Only the bounds are read later, so the steps are left empty. A contour without points has
      // no box and is not counted, while a flat one is.
      entries.push_back({entries.size(), box, {}});
    }
  }
  // The size test must come first, because the stem top is read from the first box and there may
  // be none.
  return entries.size() >= 2 && !contours_above_stem(entries, units_per_em).empty();
}

std::optional<DotlessIPlan> _plan_dotless_i(const sfnt::Font& font, const CodepointMap& cmap) {
  const auto entry = cmap.find(SMALL_I);
  if (entry == cmap.end() || entry->second.empty() || !_has_glyph(font, entry->second)) {
    return std::nullopt;
  }
  const std::string i_name = entry->second;
  std::string new_name = _unique_name(font, DOTLESS_I_BASE_NAME);
  const sfnt::Glyph i = _get_glyph(font, i_name);
  if (i.is_composite() && !i.components.empty()) {
    return plan_from_components(font, cmap, i, i_name, std::move(new_name));
  }
  // An i no taller than x has no dot to cut: whatever its top contour is,
  // it belongs to the letter.
  if (auto whole = _plan_undotted_i(font, cmap, i_name, new_name)) {
    return whole;
  }
  // Comes last because this way falls back to the topmost contour when nothing lies above the
  // stem, and would cut a piece out of an i that has no dot.
  return plan_from_contours(font, i, i_name, std::move(new_name), _guide_contours(font, cmap));
}

std::optional<std::pair<std::string, std::string>> _add_dotless_i(sfnt::Font& font,
                                                                  DotlessIPlan plan) {
  try {
    _add_glyph(font, plan.glyph_name, std::move(plan.glyph), plan.metrics_from,
               plan.left_side_bearing);
  } catch (...) {
    if (plan.from_contours) {
      return std::nullopt;
    }
    throw;
  }
  // Only the glyph was moved out of the plan, so its name and text can still be read here.
  return std::pair{plan.glyph_name, plan.how};
}

std::optional<std::pair<std::string, std::string>> _create_dotless_i(sfnt::Font& font,
                                                                     const CodepointMap& cmap) {
  auto plan = _plan_dotless_i(font, cmap);
  if (!plan) {
    return std::nullopt;
  }
  return _add_dotless_i(font, std::move(*plan));
}

} // namespace turkify
