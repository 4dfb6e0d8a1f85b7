#pragma once

// The engine's one door into the font library: every read or change of a
// font object goes through these functions.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry.h"
#include "sfnt/font.h"
#include "sfnt/layout.h"
#include "turkify/options.h"

namespace turkify {

using CodepointMap = sfnt::CodepointMap;

// The input a composite glyph is built from; x and y are truncated.
struct ComponentTriple {
  std::string glyph_name;
  double x = 0;
  double y = 0;
};

struct Offset {
  int x = 0;
  int y = 0;
  bool operator==(const Offset&) const = default;
};

// Opening and saving: errors carry the font library's Turkish texts.
sfnt::Font _open_font(const std::filesystem::path& path);
void _save_font(const sfnt::Font& font, const std::filesystem::path& destination);

bool _has_table(const sfnt::Font& font, std::string_view tag);
// Whether letters are built into the font with these options: always into
// TrueType outlines, into any other the font library extends (CFF) only
// when the options take any; those options also pass over a font that
// draws only bitmaps, whose letters could not be seen.
bool _builds_letters(const sfnt::Font& font, Outlines outlines);
// Whether the font's glyphs are pictures only: bitmap strikes (EBDT, CBDT,
// Apple's bdat and sbix) and no outlines, as in colour emoji and bitmap-only
// TrueType files (no outline table, or a glyf table of empty glyphs).
bool _has_only_bitmaps(const sfnt::Font& font);

// A copy of the font's best Unicode map; empty when it has none.
CodepointMap _cmap_best(const sfnt::Font& font);
// The entries of that map for the given code points only, and the number of
// entries of the whole map.
CodepointMap _cmap_best(const sfnt::Font& font, std::span<const std::uint32_t> code_points);
std::size_t _cmap_best_size(const sfnt::Font& font);
// True when the glyph is missing or has no outline; a composite is never
// empty. Throws for a name the glyph order holds but the outline table lacks.
bool _glyph_empty(const sfnt::Font& font, const std::string& name);
// True when `cp` maps to a glyph with an outline; false on any error.
bool _has_usable(const sfnt::Font& font, const CodepointMap& cmap, std::uint32_t cp);
// The component's offset. In the font library the offset is always x and y
// (the transform holds only the 2x2 matrix); a point-matched component has
// no offset and gives (0, 0).
Offset _component_xy(const sfnt::Component& component);
// `base` when no glyph bears it, else "{base}.{n}" with the first free n.
std::string _unique_name(const sfnt::Font& font, const std::string& base);
// A composite of the triples in order, flags ARGS_ARE_XY_VALUES and
// ROUND_XY_TO_GRID, USE_MY_METRICS on the first when asked. Not yet in the
// font.
sfnt::Glyph _make_composite_glyph(const std::vector<ComponentTriple>& triples,
                                  bool use_my_metrics = true);
void _ensure_glyph_order(sfnt::Font& font, const std::string& name);
// Maps `cp` to `name` in every Unicode subtable of the character map.
void _set_cmap(sfnt::Font& font, std::uint32_t cp, const std::string& name);
// None when the outline table lacks the glyph, it cannot be drawn or it has
// no outline. Throws only for a font without an outline table.
std::optional<Bounds> _bounds_of_glyph(const sfnt::Font& font, const std::string& name);

// Plain reads of the outline table and the glyph order.
bool _has_glyph(const sfnt::Font& font, const std::string& name);
bool _in_glyph_order(const sfnt::Font& font, const std::string& name);
// Throws when the outline table has no glyph of that name.
const sfnt::Glyph& _get_glyph(const sfnt::Font& font, const std::string& name);

// Outlines as drawing steps: recorded from a glyph of the font, and a simple
// glyph made from such steps (throws for a step glyf cannot hold).
std::vector<sfnt::PenStep> _record_outline(const sfnt::Font& font, const std::string& name);
sfnt::Glyph _build_outline(const std::vector<sfnt::PenStep>& steps);
// Bounds of a glyph that is not in the font, components resolved in it; none
// when nothing can be drawn.
std::optional<Bounds> _bounds_of_outline(const sfnt::Font& font, const sfnt::Glyph& glyph);

// Adds a new glyph: puts it, gives it the metrics of `metrics_from` (for
// hmtx and for the per-glyph tables beside it), with `left_side_bearing` in
// place of that glyph's when given, and appends its name to the glyph order.
// On failure the glyph is taken out of the outline table again.
void _add_glyph(sfnt::Font& font, const std::string& name, sfnt::Glyph glyph,
                const std::string& metrics_from,
                std::optional<std::int16_t> left_side_bearing = std::nullopt);
// Gives each new glyph (first) the kerning, mark anchors and glyph classes
// of its model (second) in the kern, GPOS and GDEF tables. A table that
// cannot take them (damaged, or past its format's limits) is left as it was.
void _clone_layout(sfnt::Font& font,
                   const std::vector<std::pair<std::string, std::string>>& new_and_model);
// Takes out a glyph `_add_glyph` added, as far as that can be done; used to
// undo a letter whose later step failed. Never throws.
void _remove_added_glyph(sfnt::Font& font, const std::string& name) noexcept;

// Throws when the metrics table has no entry for the name.
sfnt::HorizontalMetrics _metrics(const sfnt::Font& font, const std::string& name);

// The font's own geometry, for placing a mark as the font would.
std::uint16_t _units_per_em(const sfnt::Font& font);
// post italicAngle in degrees (0 without post), and the hhea caret slope.
double _italic_angle(const sfnt::Font& font);
std::optional<sfnt::CaretSlope> _caret_slope(const sfnt::Font& font);
// OS/2 fsSelection or head macStyle says italic.
bool _declared_italic(const sfnt::Font& font);
// Where the font's GPOS attaches `mark` to `base`, at the font's location
// when one is set; none without GPOS, for a name outside the glyph order,
// or when no mark-to-base lookup does.
std::optional<sfnt::MarkAnchors> _mark_anchors(const sfnt::Font& font, const std::string& base,
                                               const std::string& mark);

// Glyph variations of a variable font (normalized coordinates, one per
// axis; 0 axes for a font that does not vary).
std::uint16_t _variation_axis_count(const sfnt::Font& font);
std::vector<sfnt::VariationRegion> _variation_regions(const sfnt::Font& font,
                                                      const std::string& name);
std::vector<std::vector<double>> _named_instance_locations(const sfnt::Font& font);
// The regions the layout tables' values vary in (GDEF's item variation
// store).
std::vector<sfnt::VariationRegion> _layout_variation_regions(const sfnt::Font& font);
// The font's own glyphs read at `location` until it is set back to empty.
void _set_location(sfnt::Font& font, std::vector<double> location);
void _set_glyph_variations(sfnt::Font& font, const std::string& name,
                           std::vector<sfnt::GlyphVariation> variations);

// The forms the font's GSUB uses for a glyph in a setting: what the single
// substitutions of the features `features` put for it; none without GSUB.
std::vector<std::string> _substitutes(const sfnt::Font& font, const std::string& name,
                                      std::span<const std::string_view> features);

// Naming table.
std::vector<sfnt::NameRecord> _name_records(const sfnt::Font& font);
std::string _decode_name(const sfnt::NameRecord& record);
void _set_name(sfnt::Font& font, const std::string& text, std::uint16_t name_id,
               std::uint16_t platform_id, std::uint16_t encoding_id, std::uint16_t language_id);

} // namespace turkify
