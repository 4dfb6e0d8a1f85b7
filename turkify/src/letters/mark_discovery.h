#pragma once

// Mark discovery: which glyph the font uses for a mark, and where an accented
// letter of the font carries it. Reads only; never changes the font or the map.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "font_access.h"
#include "repertoire.h"

namespace turkify {

struct MarkInfo {
  std::string mark_name;
  int dx = 0; // offset of the mark in the donor it came from; 0 when found directly
  int dy = 0;
  std::optional<std::string> donor_base; // the donor's base glyph
  bool operator==(const MarkInfo&) const = default;
};

// A component of a composite, with its offset.
struct PlacedComponent {
  std::string glyph_name;
  int x = 0;
  int y = 0;
  bool operator==(const PlacedComponent&) const = default;
};

// Letters decided but not in the font, by code point: a donor among them
// lends its mark as its glyph will once it is added. So the analysis of a
// font follows the chain a conversion makes, letter by letter.
using PlannedGlyphs = std::map<std::uint32_t, sfnt::Glyph>;

// A direct candidate: a code point or a glyph name.
using MarkCandidate = std::variant<std::uint32_t, std::string_view>;

struct MarkCandidateRow {
  std::string_view mark_kind;
  std::array<MarkCandidate, 6> candidates; // spacing mark, combining mark, then names
};

inline constexpr std::array<MarkCandidateRow, 5> MARK_CANDIDATES{{
    {MARK_BREVE,
     {0x02D8u, 0x0306u, std::string_view("breve"), std::string_view("brevecmb"),
      std::string_view("uni02D8"), std::string_view("uni0306")}},
    {MARK_CEDILLA,
     {0x00B8u, 0x0327u, std::string_view("cedilla"), std::string_view("cedillacmb"),
      std::string_view("uni00B8"), std::string_view("uni0327")}},
    {MARK_DIERESIS,
     {0x00A8u, 0x0308u, std::string_view("dieresis"), std::string_view("dieresiscmb"),
      std::string_view("uni00A8"), std::string_view("uni0308")}},
    {MARK_DOTACCENT,
     {0x02D9u, 0x0307u, std::string_view("dotaccent"), std::string_view("dotaccentcmb"),
      std::string_view("uni02D9"), std::string_view("uni0307")}},
    {MARK_CIRCUMFLEX,
     {0x02C6u, 0x0302u, std::string_view("circumflex"), std::string_view("circumflexcmb"),
      std::string_view("uni02C6"), std::string_view("uni0302")}},
}};

inline constexpr std::array<std::uint32_t, 4> BREVE_DONORS{0x0103, 0x0102, 0x016D, 0x016C};
inline constexpr std::array<std::uint32_t, 6> CEDILLA_DONORS{0x00E7, 0x00C7, 0x0163,
                                                             0x0162, 0x015F, 0x015E};
inline constexpr std::array<std::uint32_t, 10> DIERESIS_DONORS{
    0x00E4, 0x00C4, 0x00EB, 0x00CB, 0x00EF, 0x00CF, 0x00F6, 0x00D6, 0x00FC, 0x00DC};
inline constexpr std::array<std::uint32_t, 2> DOTACCENT_DONORS{0x0130, 0x017F};
inline constexpr std::array<std::uint32_t, 10> CIRCUMFLEX_DONORS{
    0x00E2, 0x00C2, 0x00EA, 0x00CA, 0x00F4, 0x00D4, 0x00FB, 0x00DB, 0x00EE, 0x00CE};

struct DonorRow {
  std::string_view mark_kind;
  std::span<const std::uint32_t> donors;
};

inline constexpr std::array<DonorRow, 5> COMPOSITE_DONORS{{
    {MARK_BREVE, BREVE_DONORS},
    {MARK_CEDILLA, CEDILLA_DONORS},
    {MARK_DIERESIS, DIERESIS_DONORS},
    {MARK_DOTACCENT, DOTACCENT_DONORS},
    {MARK_CIRCUMFLEX, CIRCUMFLEX_DONORS},
}};

// The base letter of each donor letter, so a donor's base component can be
// told from its mark. ſ has none. The dotless i of ï is named 0x0131.
struct DonorBase {
  std::uint32_t donor_cp;
  std::optional<std::uint32_t> base_cp;
};
inline constexpr std::array<DonorBase, 40> _DONOR_BASE_CP{{
    {0x0103, 0x0061}, {0x0102, 0x0041},       {0x016D, 0x0075}, {0x016C, 0x0055}, {0x00E7, 0x0063},
    {0x00C7, 0x0043}, {0x0163, 0x0074},       {0x0162, 0x0054}, {0x015F, 0x0073}, {0x015E, 0x0053},
    {0x00E4, 0x0061}, {0x00C4, 0x0041},       {0x00EB, 0x0065}, {0x00CB, 0x0045}, {0x00EF, 0x0131},
    {0x00CF, 0x0049}, {0x00F6, 0x006F},       {0x00D6, 0x004F}, {0x00FC, 0x0075}, {0x00DC, 0x0055},
    {0x0130, 0x0049}, {0x017F, std::nullopt}, {0x017B, 0x005A}, {0x0116, 0x0045}, {0x0120, 0x0047},
    {0x010A, 0x0043}, {0x017C, 0x007A},       {0x0117, 0x0065}, {0x0121, 0x0067}, {0x010B, 0x0063},
    {0x00E2, 0x0061}, {0x00C2, 0x0041},       {0x00EA, 0x0065}, {0x00CA, 0x0045}, {0x00F4, 0x006F},
    {0x00D4, 0x004F}, {0x00FB, 0x0075},       {0x00DB, 0x0055}, {0x00EE, 0x0131}, {0x00CE, 0x0049},
}};

// The dot accent's donors beyond İ and ſ, for placement as the font would:
// the designer's other letters with a dot above, which say where the
// designer sets the dot over a letter of that case; E first, whose flat
// top is most like I's.
inline constexpr std::array<std::uint32_t, 8> FONT_DOT_DONORS{0x0116, 0x017B, 0x0120, 0x010A,
                                                              0x0117, 0x017C, 0x0121, 0x010B};

// The designer's other letters with a mark above each base the engine
// builds on: where their marks sit says where the designer centres a mark
// on that base. (Under S and s only Ș and ș would say it, one each: too few.)
struct WitnessLetter {
  std::uint32_t cp;
  std::uint32_t base_cp;
};
inline constexpr std::array<WitnessLetter, 59> WITNESS_LETTERS{{
    {0x0106, 'C'}, {0x0108, 'C'}, {0x010A, 'C'}, {0x010C, 'C'}, {0x0107, 'c'}, {0x0109, 'c'},
    {0x010B, 'c'}, {0x010D, 'c'}, {0x011C, 'G'}, {0x0120, 'G'}, {0x01E6, 'G'}, {0x01F4, 'G'},
    {0x011D, 'g'}, {0x0121, 'g'}, {0x01E7, 'g'}, {0x01F5, 'g'}, {0x00CC, 'I'}, {0x00CD, 'I'},
    {0x00CE, 'I'}, {0x00CF, 'I'}, {0x0128, 'I'}, {0x012A, 'I'}, {0x012C, 'I'}, {0x00D2, 'O'},
    {0x00D3, 'O'}, {0x00D4, 'O'}, {0x00D5, 'O'}, {0x014C, 'O'}, {0x014E, 'O'}, {0x0150, 'O'},
    {0x00F2, 'o'}, {0x00F3, 'o'}, {0x00F4, 'o'}, {0x00F5, 'o'}, {0x014D, 'o'}, {0x014F, 'o'},
    {0x0151, 'o'}, {0x015A, 'S'}, {0x015C, 'S'}, {0x0160, 'S'}, {0x015B, 's'}, {0x015D, 's'},
    {0x0161, 's'}, {0x00D9, 'U'}, {0x00DA, 'U'}, {0x00DB, 'U'}, {0x0168, 'U'}, {0x016A, 'U'},
    {0x016C, 'U'}, {0x016E, 'U'}, {0x0170, 'U'}, {0x00F9, 'u'}, {0x00FA, 'u'}, {0x00FB, 'u'},
    {0x0169, 'u'}, {0x016B, 'u'}, {0x016D, 'u'}, {0x016F, 'u'}, {0x0171, 'u'},
}};

// The letters whose stems show a font's slant where it declares none.
inline constexpr std::array<std::uint32_t, 3> STEM_LETTERS{'l', 'I', 'H'};

// Every code point the engine looks up in a font's map, sorted: the letters
// and their bases, i and ı, the marks' direct candidates, the donors and
// their bases, and the stem letters. A map of these entries alone answers
// each lookup of the engine as the font's whole map does.
std::span<const std::uint32_t> engine_code_points();

// The donor search order: `preferred`, then the kind's row, each code point
// at its first place only.
std::vector<std::uint32_t> donor_order(std::span<const std::uint32_t> preferred,
                                       std::string_view mark_kind);
// The direct candidates of a mark kind (empty for an unknown kind).
std::span<const MarkCandidate> mark_candidates(std::string_view mark_kind);
// The donors of a mark kind's own row (empty for an unknown kind).
std::span<const std::uint32_t> composite_donors(std::string_view mark_kind);
// The donors tried before the row, by mark kind and capital flag.
std::vector<std::uint32_t> preferred_donors(std::string_view mark_kind, bool capital);

// The glyph the font uses for `mark_kind`, from a donor composite, a direct
// candidate or (dot accent only) the dot of i; none when there is none.
std::optional<MarkInfo> _find_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                   std::string_view mark_kind, bool capital = false,
                                   const PlannedGlyphs* planned = nullptr);
// As _find_mark, but a donor of the letter's own case comes before the
// donors of the other case, a dot accent is also taken from the case's
// FONT_DOT_DONORS (before the other case), and a Ţ or ţ drawn with a comma
// below lends no cedilla to a font that has its own cedilla glyph.
std::optional<MarkInfo> _find_mark_same_case(const sfnt::Font& font, const CodepointMap& cmap,
                                             std::string_view mark_kind, bool capital,
                                             const PlannedGlyphs* planned = nullptr);
// Whether a donor's base glyph is a capital letter (A…Z) or a small one, by
// the donor base letter that maps to it; none when it maps to none.
std::optional<bool> _donor_base_is_capital(const CodepointMap& cmap, const std::string& base_name);
// Whether a donor letter is a capital (ſ and ï are not).
bool _donor_is_capital(std::uint32_t donor_cp);
// The first donor in the order (preferred, then the kind's row, each code
// point once) that lends a mark.
std::optional<MarkInfo> _extract_mark_from_composites(
    const sfnt::Font& font, const CodepointMap& cmap, std::string_view mark_kind,
    std::span<const std::uint32_t> preferred_cps = {}, const PlannedGlyphs* planned = nullptr);
std::optional<std::string> _find_glyph_by_candidates(const sfnt::Font& font,
                                                     const CodepointMap& cmap,
                                                     std::span<const MarkCandidate> candidates);
// The dot component of a composite i, with its offset.
std::optional<PlacedComponent> _dot_from_i(const sfnt::Font& font, const CodepointMap& cmap);

// Components that count in a composite: those whose glyph has a bounding box
// of some width and height. Invisible helper points and empty glyphs do not.
std::vector<PlacedComponent> _counted_components(const sfnt::Font& font, const sfnt::Glyph& glyph);
// Whether a glyph is a direct candidate of the kind, by the code point that
// maps to it or by its name.
bool _is_mark_candidate(const CodepointMap& cmap, std::string_view mark_kind,
                        const std::string& glyph_name);
// Which counted component of a donor is its mark; none when the donor lends
// nothing (fewer than two counted, or a mark split over several components).
std::optional<std::size_t> _donor_mark_index(const CodepointMap& cmap, std::string_view mark_kind,
                                             std::uint32_t donor_cp,
                                             const std::vector<PlacedComponent>& counted);
// Which counted component of i is its dot; none with fewer than two.
std::optional<std::size_t> _dot_index(const CodepointMap& cmap,
                                      const std::vector<PlacedComponent>& counted);
// Whether a glyph name is the font's dotless i: the glyph U+0131 maps to, or
// one of the names "dotlessi" and "uni0131".
bool _is_dotless_i(const CodepointMap& cmap, const std::string& glyph_name);

} // namespace turkify
