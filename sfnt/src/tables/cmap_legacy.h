#pragma once

// Unicode readings of the character maps older fonts carry instead of a
// Unicode one: Macintosh Roman (1, 0) and Windows symbol (3, 0).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tables/cmap.h"

namespace sfnt::detail {

// Mac OS Roman bytes as Unicode; the code points of a format 0 or 6 subtable
// that are no byte are left out.
CmapEntries unicode_of_mac_roman(const CmapEntries& entries);

// A symbol map's U+F020-F0FF as the Windows Latin bytes 0x20-0xFF (code page
// 1252); its other code points are left out.
CmapEntries unicode_of_symbol(const CmapEntries& entries);

// Whether a Unicode reading of an old map holds a Latin alphabet rather
// than pictures: at least ten capitals and ten small letters of A-Z a-z, and
// where the glyphs are named for what they show, those names are mostly the
// letters'. `glyph_name` gives the name of a glyph id.
bool map_holds_letters(const CmapEntries& unicode,
                       const std::function<const std::string&(std::uint16_t)>& glyph_name);

// The record a Unicode reading is made from when the font has no Unicode
// subtable: the first (3, 0) whose letters `holds_letters` accepts; in a
// font without (3, 0), the first (1, 0) of format 0 or 6 it accepts. None
// when the font has a Unicode subtable, or a symbol map of pictures.
std::optional<std::size_t>
legacy_unicode_source(const std::vector<CmapEncodingRecord>& records,
                      const std::function<bool(std::size_t)>& holds_letters);

} // namespace sfnt::detail
