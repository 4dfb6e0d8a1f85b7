#pragma once

// Reading family names, and the " TR" names a converted font gets so that it
// installs beside its source.

#include <array>
#include <cstdint>
#include <string>

#include "font_access.h"

namespace turkify {

inline constexpr std::uint16_t NAME_FAMILY = 1;
inline constexpr std::uint16_t NAME_FULL = 4;
inline constexpr std::uint16_t NAME_POSTSCRIPT = 6;
inline constexpr std::uint16_t NAME_TYPOGRAPHIC_FAMILY = 16;
// English (United States) on Windows, English on the Macintosh, and 0x04E4.
inline constexpr std::array<std::uint16_t, 3> PREFERRED_NAME_LANGUAGES{1033, 0, 1252};
inline constexpr std::size_t POSTSCRIPT_NAME_LIMIT = 63;

// The text of one record of `name_id`, a preferred language first; empty
// when there is none or on any error.
std::string _name_string(const sfnt::Font& font, std::uint16_t name_id);
// Appends the suffix to family, full and PostScript names and sets the
// typographic family, in the Windows and Macintosh English records. A family
// that already holds the trimmed suffix keeps its names (they are still
// written). Throws for a font without a naming table.
void _patch_names(sfnt::Font& font, const std::string& suffix = " TR");

// The new names, without a font: the four texts for IDs 1, 4, 6 and 16.
struct FamilyNames {
  std::string family;
  std::string full;
  std::string postscript;
  bool operator==(const FamilyNames&) const = default;
};
FamilyNames patched_names(const FamilyNames& old_names, const std::string& suffix);

} // namespace turkify
