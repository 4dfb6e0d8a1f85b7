/*
 * Thin wrappers hand font reads and changes to the sfnt library, and the rest add naming, undo and
 * fallback rules on top. Glyph names are the common key: the glyph order turns a name into an id
 * for the layout tables, while the outline table holds the shape, and a name can be in one without
 * the other. A new glyph is built as a composite or from pen steps, then goes in through
 * _add_glyph. Only after that can _clone_layout find its id. A location set on the font persists
 * and changes how _mark_anchors reads its anchors.
 */
#include "font_access.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "sfnt/error.h"
#include "sfnt/layout.h"
#include "sfnt/pen.h"
#include "texts.h"

namespace turkify {

namespace {

// Bitmap strikes: EBDT, CBDT, and Apple's bdat and sbix.
constexpr std::array<std::string_view, 4> BITMAP_TABLES = {"EBDT", "CBDT", "bdat", "sbix"};

// ARGS_ARE_XY_VALUES is also the bit _component_xy tests, so a component built with these flags
// reads back with its own offset and not as (0, 0).
constexpr std::uint16_t COMPOSITE_FLAGS =
    sfnt::component_flags::ARGS_ARE_XY_VALUES | sfnt::component_flags::ROUND_XY_TO_GRID;

// The four values are passed on by position, so the fields of Bounds must stay declared in the
// order the pen gives them.
std::optional<Bounds> to_bounds(const sfnt::BoundsPen& pen) {
  const auto box = pen.bounds();
  if (!box) {
    return std::nullopt;
  }
  return Bounds{(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
}

// Both places are asked because _add_glyph puts the outline before the name joins the glyph order,
// and a font can hold a name in just one of them.
bool name_taken(const sfnt::Font& font, const std::string& name) {
  return _in_glyph_order(font, name) || font.has_glyph(name);
}

} // namespace

sfnt::Font _open_font(const std::filesystem::path& path) {
  return sfnt::Font::open(path);
}

void _save_font(const sfnt::Font& font, const std::filesystem::path& destination) {
  font.save(destination);
}

bool _has_table(const sfnt::Font& font, std::string_view tag) {
  return font.has_table(tag);
}

bool _builds_letters(const sfnt::Font& font, Outlines outlines) {
  if (outlines == Outlines::truetype) {
    return font.has_glyf();
  }
  // The bitmap test comes last because it may walk the whole glyph order; a font with no outlines
  // of either sort is turned down before that.
  return (font.has_glyf() || font.has_outlines()) && !_has_only_bitmaps(font);
}

namespace {

// A glyf table kept only for the glyph order and metrics of bitmap strikes:
// no glyph but .notdef (often a box even there) has a contour or a component.
bool every_glyph_empty(const sfnt::Font& font) {
  const auto& order = font.glyph_order();
  // Glyph 0 is .notdef, so the scan begins at 1. An order of one name or none never enters the
  // loop and counts as empty.
  for (std::size_t gid = 1; gid < order.size(); ++gid) {
    const std::string& name = order[gid];
    try {
      const sfnt::Glyph& glyph = font.glyph(name);
      // A composite has components but no points of its own, so testing the points alone would
      // take it for an empty glyph. The first glyph with either ends the scan.
      if (!glyph.points.empty() || !glyph.components.empty()) {
        return false;
      }
    } catch (const sfnt::Error&) {
      return false; // damaged, not empty: the usual path says what is wrong
    }
  }
  return true;
}

} // namespace

bool _has_only_bitmaps(const sfnt::Font& font) {
  const bool bitmaps = std::any_of(BITMAP_TABLES.begin(), BITMAP_TABLES.end(),
                                   [&](std::string_view tag) { return font.has_table(tag); });
  // Table tags are four characters long, so the space in "CFF " belongs to the tag and the lookup
  // would miss without it.
  if (!bitmaps || font.has_table("CFF ") || font.has_table("CFF2")) {
    return false;
  }
  return !font.has_table("glyf") || every_glyph_empty(font);
}

CodepointMap _cmap_best(const sfnt::Font& font) {
  auto best = font.best_unicode_map();
  return best ? std::move(*best) : CodepointMap{};
}

CodepointMap _cmap_best(const sfnt::Font& font, std::span<const std::uint32_t> code_points) {
  auto best = font.best_unicode_map(code_points);
  return best ? std::move(*best) : CodepointMap{};
}

std::size_t _cmap_best_size(const sfnt::Font& font) {
  return font.best_unicode_map_size();
}

bool _glyph_empty(const sfnt::Font& font, const std::string& name) {
  // Only a name absent from both places is empty here. One that the order alone holds goes on to
  // font.glyph below, which throws for it.
  if (!_in_glyph_order(font, name) && !font.has_glyph(name)) {
    return true;
  }
  if (!font.has_outlines()) {
    return true;
  }
  // A composite carries -1 here, as _make_composite_glyph sets it, so comparing with 0 keeps it
  // among the glyphs that have an outline.
  return font.glyph(name).number_of_contours == 0;
}

bool _has_usable(const sfnt::Font& font, const CodepointMap& cmap, std::uint32_t cp) {
  const auto entry = cmap.find(cp);
  if (entry == cmap.end() || entry->second.empty()) {
    return false;
  }
  // _glyph_empty can throw for a damaged font; a caller asking whether a letter can be used gets a
  // plain no in that case.
  try {
    return !_glyph_empty(font, entry->second);
  } catch (...) {
    return false;
  }
}

Offset _component_xy(const sfnt::Component& component) {
  if ((component.flags & sfnt::component_flags::ARGS_ARE_XY_VALUES) == 0) {
    return {};
  }
  return {component.x, component.y};
}

std::string _unique_name(const sfnt::Font& font, const std::string& base) {
  if (!name_taken(font, base)) {
    return base;
  }
  // The loop needs no upper limit because a font holds finitely many names. With "a" and "a.1"
  // both taken, n = 1 fails and n = 2 gives "a.2".
  for (unsigned long n = 1;; ++n) {
    std::string candidate = base + "." + std::to_string(n);
    if (!name_taken(font, candidate)) {
      return candidate;
    }
  }
}

sfnt::Glyph _make_composite_glyph(const std::vector<ComponentTriple>& triples,
                                  bool use_my_metrics) {
  sfnt::Glyph glyph;
  // In the glyf format a negative contour count marks a composite. It is set even when there are
  // no triples, so such a glyph still counts as not empty in _glyph_empty.
  glyph.number_of_contours = -1;
  for (const ComponentTriple& triple : triples) {
    sfnt::Component component;
    component.glyph_name = triple.glyph_name;
    component.x = truncate_toward_zero(triple.x);
    component.y = truncate_toward_zero(triple.y);
    component.flags = COMPOSITE_FLAGS;
    // The list is empty only before the first push, so just the first component gets the flag. It
    // makes the composite take that component's advance and bearing, so the base letter has to
    // come first in the triples.
    if (use_my_metrics && glyph.components.empty()) {
      component.flags |= sfnt::component_flags::USE_MY_METRICS;
    }
    glyph.components.push_back(std::move(component));
  }
  return glyph;
}

void _ensure_glyph_order(sfnt::Font& font, const std::string& name) {
  // Appending a name that is already there would list it twice and give one glyph two ids, so a
  // repeated call must do nothing.
  if (_in_glyph_order(font, name)) {
    return;
  }
  font.append_to_glyph_order(name);
}

void _set_cmap(sfnt::Font& font, std::uint32_t cp, const std::string& name) {
  // The subtables are listed before any is changed, so a font without a
  // character map fails here with nothing set.
  const std::vector<sfnt::CmapSubtableInfo> subtables = font.cmap_subtables();
  // The index counts all the subtables, Unicode or not, because set_cmap_entry takes a position in
  // that full list. Filtering the list beforehand would shift the positions and change the wrong
  // subtable.
  for (std::size_t index = 0; index < subtables.size(); ++index) {
    if (subtables[index].is_unicode) {
      font.set_cmap_entry(index, cp, name);
    }
  }
}

std::optional<Bounds> _bounds_of_glyph(const sfnt::Font& font, const std::string& name) {
  // This check stands outside the try below; inside it, the catch-all would swallow the error and
  // a font without outlines would look like one with an empty glyph.
  if (!font.has_outlines()) {
    throw sfnt::Error(std::string(texts::NO_OUTLINE_TABLE));
  }
  if (!font.has_glyph(name)) {
    return std::nullopt;
  }
  sfnt::BoundsPen pen;
  try {
    font.draw_glyph(name, pen);
  } catch (...) {
    return std::nullopt;
  }
  return to_bounds(pen);
}

bool _has_glyph(const sfnt::Font& font, const std::string& name) {
  return font.has_glyph(name);
}

bool _in_glyph_order(const sfnt::Font& font, const std::string& name) {
  return font.glyph_id(name).has_value();
}

const sfnt::Glyph& _get_glyph(const sfnt::Font& font, const std::string& name) {
  return font.glyph(name);
}

// Unlike _bounds_of_glyph, nothing is caught here: an error while drawing reaches the caller, so a
// partly recorded outline is never returned.
std::vector<sfnt::PenStep> _record_outline(const sfnt::Font& font, const std::string& name) {
  sfnt::RecordingPen recorder;
  font.draw_glyph(name, recorder);
  return recorder.record();
}

sfnt::Glyph _build_outline(const std::vector<sfnt::PenStep>& steps) {
  sfnt::GlyphBuilder builder;
  for (const sfnt::PenStep& step : steps) {
    sfnt::RecordingPen::replay_step(step, builder);
  }
  return builder.glyph();
}

std::optional<Bounds> _bounds_of_outline(const sfnt::Font& font, const sfnt::Glyph& glyph) {
  sfnt::BoundsPen pen;
  try {
    font.draw_glyph(glyph, pen);
  } catch (...) {
    return std::nullopt;
  }
  return to_bounds(pen);
}

void _add_glyph(sfnt::Font& font, const std::string& name, sfnt::Glyph glyph,
                const std::string& metrics_from, std::optional<std::int16_t> left_side_bearing) {
  // The metrics are read before anything changes, so a `metrics_from` without an entry fails with
  // the font untouched.
  sfnt::HorizontalMetrics metrics = font.metrics(metrics_from);
  if (left_side_bearing) {
    metrics.left_side_bearing = *left_side_bearing;
  }
  font.put_glyph(name, std::move(glyph));
  // From here the outline is already in the font, so a failure in any later step has to take it
  // out again. The name joins the glyph order last, once the metrics are in place.
  try {
    font.set_metrics(name, metrics);
    font.set_metrics_model(name, metrics_from);
    _ensure_glyph_order(font, name);
  } catch (...) {
    // The undo is noexcept and handles its own errors, so the rethrow below still carries the
    // error that caused the failure.
    _remove_added_glyph(font, name);
    throw;
  }
}

void _clone_layout(sfnt::Font& font,
                   const std::vector<std::pair<std::string, std::string>>& new_and_model) {
  std::vector<sfnt::GlyphClone> clones;
  for (const auto& [name, model] : new_and_model) {
    const auto new_glyph = font.glyph_id(name);
    const auto model_glyph = font.glyph_id(model);
    // The layout tables know glyphs by id only. A pair with either name outside the glyph order is
    // skipped without an error, so the new glyphs must have been added before this call.
    if (new_glyph && model_glyph) {
      clones.push_back({*new_glyph, *model_glyph});
    }
  }
  sfnt::clone_glyph_layout(font, clones);
}

std::uint16_t _variation_axis_count(const sfnt::Font& font) {
  return font.variation_axis_count();
}

std::vector<sfnt::VariationRegion> _variation_regions(const sfnt::Font& font,
                                                      const std::string& name) {
  return font.glyph_variation_regions(name);
}

std::vector<std::vector<double>> _named_instance_locations(const sfnt::Font& font) {
  return font.named_instance_locations();
}

void _set_location(sfnt::Font& font, std::vector<double> location) {
  font.set_location(std::move(location));
}

void _set_glyph_variations(sfnt::Font& font, const std::string& name,
                           std::vector<sfnt::GlyphVariation> variations) {
  font.set_glyph_variations(name, std::move(variations));
}

sfnt::HorizontalMetrics _metrics(const sfnt::Font& font, const std::string& name) {
  return font.metrics(name);
}

void _remove_added_glyph(sfnt::Font& font, const std::string& name) noexcept {
  try {
    font.remove_glyph(name);
  } catch (...) {
    // The glyph was never put, or the library cannot take it out; the error
    // that made us undo it is the one to report.
  }
}

std::uint16_t _units_per_em(const sfnt::Font& font) {
  return font.units_per_em();
}

double _italic_angle(const sfnt::Font& font) {
  return font.italic_angle();
}

std::optional<sfnt::CaretSlope> _caret_slope(const sfnt::Font& font) {
  return sfnt::caret_slope(font);
}

bool _declared_italic(const sfnt::Font& font) {
  return sfnt::declared_italic(font);
}

std::optional<sfnt::MarkAnchors> _mark_anchors(const sfnt::Font& font, const std::string& base,
                                               const std::string& mark) {
  const auto base_id = font.glyph_id(base);
  const auto mark_id = font.glyph_id(mark);
  if (!base_id || !mark_id || !font.has_table("GPOS")) {
    return std::nullopt;
  }
  // At a set location the anchors can vary, and their deltas are in GDEF's item variation store,
  // so that table is passed along. A font without GDEF passes an empty span. With no location the
  // default anchors are read from GPOS alone.
  if (!font.location().empty()) {
    return sfnt::mark_to_base_anchors_at(font.table_bytes("GPOS"),
                                         font.has_table("GDEF") ? font.table_bytes("GDEF")
                                                                : std::span<const std::uint8_t>(),
                                         *base_id, *mark_id, font.location());
  }
  return sfnt::mark_to_base_anchors(font.table_bytes("GPOS"), *base_id, *mark_id);
}

std::vector<sfnt::VariationRegion> _layout_variation_regions(const sfnt::Font& font) {
  if (!font.has_table("GDEF")) {
    return {};
  }
  return sfnt::layout_variation_regions(font.table_bytes("GDEF"));
}

std::vector<std::string> _substitutes(const sfnt::Font& font, const std::string& name,
                                      std::span<const std::string_view> features) {
  const auto id = font.glyph_id(name);
  if (!id || !font.has_table("GSUB")) {
    return {};
  }
  const std::vector<std::string>& order = font.glyph_order();
  std::vector<std::string> names;
  for (const std::uint16_t substitute :
       sfnt::single_substitutes(font.table_bytes("GSUB"), *id, features)) {
    // GSUB may name an id past the end of the glyph order. With 500 names the last valid id is
    // 499, so a substitute of 500 is dropped and not used as an index.
    if (substitute < order.size()) {
      names.push_back(order[substitute]);
    }
  }
  return names;
}

std::vector<sfnt::NameRecord> _name_records(const sfnt::Font& font) {
  return font.name_records();
}

std::string _decode_name(const sfnt::NameRecord& record) {
  return record.decode();
}

void _set_name(sfnt::Font& font, const std::string& text, std::uint16_t name_id,
               std::uint16_t platform_id, std::uint16_t encoding_id, std::uint16_t language_id) {
  font.set_name(text, name_id, platform_id, encoding_id, language_id);
}

} // namespace turkify
