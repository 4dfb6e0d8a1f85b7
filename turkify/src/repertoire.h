#pragma once

// The twelve Turkish letters the engine adds, and how each is built.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "turkify/records.h"

namespace turkify {

// Mark kinds, as the texts the results carry.
inline constexpr std::string_view MARK_BREVE = "breve";
inline constexpr std::string_view MARK_CEDILLA = "cedilla";
inline constexpr std::string_view MARK_DIERESIS = "dieresis";
inline constexpr std::string_view MARK_DOTACCENT = "dotaccent";
inline constexpr std::string_view MARK_CIRCUMFLEX = "circumflex";

struct TurkishChar {
  std::uint32_t cp;
  std::string_view glyph_name; // the name a newly built glyph starts from
  std::string_view letter;     // UTF-8
};

struct Recipe {
  std::uint32_t cp;
  std::uint32_t base_cp;
  std::optional<std::string_view> mark_kind; // none for the dotless i
  bool capital;
};

// Every per-letter loop walks this order: grouped by base letter, capital
// first (not code-point order).
inline constexpr std::array<TurkishChar, 12> TURKISH_CHARS{{
    {0x00C7, "Ccedilla", "Ç"},
    {0x00E7, "ccedilla", "ç"},
    {0x011E, "Gbreve", "Ğ"},
    {0x011F, "gbreve", "ğ"},
    {0x0130, "Idotaccent", "İ"},
    {0x0131, "dotlessi", "ı"},
    {0x00D6, "Odieresis", "Ö"},
    {0x00F6, "odieresis", "ö"},
    {0x015E, "Scedilla", "Ş"},
    {0x015F, "scedilla", "ş"},
    {0x00DC, "Udieresis", "Ü"},
    {0x00FC, "udieresis", "ü"},
}};

inline constexpr std::array<Recipe, 12> RECIPES{{
    {0x00C7, 0x0043, MARK_CEDILLA, true},
    {0x00E7, 0x0063, MARK_CEDILLA, false},
    {0x011E, 0x0047, MARK_BREVE, true},
    {0x011F, 0x0067, MARK_BREVE, false},
    {0x0130, 0x0049, MARK_DOTACCENT, true},
    {0x0131, 0x0069, std::nullopt, false},
    {0x00D6, 0x004F, MARK_DIERESIS, true},
    {0x00F6, 0x006F, MARK_DIERESIS, false},
    {0x015E, 0x0053, MARK_CEDILLA, true},
    {0x015F, 0x0073, MARK_CEDILLA, false},
    {0x00DC, 0x0055, MARK_DIERESIS, true},
    {0x00FC, 0x0075, MARK_DIERESIS, false},
}};

// The circumflexed letters Turkish also writes, built when the options ask
// for them, after the twelve (î on the ı they may have made).
inline constexpr std::array<TurkishChar, 6> CIRCUMFLEX_CHARS{{
    {0x00C2, "Acircumflex", "Â"},
    {0x00E2, "acircumflex", "â"},
    {0x00CE, "Icircumflex", "Î"},
    {0x00EE, "icircumflex", "î"},
    {0x00DB, "Ucircumflex", "Û"},
    {0x00FB, "ucircumflex", "û"},
}};

inline constexpr std::array<Recipe, 6> CIRCUMFLEX_RECIPES{{
    {0x00C2, 0x0041, MARK_CIRCUMFLEX, true},
    {0x00E2, 0x0061, MARK_CIRCUMFLEX, false},
    {0x00CE, 0x0049, MARK_CIRCUMFLEX, true},
    {0x00EE, 0x0131, MARK_CIRCUMFLEX, false},
    {0x00DB, 0x0055, MARK_CIRCUMFLEX, true},
    {0x00FB, 0x0075, MARK_CIRCUMFLEX, false},
}};

// The kind a mark kind's text names; dieresis for any text not a kind's.
constexpr MarkKind mark_kind_of(std::string_view kind) {
  if (kind == MARK_BREVE) {
    return MarkKind::breve;
  }
  if (kind == MARK_CEDILLA) {
    return MarkKind::cedilla;
  }
  if (kind == MARK_DOTACCENT) {
    return MarkKind::dotaccent;
  }
  if (kind == MARK_CIRCUMFLEX) {
    return MarkKind::circumflex;
  }
  return MarkKind::dieresis;
}

// The recipe of one of the twelve letters or the circumflexed ones; none for
// any other code point.
constexpr std::optional<Recipe> find_recipe(std::uint32_t cp) {
  for (const Recipe& recipe : RECIPES) {
    if (recipe.cp == cp) {
      return recipe;
    }
  }
  for (const Recipe& recipe : CIRCUMFLEX_RECIPES) {
    if (recipe.cp == cp) {
      return recipe;
    }
  }
  return std::nullopt;
}

} // namespace turkify
