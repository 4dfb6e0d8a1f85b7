#pragma once

// Mark placement as the font itself would place the mark. Where the font's
// GPOS attaches the mark to the base, its anchors decide. Otherwise the
// fixed rules with what they overlook: the base's ink near the mark rather
// than its whole box, the italic slant, and gaps in proportion to the em.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "font_access.h"
#include "geometry.h"
#include "letters/mark_discovery.h"
#include "letters/mark_placement.h"
#include "repertoire.h"
#include "sfnt/layout.h"
#include "sfnt/pen.h"

namespace turkify {

// The share of the base's height, at its top (at its bottom for a cedilla),
// whose ink the mark is centred on: there the mark meets the letter, and a
// G's spur or an S's lower bowl do not pull it aside.
inline constexpr double INK_BAND_SHARE = 0.12;
// g's body, whose ink a mark above g is centred on: the band between these
// shares of its height above the baseline, below its ear and above its
// descender.
inline constexpr double G_BODY_LOW = 0.25;
inline constexpr double G_BODY_HIGH = 0.75;
// How many marks of the designer's own letters on a base it takes to say
// where the designer centres marks on it.
inline constexpr std::size_t WITNESSES_NEEDED = 2;
// A height the designer's letters of a case share: their marks set within
// CASE_HEIGHT_SPREAD of the em of one another, drawn with their bottoms
// within CASE_HEIGHT_DRAWING of the em of the new mark's.
inline constexpr double CASE_HEIGHT_SPREAD = 0.01;
inline constexpr double CASE_HEIGHT_DRAWING = 0.05;
// How much of a donor's cedilla's offset from its base's ink centre a new
// letter keeps (the rest from its own base's ink centre): the share that
// put most cedillas where designers put them.
inline constexpr double DONOR_RELATION_WEIGHT = 0.5;
// How far, in ems, a donor's mark may lie from where its base's anchors put
// it before its place is no longer carried to other bases.
inline constexpr double DONOR_DISAGREEMENT = 0.02;
// How far, in ems, a base's anchor for a mark may lie from the base's top
// (its bottom for a cedilla) and still stand for a place on it.
inline constexpr double STRAY_ANCHOR = 0.15;
// How much, in ems, a donor base's top may differ from the new base's before
// a mark above keeps its distance above the base rather than its height.
inline constexpr double DONOR_HEIGHT_DIFFERENCE = 0.03;
// Where a stem's lean is measured (shares of the glyph's height, clear of
// serifs and an italic l's foot), and the band around each height.
inline constexpr double STEM_LOW = 0.3;
inline constexpr double STEM_HIGH = 0.7;
inline constexpr double STEM_BAND = 0.01;
// The lean (run over rise) of stems a font that does not call itself
// italic must show, in every stem measured, to be taken as slanted.
inline constexpr double OBVIOUS_SLANT = 0.0875; // tan 5°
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
// The slope of a stem's edges, run over rise, measured between
// STEM_LOW and STEM_HIGH of the glyph's height; none for a glyph without
// ink at both heights.
std::optional<double> stem_slope(const std::vector<sfnt::PenStep>& steps, const Bounds& bounds);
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
// g's body band: G_BODY_LOW to G_BODY_HIGH of its height above the baseline.
InkBand g_body_band(const Bounds& base);
// Leftmost and rightmost x of the outline where its y lies in
// [y_low, y_high]: lines and quadratic curves exactly, cubic ones closely.
// None when no part of the outline lies there.
std::optional<std::pair<double, double>> ink_x_extent(const std::vector<sfnt::PenStep>& steps,
                                                      double y_low, double y_high);
// A centre measured at `from_y`, carried along the slant to `to_y`.
double slanted(double center, double slant, double from_y, double to_y);

// On a font.

// The font's slant: as post and hhea declare it, else, where the font calls
// itself italic or its stems lean obviously, the median lean of the stems
// of l, I and H.
double _font_slant(const sfnt::Font& font, const CodepointMap& cmap);

// The slant of one font at one location, measured by _font_slant when first
// asked for and kept: the letters a conversion adds never change l, I or H.
// A measurement that throws is not kept, so it throws again where it is next
// asked for, as it did before it was kept.
class FontSlant {
public:
  double of(const sfnt::Font& font, const CodepointMap& cmap) const;

private:
  mutable std::optional<double> m_slant;
};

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

// The marks of the designer's letters on the base (WITNESS_LETTERS), each
// at its offset from the base component.
struct WitnessMark {
  std::string mark_name;
  Offset offset;
  bool operator==(const WitnessMark&) const = default;
};
std::vector<WitnessMark> _witness_marks(const sfnt::Font& font, const CodepointMap& cmap,
                                        const std::string& base_name);

// The x offset that centres a mark above the base where the designer
// centres the marks of their own letters on it: on the median centre of at
// least WITNESSES_NEEDED witness marks, carried along the slant from their
// median height to the mark's (at `offset.y`). None with fewer witnesses
// and for a cedilla.
std::optional<int> _witnessed_x(const sfnt::Font& font, const CodepointMap& cmap,
                                const std::string& base_name, const std::string& mark_name,
                                std::string_view mark_kind, Offset offset, const FontSlant& slant);

// The height (y offset) at which the designer's letters of the case
// (WITNESS_LETTERS above capitals, or above small letters) set their marks,
// when at least WITNESSES_NEEDED do, all at one height (CASE_HEIGHT_SPREAD)
// and drawn about as high as this mark (CASE_HEIGHT_DRAWING): spacing marks
// drawn in place for the case keep the height they are drawn at. None
// otherwise.
std::optional<int> _case_height(const sfnt::Font& font, const CodepointMap& cmap,
                                const std::string& mark_name, bool capital);

// For a spacing mark on the base that GPOS does not attach but attaches the
// combining mark of its kind: the x offset that puts the spacing mark's
// centre where the anchors put the combining mark's. None when either glyph
// has no outline.
std::optional<int> _x_of_combining(const sfnt::Font& font, const std::string& mark_name,
                                   const AnchoredMark& combining);

// The mark where its donor carries it, moved by as much as the font's
// anchors for the mark's class lie apart on the donor's base and on `base`:
// the designer's own placement carried over to the new base. Tried with the
// mark's class, then with the combining mark's. None without a donor base,
// without anchors on both bases, or when the donor's mark lies more than
// DONOR_DISAGREEMENT of the em from where its own base's anchors put it.
std::optional<AnchoredMark> _carried_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                          const std::string& base_name, const MarkInfo& mark,
                                          std::string_view mark_kind);

// The capital form of a mark, which designers set over capitals: what the
// single substitutions of GSUB's `case` and `ccmp` put for the mark or for
// the combining mark of its kind, else a glyph named as a capital form of
// either ("breve.case", "uni0306.cap", "dotaccent.uc", or the name
// capitalised: "Breve"). None when the font has none, or when the mark is
// itself one.
std::optional<std::string> _capital_form(const sfnt::Font& font, const CodepointMap& cmap,
                                         const std::string& mark_name, std::string_view mark_kind);

// For a small letter whose mark came as a capital form (from a capital
// donor): the kind's plain mark (its first direct candidate). None when the
// mark is no capital form or the font has no plain one.
std::optional<std::string> _small_form(const sfnt::Font& font, const CodepointMap& cmap,
                                       const std::string& mark_name, std::string_view mark_kind);

// A capital letter's mark in its capital form, placed on the base by the
// form's own anchors where GPOS attaches it, else by the rules as the font
// would have them (the form's own height, no donor's). None without a
// capital form.
struct CapitalMark {
  std::string mark_name;
  Offset offset;
  bool anchored = false;
  bool operator==(const CapitalMark&) const = default;
};
std::optional<CapitalMark> _capital_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                         const std::string& base_name, const std::string& mark_name,
                                         std::string_view mark_kind, const FontSlant& slant);

// The offset by the rules as the font would have them: centred on the
// base's ink in its band (g's on its body, under its ear), along the slant,
// with scaled gaps and the donor's height whenever there is a donor; a
// cedilla keeps part of its donor's offset from the donor base's ink.
Offset _position_mark_as_font(const sfnt::Font& font, const CodepointMap& cmap,
                              const std::string& base_name, const std::string& mark_name,
                              std::string_view mark_kind,
                              std::optional<std::pair<int, int>> donor_xy, bool capital,
                              const std::optional<std::string>& donor_base, const FontSlant& slant,
                              std::optional<std::uint32_t> base_cp = std::nullopt,
                              int donor_rise = 0);

} // namespace turkify
