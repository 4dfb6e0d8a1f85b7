#pragma once

// The ccmp rule of fonts that position marks: i before a combining mark
// above becomes ı, so that "i + U+0307" shows one dot and "i + U+0308" no
// stray one.

#include <optional>

#include "font_access.h"
#include "sfnt/substitution_table.h"

namespace turkify {

// The glyphs the font maps the combining marks drawn above their base to,
// in glyph order.
sfnt::gsub::GlyphList marks_above(const sfnt::Font& font);

// Adds the rule where the font positions marks (has GPOS) and its own ccmp
// has none for i; `turkish_i` follows the same rule. True when added.
bool add_dotless_before_marks(sfnt::gsub::SubstitutionTable& table, const sfnt::Font& font,
                              sfnt::gsub::GlyphId i, sfnt::gsub::GlyphId dotless_i,
                              std::optional<sfnt::gsub::GlyphId> turkish_i);

} // namespace turkify
