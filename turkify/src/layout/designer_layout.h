#pragma once

// The new letters join the font's layout as the designer would have made
// it: their hinting and their kerning made for them, not copied.

#include <vector>

#include "layout/kerning.h"
#include "turkify/convert.h"

namespace turkify {

// Hints the new glyphs (ı from i's program or a stem program, composites
// with a mark kept clear of their base) and joins them to the kerning and
// mark tables with kerning measured on their outlines and ı's marks above
// at anchors of its own (dotless_base_anchors); each created
// entry's "how" tells what was made for its letter.
void join_layout_as_designer(sfnt::Font& font, const std::vector<NewGlyph>& new_glyphs,
                             std::vector<CreatedEntry>& created);

} // namespace turkify
