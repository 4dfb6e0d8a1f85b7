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
inline constexpr std::uint16_t NAME_WWS_FAMILY = 21;
// A face's subfamily ("Bold"): the typographic one where there is one.
std::string _face_style(const sfnt::Font& font);

// Appends the suffix to family, full and PostScript names and sets the
// typographic family, in the Windows and Macintosh English records: to the
// font's own typographic family when it has one apart from its family (so
// the converted styles stay one family), else to the new family. Every other
// record of these names and of the WWS family, on any platform and in any
// language, that can be decoded and encoded gets the suffix too (ID 6 the
// new PostScript name), so that no record still names the source. A family
// already converted keeps its names (they are still written). Throws for a
// font without a naming table.
void _patch_names(sfnt::Font& font, const std::string& suffix = " TR");

// Whether a text is already converted: the trimmed suffix itself, or ending
// with a space and the trimmed suffix ("Foo TR"). With an empty trimmed
// suffix every text is.
bool already_converted(const std::string& text, const std::string& suffix);
// The text followed by the suffix, unless it is already converted.
std::string with_suffix(const std::string& text, const std::string& suffix);

// The new names, without a font: the four texts for IDs 1, 4, 6 and 16.
struct FamilyNames {
  std::string family;
  std::string full;
  std::string postscript;
  bool operator==(const FamilyNames&) const = default;
};
FamilyNames patched_names(const FamilyNames& old_names, const std::string& suffix);

} // namespace turkify
