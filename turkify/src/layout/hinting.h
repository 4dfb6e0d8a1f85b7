#pragma once

// ı's glyph program in a hinted font: i's own where it holds for ı's
// points, else one that keeps ı's stem on the font's grid.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font_access.h"

namespace turkify {

enum class DotlessHinting {
  none, // the font is not hinted, or ı is no simple glyph: ı stays as it is
  kept, // i's program: on ı's points, or on i's with the dot drawn as nothing
  made, // a stem program through the font's control values
};

// The glyph ı (`glyph`, cut from the font's `i`) becomes with its program,
// and which program it is; none where ı stays as it is. Changes nothing.
struct HintedDotless {
  DotlessHinting kind = DotlessHinting::none;
  sfnt::Glyph glyph;
};
std::optional<HintedDotless> hinted_dotless(const sfnt::Font& font, sfnt::Glyph glyph,
                                            const std::string& i);

// Gives the glyph `dotless` (cut from `i`) its glyph program. i's program is
// kept as it is when ı's points are i's first points, unchanged, and every
// point and contour the program refers to is one of ı's; else, when ı is i
// less some contours, ı takes i's points with those contours drawn as a
// line of no width and i's program with an ending that folds them onto the
// stem. Existing glyphs, fpgm, prep and cvt are never changed; variable
// fonts are left as they are.
DotlessHinting hint_dotless_i(sfnt::Font& font, const std::string& dotless, const std::string& i);

// Gives the new composite `name` (a base and a mark above or below it, both
// simple glyphs) a program that keeps a row of pixels empty between the
// mark and the base, in a hinted font; true when it did. Marks that reach into their
// base's height (a cedilla joining its letter) are left as they are.
bool hint_mark_gap(sfnt::Font& font, const std::string& name);
// The program hint_mark_gap gives `composite` (its mark component's glyph
// `mark`, which need not be in the font yet); none where it gives none.
std::optional<std::vector<std::uint8_t>>
mark_gap_program(const sfnt::Font& font, const sfnt::Glyph& composite, const sfnt::Glyph& mark);

// The "how" of a created letter with `note` (a text of texts.h) added,
// before the anchored mark's ending, which stays last.
std::string with_layout_note(const std::string& how, std::string_view note);

} // namespace turkify
