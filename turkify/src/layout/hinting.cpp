#include "layout/hinting.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "sfnt/font.h"
#include "sfnt/hinting.h"
#include "texts.h"

namespace turkify {

namespace {

// How far from a control value a stem's end may lie and still be taken to it.
constexpr double CONTROL_VALUE_REACH_PER_EM = 0.02;

std::vector<std::int16_t> control_values(const sfnt::Font& font) {
  std::vector<std::int16_t> values;
  if (!font.has_table("cvt "))
    return values;
  const auto bytes = font.table_bytes("cvt ");
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    values.push_back(static_cast<std::int16_t>((bytes[i] << 8) | bytes[i + 1]));
  return values;
}

bool same_point(const sfnt::GlyphPoint& a, const sfnt::GlyphPoint& b) {
  return a.x == b.x && a.y == b.y && a.on_curve == b.on_curve;
}

// ı's contours are i's first ones, point for point.
bool is_prefix_of(const sfnt::Glyph& dotless, const sfnt::Glyph& i) {
  return dotless.points.size() <= i.points.size() &&
         dotless.end_points.size() <= i.end_points.size() &&
         std::equal(dotless.end_points.begin(), dotless.end_points.end(), i.end_points.begin()) &&
         std::equal(dotless.points.begin(), dotless.points.end(), i.points.begin(), same_point);
}

bool program_holds_for(const sfnt::Glyph& dotless, const sfnt::Glyph& i) {
  if (!is_prefix_of(dotless, i))
    return false;
  const auto references = sfnt::program_references(i.instructions);
  if (!references)
    return false;
  return (!references->highest_point || *references->highest_point < dotless.points.size()) &&
         (!references->highest_contour || *references->highest_contour < dotless.end_points.size());
}

struct ContourSpan {
  std::uint32_t first = 0;
  std::uint32_t last = 0; // inclusive
};

std::vector<ContourSpan> contour_spans(const sfnt::Glyph& glyph) {
  std::vector<ContourSpan> spans;
  std::uint32_t first = 0;
  for (const std::uint16_t end : glyph.end_points) {
    spans.push_back({first, end});
    first = end + 1u;
  }
  return spans;
}

// The same points in the same order, from any start: a contour read back
// through a pen starts on a point on the curve.
bool same_contour(const sfnt::Glyph& a, ContourSpan in_a, const sfnt::Glyph& b, ContourSpan in_b) {
  const std::size_t size = in_a.last - in_a.first + 1u;
  if (in_b.last - in_b.first + 1u != size)
    return false;
  for (std::size_t start = 0; start < size; ++start) {
    bool all = true;
    for (std::size_t k = 0; k < size && all; ++k)
      all = same_point(a.points[in_a.first + k], b.points[in_b.first + (start + k) % size]);
    if (all)
      return true;
  }
  return false;
}

// Most points a collapsed dot may have: they are pushed in one NPUSHB.
constexpr std::size_t MOST_COLLAPSED_POINTS = 250;

// i itself with the contours ı lacks (its dot) drawn as a line of no width,
// and i's program followed by one that takes the dot's points onto the
// stem's top once hinted. The dot's points keep their heights, so that i's
// program, run on i's own point numbers, hints the stem as in i whatever it
// measures up the glyph; they take one x, the dot's foot's, within the
// stem's width so that ı's box stays the stem's across. The dot draws
// nothing, hinted or not. None when ı is not i's contours less some, each
// unchanged (from any start) and in order.
std::optional<sfnt::Glyph> with_dot_collapsed(const sfnt::Glyph& dotless, const sfnt::Glyph& i) {
  const std::vector<ContourSpan> kept = contour_spans(dotless);
  const std::vector<ContourSpan> all = contour_spans(i);
  if (kept.empty() || kept.size() >= all.size() || i.points.size() != i.end_points.back() + 1u)
    return std::nullopt;
  std::vector<bool> is_kept(all.size(), false);
  std::size_t next = 0;
  for (std::size_t c = 0; c < all.size() && next < kept.size(); ++c) {
    if (same_contour(dotless, kept[next], i, all[c])) {
      is_kept[c] = true;
      ++next;
    }
  }
  if (next != kept.size())
    return std::nullopt;
  const auto extreme = [&](std::optional<std::uint32_t> best, std::uint32_t p, bool highest) {
    if (!i.points[p].on_curve)
      return best;
    if (!best || (highest ? i.points[p].y > i.points[*best].y : i.points[p].y < i.points[*best].y))
      return std::optional{p};
    return best;
  };
  std::optional<std::uint32_t> stem_top, dot_foot;
  std::int32_t stem_left = INT32_MAX;
  std::int32_t stem_right = INT32_MIN;
  std::vector<std::uint32_t> dot;
  for (std::size_t c = 0; c < all.size(); ++c) {
    for (std::uint32_t p = all[c].first; p <= all[c].last; ++p) {
      if (is_kept[c]) {
        stem_top = extreme(stem_top, p, true);
        stem_left = std::min<std::int32_t>(stem_left, i.points[p].x);
        stem_right = std::max<std::int32_t>(stem_right, i.points[p].x);
      } else {
        dot.push_back(p);
        dot_foot = extreme(dot_foot, p, false);
      }
    }
  }
  if (!stem_top || !dot_foot || dot.size() > MOST_COLLAPSED_POINTS)
    return std::nullopt;
  sfnt::Glyph glyph = i;
  const auto x = std::clamp<std::int32_t>(i.points[*dot_foot].x, stem_left, stem_right);
  for (const std::uint32_t p : dot) {
    glyph.points[p].x = x;
  }
  const std::vector<std::uint8_t> ending = sfnt::collapse_program(dot, *stem_top);
  glyph.instructions.insert(glyph.instructions.end(), ending.begin(), ending.end());
  return glyph;
}

} // namespace

std::optional<HintedDotless> hinted_dotless(const sfnt::Font& font, sfnt::Glyph glyph,
                                            const std::string& i) {
  if (!_has_table(font, "glyf") || _variation_axis_count(font) > 0 || !_has_glyph(font, i))
    return std::nullopt;
  const sfnt::Glyph model = _get_glyph(font, i);
  if (model.is_composite() || glyph.is_composite() || model.instructions.empty() ||
      glyph.points.empty())
    return std::nullopt;
  if (program_holds_for(glyph, model)) {
    glyph.instructions = model.instructions;
    return HintedDotless{DotlessHinting::kept, std::move(glyph)};
  }
  if (auto collapsed = with_dot_collapsed(glyph, model))
    return HintedDotless{DotlessHinting::kept, std::move(*collapsed)};
  // The heights i's own program takes to control values: ı's stem takes
  // its ends to the same ones.
  std::map<std::int32_t, std::uint32_t> heights;
  if (const auto references = sfnt::program_references(model.instructions)) {
    for (const auto& [point, control_value] : references->anchored)
      if (point < model.points.size())
        heights.emplace(model.points[point].y, control_value);
  }
  const int reach = static_cast<int>(_units_per_em(font) * CONTROL_VALUE_REACH_PER_EM);
  // Across as i is hinted: many fonts hint only heights.
  glyph.instructions = sfnt::stem_program(glyph, control_values(font), reach, heights,
                                          sfnt::program_sets_x_axis(model.instructions));
  return HintedDotless{DotlessHinting::made, std::move(glyph)};
}

DotlessHinting hint_dotless_i(sfnt::Font& font, const std::string& dotless, const std::string& i) {
  if (!_has_table(font, "glyf") || !_has_glyph(font, dotless))
    return DotlessHinting::none;
  auto hinted = hinted_dotless(font, _get_glyph(font, dotless), i);
  if (!hinted)
    return DotlessHinting::none;
  font.put_glyph(dotless, std::move(hinted->glyph));
  return hinted->kind;
}

namespace {

bool font_is_hinted(const sfnt::Font& font) {
  return font.has_table("fpgm") || font.has_table("prep");
}

// The point of `glyph` that is highest (or lowest), by index; off-curve
// points count, as a curve may reach past its on-curve ends.
std::optional<std::uint32_t> extreme_point(const sfnt::Glyph& glyph, bool highest) {
  std::optional<std::uint32_t> best;
  for (std::uint32_t i = 0; i < glyph.points.size(); ++i) {
    const sfnt::GlyphPoint& p = glyph.points[i];
    if (!best || (highest ? p.y > glyph.points[*best].y : p.y < glyph.points[*best].y))
      best = i;
  }
  return best;
}

// How far from a glyph's extreme height a point may lie and still be
// weighed as the extreme once hinted: hinting moves points by up to a
// pixel, an eighth of the em at 8 ppem.
constexpr double EDGE_REACH_PER_EM = 0.125;
// Most points weighed at each edge.
constexpr std::size_t MOST_EDGE_POINTS = 48;

// The points of `glyph` within `reach` of `height`, at or under it when
// `under`, else at or over it, numbered from `first`: the nearest
// MOST_EDGE_POINTS.
std::vector<std::uint32_t> points_near(const sfnt::Glyph& glyph, std::int32_t height, int reach,
                                       bool under, std::uint32_t first) {
  std::vector<std::pair<std::int32_t, std::uint32_t>> near;
  for (std::uint32_t p = 0; p < glyph.points.size(); ++p) {
    const std::int32_t distance = under ? height - glyph.points[p].y : glyph.points[p].y - height;
    if (distance >= 0 && distance <= reach)
      near.emplace_back(distance, first + p);
  }
  std::sort(near.begin(), near.end());
  if (near.size() > MOST_EDGE_POINTS)
    near.resize(MOST_EDGE_POINTS);
  std::vector<std::uint32_t> points;
  for (const auto& [distance, p] : near)
    points.push_back(p);
  return points;
}

} // namespace

std::optional<std::vector<std::uint8_t>>
mark_gap_program(const sfnt::Font& font, const sfnt::Glyph& composite, const sfnt::Glyph& mark) {
  if (!_has_table(font, "glyf") || _variation_axis_count(font) > 0 || !font_is_hinted(font))
    return std::nullopt;
  if (!composite.is_composite() || composite.components.size() != 2 ||
      !composite.instructions.empty())
    return std::nullopt;
  const sfnt::Component& base_component = composite.components[0];
  const sfnt::Component& mark_component = composite.components[1];
  if (!(mark_component.flags & sfnt::component_flags::ARGS_ARE_XY_VALUES) ||
      !mark_component.transform.empty() || base_component.x != 0 || base_component.y != 0 ||
      !_has_glyph(font, base_component.glyph_name))
    return std::nullopt;
  const sfnt::Glyph base = _get_glyph(font, base_component.glyph_name);
  if (base.is_composite() || mark.is_composite())
    return std::nullopt;
  const auto base_top = extreme_point(base, true);
  const auto base_low = extreme_point(base, false);
  const auto mark_top = extreme_point(mark, true);
  const auto mark_low = extreme_point(mark, false);
  if (!base_top || !mark_low)
    return std::nullopt;
  // Kept apart only where the designer drew the mark apart: a mark that
  // reaches into its base's height (a cedilla joining its letter) is left.
  const bool above = mark.points[*mark_low].y + mark_component.y > base.points[*base_top].y;
  const bool below = mark.points[*mark_top].y + mark_component.y < base.points[*base_low].y;
  if (!above && !below)
    return std::nullopt;
  const int reach = static_cast<int>(_units_per_em(font) * EDGE_REACH_PER_EM);
  const auto base_points = static_cast<std::uint32_t>(base.points.size());
  const std::vector<std::uint32_t> base_edge =
      points_near(base, base.points[above ? *base_top : *base_low].y, reach, above, 0);
  std::vector<std::uint32_t> mark_edge =
      points_near(mark, mark.points[above ? *mark_low : *mark_top].y, reach, !above, base_points);
  // The extreme point first: the one the mark's contours move by.
  const std::uint32_t extreme = base_points + (above ? *mark_low : *mark_top);
  std::erase(mark_edge, extreme);
  mark_edge.insert(mark_edge.begin(), extreme);
  std::vector<std::uint32_t> contours;
  for (std::size_t c = 0; c < mark.end_points.size(); ++c)
    contours.push_back(static_cast<std::uint32_t>(base.end_points.size() + c));
  return sfnt::mark_gap_program(base_edge, mark_edge, contours, below);
}

bool hint_mark_gap(sfnt::Font& font, const std::string& name) {
  if (!_has_table(font, "glyf") || !_has_glyph(font, name))
    return false;
  sfnt::Glyph glyph = _get_glyph(font, name);
  if (!glyph.is_composite() || glyph.components.size() != 2 ||
      !_has_glyph(font, glyph.components[1].glyph_name))
    return false;
  auto program = mark_gap_program(font, glyph, _get_glyph(font, glyph.components[1].glyph_name));
  if (!program)
    return false;
  glyph.instructions = std::move(*program);
  font.put_glyph(name, std::move(glyph));
  return true;
}

std::string with_layout_note(const std::string& how, std::string_view note) {
  const std::string_view anchored = texts::ANCHORED;
  if (how.size() >= anchored.size() &&
      how.compare(how.size() - anchored.size(), anchored.size(), anchored) == 0) {
    return how.substr(0, how.size() - anchored.size()) + std::string(note) + std::string(anchored);
  }
  return how + std::string(note);
}

} // namespace turkify
