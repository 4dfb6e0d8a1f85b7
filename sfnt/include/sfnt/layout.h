#pragma once

// Kerning and mark positioning for glyphs added to a font: each new glyph is
// made to behave in the layout tables exactly like an existing model glyph.
// The functions work on raw table bytes and know nothing of how the glyphs
// were made.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sfnt/variation.h"

namespace sfnt {

class Font;

// A base anchor a clone takes instead of its model's: in every mark-to-base
// subtable that covers `mark_glyph` and the clone's model, for that mark's class, as a plain
// (format 1) anchor.
struct BaseAnchor {
  std::uint16_t mark_glyph = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool operator==(const BaseAnchor&) const = default;
};

// A glyph of the font (`new_glyph`) that should kern and take marks as
// `model_glyph` does. A model may have several clones; a clone is never
// itself treated as a model, and a clone of itself is ignored.
struct GlyphClone {
  std::uint16_t new_glyph = 0;
  std::uint16_t model_glyph = 0;
  // Where the clone's shape differs from its model's (ı cut from i): the
  // anchors it takes marks at instead of the model's. Where two name marks
  // of one class, the first counts; a class no mark of them names keeps the
  // model's anchor.
  std::vector<BaseAnchor> base_anchors = {};
};

// Each function returns the rewritten table, or std::nullopt when the table
// should be kept exactly as it is: nothing in it names a model glyph, the
// rewritten table would not fit the format's offset or count limits, or the
// table is damaged. None throws for damaged input, reads out of bounds or
// runs without bound.

// kern, Microsoft (version 0) or Apple (version 1) header. In format 0
// subtables every pair with a model on either side gains the same pair for
// each of its clones, pairs of two clones included; other formats are kept.
std::optional<std::vector<std::uint8_t>> clone_in_kern(std::span<const std::uint8_t> kern,
                                                       std::span<const GlyphClone> clones);

// GPOS pair adjustment (lookup type 2) and mark-to-base attachment (type 4),
// directly or behind Extension lookups; a clone's base anchors replace its
// model's in the mark-to-base subtables that cover their marks. Rewritten subtables are appended to
// the table and the references to them repointed; everything else keeps its
// bytes and place. A lookup whose new subtables lie beyond the reach of its
// 16-bit offsets is turned into an Extension lookup in place.
std::optional<std::vector<std::uint8_t>> clone_in_gpos(std::span<const std::uint8_t> gpos,
                                                       std::span<const GlyphClone> clones);

// GDEF glyph class and mark attachment class definitions: each clone takes
// its model's class.
std::optional<std::vector<std::uint8_t>> clone_in_gdef(std::span<const std::uint8_t> gdef,
                                                       std::span<const GlyphClone> clones);

// Applies the three to the font's kern, GPOS and GDEF tables and replaces
// those that changed. Returns the tags of the replaced tables, in that order.
std::vector<std::string> clone_glyph_layout(Font& font, std::span<const GlyphClone> clones);

// Where a mark-to-base attachment puts a mark: the base glyph's anchor for
// the mark's class and the mark glyph's own anchor, in font units. The mark
// goes at base anchor minus mark anchor.
struct MarkAnchors {
  std::int16_t base_x = 0;
  std::int16_t base_y = 0;
  std::int16_t mark_x = 0;
  std::int16_t mark_y = 0;
  bool operator==(const MarkAnchors&) const = default;
};

// The anchors of the first mark-to-base subtable (lookup type 4, directly or
// behind Extension lookups; lookups in list order) that covers `mark_glyph`
// and gives `base_glyph` an anchor for the mark's class. None when no
// subtable does, and for a damaged table; never throws.
std::optional<MarkAnchors> mark_to_base_anchors(std::span<const std::uint8_t> gpos,
                                                std::uint16_t base_glyph, std::uint16_t mark_glyph);

// The same anchors at a normalized location of a variable font: format-3
// anchors move by the deltas their variation index tables reach in GDEF's
// item variation store (`gdef` may be empty). Never throws.
std::optional<MarkAnchors> mark_to_base_anchors_at(std::span<const std::uint8_t> gpos,
                                                   std::span<const std::uint8_t> gdef,
                                                   std::uint16_t base_glyph,
                                                   std::uint16_t mark_glyph,
                                                   const std::vector<double>& location);
// The regions of GDEF's item variation store; empty without one or for a
// damaged table.
std::vector<VariationRegion> layout_variation_regions(std::span<const std::uint8_t> gdef);

// The glyphs that the single substitutions (lookup type 1, directly or
// behind Extension lookups) of the features tagged `features` put for
// `glyph`, in lookup order, each once. Lookups reached only through
// contextual ones are not followed. Empty when none does, and for a
// damaged table; never throws.
std::vector<std::uint16_t> single_substitutes(std::span<const std::uint8_t> gsub,
                                              std::uint16_t glyph,
                                              std::span<const std::string_view> features);

// The caret's direction from hhea (caretSlopeRise, caretSlopeRun): upright
// is rise 1, run 0; a caret leaning right has a positive run.
struct CaretSlope {
  std::int16_t rise = 1;
  std::int16_t run = 0;
  bool operator==(const CaretSlope&) const = default;
};
// None when the font has no hhea table long enough to hold the two fields.
std::optional<CaretSlope> caret_slope(const Font& font);

// Whether the font calls itself italic: OS/2 fsSelection bit 0 (ITALIC) or
// head macStyle bit 1 (Italic). False where the tables are missing or too
// short to hold the field.
bool declared_italic(const Font& font);

} // namespace sfnt
