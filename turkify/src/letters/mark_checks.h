#pragma once

// Whether a mark about to be set on a base looks like the mark it stands
// for: a dieresis two similar pieces side by side, a dot one compact piece,
// a breve one piece no taller than wide without a counter (a circumflex
// much the same), a cedilla one piece
// hanging below the baseline at the base's foot; each no wider than the
// base's ink, no taller than a share of the x-height, a dot about the size
// of i's. Names and codes can lie (a font of another encoding, a picture
// font), and a mark of another scale makes a wrong letter as surely.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font_access.h"
#include "letters/guide_lines.h"
#include "sfnt/pen.h"

namespace turkify {

// A mark's ink, each piece a contour with those lying inside its box.
struct MarkInk {
  std::vector<Bounds> pieces;
  bool has_counter = false; // a piece holds a contour of the other direction
};

// What the checks measure the font by.
struct FontMeasures {
  double units_per_em = 1000;
  std::optional<double> x_height;   // highest top of x z v w u n m
  std::optional<Bounds> i_dot;      // i's dot, apart from its stem
  bool own_cedilla_letters = false; // Ç ç Ş ş Ţ ţ of its own, which attach theirs
  // The font's own accented letters set the mark on a base narrower than
  // it (a full-width mark on a half-width letter): so may a new one.
  bool wide_as_own = false;
  // Lines drawn into every letter (ruled paper), left out of what is measured.
  std::set<ContourKey> guides;
  // The mean stroke of the font's own spacing marks: their texture.
  std::optional<double> marks_stroke;
};

// How much wider or taller than i's dot a dot may be, or narrower.
inline constexpr double DOT_SIZE_FACTOR = 1.9;
// A dieresis's two pieces: smaller over larger, width and height.
inline constexpr double PIECE_SIMILARITY = 0.6;
// How far apart a dieresis's pieces' centres may stand in height, of the
// taller piece.
inline constexpr double LEVEL_SHARE = 0.75;
// How narrow a circumflex may be, of its height: a steep roof, not a stroke.
inline constexpr double CIRCUMFLEX_SHARE = 0.8;
// How far a mark may reach past the base's ink (or the x-height, over a
// narrower base) on either side, of the em.
inline constexpr double WIDTH_ALLOWANCE_SHARE = 0.05;
// How tall a mark above may be, of the x-height.
inline constexpr double MAX_MARK_HEIGHT_OF_X = 0.75;
// How far below the base's foot a cedilla may begin in a font whose own
// cedilla letters show how they attach, of the em; how far up into the
// letter it may reach, of the x-height.
inline constexpr double CEDILLA_GAP_SHARE = 0.06;
inline constexpr double CEDILLA_RISE_OF_X = 0.35;

MarkInk measure_ink(const std::vector<sfnt::PenStep>& outline);
FontMeasures measure_font(const sfnt::Font& font, const CodepointMap& cmap,
                          const std::set<ContourKey>& guides = {});

// Whether `ink`, moved by `offset` onto a base whose ink is `base`, passes
// the checks of `mark_kind`. `drawn` is where its source sets it (a donor's
// offset; none for a mark glyph on its own): a cedilla drawn above the
// baseline is some other mark, wherever the rules would move it.
bool mark_is_sound(std::string_view mark_kind, const MarkInk& ink, Offset offset,
                   const Bounds& base, const FontMeasures& font, Offset drawn = {});

// The same for a mark glyph of the font, or a mark's outline, on the base
// glyph `base_name`, by the font's `measures` (measure_font of the source's
// map). A mark or base that cannot be drawn is not sound, nor a mark glyph
// drawn on the font's guide lines: it would bring them into the letter twice.
bool _glyph_mark_is_sound(const sfnt::Font& font, const CodepointMap& cmap,
                          const FontMeasures& measures, std::string_view mark_kind,
                          const std::string& base_name, const std::string& mark_name, Offset offset,
                          Offset drawn = {});
// Whether one of the font's own accented letters of the kind (its donors)
// carries the mark glyph on a base narrower than the mark.
bool _own_letters_set_it_wide(const sfnt::Font& font, const CodepointMap& cmap,
                              std::string_view mark_kind, const std::string& mark_name);
bool _outline_mark_is_sound(const sfnt::Font& font, const FontMeasures& measures,
                            std::string_view mark_kind, const std::string& base_name,
                            const std::vector<sfnt::PenStep>& outline, Offset offset,
                            Offset drawn = {});

} // namespace turkify
