#pragma once

// Where a mark above sits on a form of its base (a small capital, an
// alternate): as far above the form's top as the font's own accented
// letters in that form carry theirs (adieresis.sc over a.sc), the same kind
// of mark first. Many fonts set the marks of their small capitals higher
// over them than those of the small letters, so a small letter's placement
// does not carry over.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font_access.h"
#include "repertoire.h"
#include "sfnt/pen.h"

namespace turkify {

// A letter the designer draws with a mark above its base; `mark_kind` is
// empty for the kinds the engine builds no letter with (acute, ring …).
// Small i and j are left out: their forms may keep a dot beneath the mark.
struct AccentedLetter {
  std::uint32_t cp;
  std::uint32_t base_cp;
  std::string_view mark_kind;
};

inline constexpr std::string_view OTHER_MARK = "";

// clang-format off
inline constexpr AccentedLetter ACCENTED_LETTERS[] = {
    {0x00C0, 'A', OTHER_MARK}, {0x00C1, 'A', OTHER_MARK}, {0x00C2, 'A', MARK_CIRCUMFLEX},
    {0x00C3, 'A', OTHER_MARK}, {0x00C4, 'A', MARK_DIERESIS}, {0x00C5, 'A', OTHER_MARK},
    {0x00C8, 'E', OTHER_MARK}, {0x00C9, 'E', OTHER_MARK}, {0x00CA, 'E', MARK_CIRCUMFLEX},
    {0x00CB, 'E', MARK_DIERESIS}, {0x00CC, 'I', OTHER_MARK}, {0x00CD, 'I', OTHER_MARK},
    {0x00CE, 'I', MARK_CIRCUMFLEX}, {0x00CF, 'I', MARK_DIERESIS}, {0x00D1, 'N', OTHER_MARK},
    {0x00D2, 'O', OTHER_MARK}, {0x00D3, 'O', OTHER_MARK}, {0x00D4, 'O', MARK_CIRCUMFLEX},
    {0x00D5, 'O', OTHER_MARK}, {0x00D6, 'O', MARK_DIERESIS}, {0x00D9, 'U', OTHER_MARK},
    {0x00DA, 'U', OTHER_MARK}, {0x00DB, 'U', MARK_CIRCUMFLEX}, {0x00DC, 'U', MARK_DIERESIS},
    {0x00DD, 'Y', OTHER_MARK},
    {0x00E0, 'a', OTHER_MARK}, {0x00E1, 'a', OTHER_MARK}, {0x00E2, 'a', MARK_CIRCUMFLEX},
    {0x00E3, 'a', OTHER_MARK}, {0x00E4, 'a', MARK_DIERESIS}, {0x00E5, 'a', OTHER_MARK},
    {0x00E8, 'e', OTHER_MARK}, {0x00E9, 'e', OTHER_MARK}, {0x00EA, 'e', MARK_CIRCUMFLEX},
    {0x00EB, 'e', MARK_DIERESIS}, {0x00F1, 'n', OTHER_MARK}, {0x00F2, 'o', OTHER_MARK},
    {0x00F3, 'o', OTHER_MARK}, {0x00F4, 'o', MARK_CIRCUMFLEX}, {0x00F5, 'o', OTHER_MARK},
    {0x00F6, 'o', MARK_DIERESIS}, {0x00F9, 'u', OTHER_MARK}, {0x00FA, 'u', OTHER_MARK},
    {0x00FB, 'u', MARK_CIRCUMFLEX}, {0x00FC, 'u', MARK_DIERESIS}, {0x00FD, 'y', OTHER_MARK},
    {0x00FF, 'y', MARK_DIERESIS},
    {0x0100, 'A', OTHER_MARK}, {0x0101, 'a', OTHER_MARK}, {0x0102, 'A', MARK_BREVE},
    {0x0103, 'a', MARK_BREVE}, {0x0106, 'C', OTHER_MARK}, {0x0107, 'c', OTHER_MARK},
    {0x0108, 'C', MARK_CIRCUMFLEX}, {0x0109, 'c', MARK_CIRCUMFLEX}, {0x010A, 'C', MARK_DOTACCENT},
    {0x010B, 'c', MARK_DOTACCENT}, {0x010C, 'C', OTHER_MARK}, {0x010D, 'c', OTHER_MARK},
    {0x010E, 'D', OTHER_MARK}, {0x0112, 'E', OTHER_MARK}, {0x0113, 'e', OTHER_MARK},
    {0x0114, 'E', MARK_BREVE}, {0x0115, 'e', MARK_BREVE}, {0x0116, 'E', MARK_DOTACCENT},
    {0x0117, 'e', MARK_DOTACCENT}, {0x011A, 'E', OTHER_MARK}, {0x011B, 'e', OTHER_MARK},
    {0x011C, 'G', MARK_CIRCUMFLEX}, {0x011D, 'g', MARK_CIRCUMFLEX}, {0x011E, 'G', MARK_BREVE},
    {0x011F, 'g', MARK_BREVE}, {0x0120, 'G', MARK_DOTACCENT}, {0x0121, 'g', MARK_DOTACCENT},
    {0x0124, 'H', MARK_CIRCUMFLEX}, {0x0125, 'h', MARK_CIRCUMFLEX}, {0x0128, 'I', OTHER_MARK},
    {0x012A, 'I', OTHER_MARK}, {0x012C, 'I', MARK_BREVE}, {0x0130, 'I', MARK_DOTACCENT},
    {0x0134, 'J', MARK_CIRCUMFLEX}, {0x0139, 'L', OTHER_MARK}, {0x013A, 'l', OTHER_MARK},
    {0x0143, 'N', OTHER_MARK}, {0x0144, 'n', OTHER_MARK}, {0x0147, 'N', OTHER_MARK},
    {0x0148, 'n', OTHER_MARK}, {0x014C, 'O', OTHER_MARK}, {0x014D, 'o', OTHER_MARK},
    {0x014E, 'O', MARK_BREVE}, {0x014F, 'o', MARK_BREVE}, {0x0150, 'O', OTHER_MARK},
    {0x0151, 'o', OTHER_MARK}, {0x0154, 'R', OTHER_MARK}, {0x0155, 'r', OTHER_MARK},
    {0x0158, 'R', OTHER_MARK}, {0x0159, 'r', OTHER_MARK}, {0x015A, 'S', OTHER_MARK},
    {0x015B, 's', OTHER_MARK}, {0x015C, 'S', MARK_CIRCUMFLEX}, {0x015D, 's', MARK_CIRCUMFLEX},
    {0x0160, 'S', OTHER_MARK}, {0x0161, 's', OTHER_MARK}, {0x0164, 'T', OTHER_MARK},
    {0x0168, 'U', OTHER_MARK}, {0x0169, 'u', OTHER_MARK}, {0x016A, 'U', OTHER_MARK},
    {0x016B, 'u', OTHER_MARK}, {0x016C, 'U', MARK_BREVE}, {0x016D, 'u', MARK_BREVE},
    {0x016E, 'U', OTHER_MARK}, {0x016F, 'u', OTHER_MARK}, {0x0170, 'U', OTHER_MARK},
    {0x0171, 'u', OTHER_MARK}, {0x0174, 'W', MARK_CIRCUMFLEX}, {0x0175, 'w', MARK_CIRCUMFLEX},
    {0x0176, 'Y', MARK_CIRCUMFLEX}, {0x0177, 'y', MARK_CIRCUMFLEX}, {0x0178, 'Y', MARK_DIERESIS},
    {0x0179, 'Z', OTHER_MARK}, {0x017A, 'z', OTHER_MARK}, {0x017B, 'Z', MARK_DOTACCENT},
    {0x017C, 'z', MARK_DOTACCENT}, {0x017D, 'Z', OTHER_MARK}, {0x017E, 'z', OTHER_MARK},
};
// clang-format on

// The letters of ACCENTED_LETTERS and their bases: asked of the character
// map with the engine's other code points.
std::span<const std::uint32_t> form_mark_code_points();

// How far the lowest contour of `letter` lying wholly above `base_top`
// stands above it: the gap under the letter's mark. None when no contour
// lies above.
std::optional<double> mark_gap_over(const std::vector<sfnt::PenStep>& letter, double base_top);

// One accented letter's mark in a form: its kind, its gap over the form's
// top, and how much more that is than its gap over the letter's own base
// (none where that cannot be measured).
struct FormGap {
  std::string_view mark_kind;
  double gap = 0;
  std::optional<double> rise;
  bool operator==(const FormGap&) const = default;
};

// The gap a mark of `mark_kind` takes in the form: the median of the same
// kind's gaps where at least WITNESSES_NEEDED letters show one (marks of a
// kind keep one height); else the letter's own gap over its base
// (`letter_gap`) raised by the median rise of the other marks, where as
// many show one (a form lifts all its marks alike); none otherwise.
std::optional<double> witnessed_gap(const std::vector<FormGap>& gaps, std::string_view mark_kind,
                                    std::optional<double> letter_gap);

// The gap under the mark of `letter` over `base`'s top, on the font as it
// stands; none where either cannot be drawn or no contour lies above.
std::optional<double> letter_mark_gap(const sfnt::Font& font, const std::string& letter,
                                      const std::string& base);

// The glyph a form puts for a glyph (what one lookup substitutes), if any.
using FormOf = std::function<std::optional<std::string>(const std::string& glyph)>;

// The gaps of the font's own accented letters of the case (capitals, or
// small letters) in a form: each letter of ACCENTED_LETTERS that `cmap`
// maps, with its base, where the form takes both, measured on the letter's
// form over the base's form.
std::vector<FormGap> form_gaps(const sfnt::Font& font, const CodepointMap& cmap, const FormOf& form,
                               bool capital);

} // namespace turkify
