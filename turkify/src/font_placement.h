#pragma once

// Mark placement as the font itself would place the mark. Where the font's
// GPOS attaches the mark to the base, its anchors decide. Otherwise the
// fixed rules with what they overlook: the base's ink near the mark rather
// than its whole box, the italic slant, and gaps in proportion to the em.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "font_access.h"
#include "geometry.h"
#include "mark_discovery.h"
#include "mark_placement.h"
#include "repertoire.h"
#include "sfnt/layout.h"
#include "sfnt/pen.h"

namespace turkify {

// The share of the base's height, at its top (at its bottom for a cedilla),
// whose ink the mark is centred on: there the mark meets the letter, and a
// G's spur or an S's lower bowl do not pull it aside.
inline constexpr double INK_BAND_SHARE = 0.12;
// The em the fixed rules' gaps and tolerances were written for.
inline constexpr double RULES_UNITS_PER_EM = 1000;

struct CombiningMark {
  std::string_view mark_kind;
  std::uint32_t cp;
};
// The combining mark of each kind: the glyph a font's mark lookups cover
// where the spacing mark found by discovery is not covered.
inline constexpr std::array<CombiningMark, 4> COMBINING_MARKS{{
    {MARK_CEDILLA, 0x0327},
    {MARK_BREVE, 0x0306},
    {MARK_DIERESIS, 0x0308},
    {MARK_DOTACCENT, 0x0307},
}};

// Pure arithmetic, no font inside.

// Horizontal run per unit of height: -tan(italic angle), or the caret's run
// over its rise when the angle is 0; 0 for an upright font.
double slant_of(double italic_angle, std::optional<sfnt::CaretSlope> caret);
// The fixed rules' constants scaled to the em, a donor at (0, 0) counting.
VerticalRules font_vertical_rules(double units_per_em);

// The part of the base where its ink is measured: the top band of its
// height (the bottom band when the mark hangs below), and the height the
// measurement stands for (the band's middle).
struct InkBand {
  double y_low = 0;
  double y_high = 0;
  double y_measured = 0;
  bool operator==(const InkBand&) const = default;
};
InkBand ink_band(const Bounds& base, bool below);
// Leftmost and rightmost x of the outline where its y lies in
// [y_low, y_high]: lines and quadratic curves exactly, cubic ones closely.
// None when no part of the outline lies there.
std::optional<std::pair<double, double>> ink_x_extent(const std::vector<sfnt::PenStep>& steps,
                                                      double y_low, double y_high);
// A centre measured at `from_y`, carried along the slant to `to_y`.
double slanted(double center, double slant, double from_y, double to_y);

// On a font.

// The mark as the font's mark-to-base anchors place it on the base: the
// mark found, or else the font's combining mark of the kind (which then is
// the mark). None when GPOS attaches neither to the base.
struct AnchoredMark {
  std::string mark_name;
  Offset offset;
  bool operator==(const AnchoredMark&) const = default;
};
std::optional<AnchoredMark> _anchored_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                           const std::string& base_name,
                                           const std::string& mark_name,
                                           std::string_view mark_kind);

// The mark where its donor carries it, moved by as much as the font's
// anchors for the mark's class lie apart on the donor's base and on `base`:
// the designer's own placement carried over to the new base. Tried with the
// mark's class, then with the combining mark's. None without a donor base
// or without anchors on both bases.
std::optional<AnchoredMark> _carried_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                          const std::string& base_name, const MarkInfo& mark,
                                          std::string_view mark_kind);

// The offset by the rules as the font would have them: centred on the
// base's ink in its band, along the slant, with scaled gaps and the donor's
// height whenever there is a donor.
Offset _position_mark_as_font(const sfnt::Font& font, const std::string& base_name,
                              const std::string& mark_name, std::string_view mark_kind,
                              std::optional<std::pair<int, int>> donor_xy, bool capital,
                              const std::optional<std::string>& donor_base, int donor_rise = 0);

} // namespace turkify
