// Unicode readings of Macintosh Roman and Windows symbol character maps.

#include "tables/cmap_legacy.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "data/mac_roman.h"

namespace sfnt::detail {
namespace {

// Fewer capitals or small letters than this make no alphabet: a font of
// pictures may name a few of them for the keys they sit on.
constexpr int MIN_LETTERS = 10;
constexpr std::uint32_t SYMBOL_FIRST = 0xF020, SYMBOL_LAST = 0xF0FF, SYMBOL_BASE = 0xF000;

// Windows-1252 bytes 0x80-0x9F; 0 for the five it leaves undefined. The rest
// of the code page is Latin-1.
constexpr std::array<char16_t, 32> CP1252_80_9F = {{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
}};

std::uint32_t cp1252_char(std::uint32_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? CP1252_80_9F[byte - 0x80] : byte;
}

CmapEntries sorted_unique(CmapEntries entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                entries.end());
  return entries;
}

// Names a font gives glyphs it does not name for what they show.
bool is_generic_name(const std::string& name) {
  if (name.empty() || name.rfind("glyph", 0) == 0 || name.rfind("uni", 0) == 0 ||
      name.rfind("gid", 0) == 0 || name.rfind("cid", 0) == 0)
    return true;
  if (name.size() >= 5 && name[0] == 'u' &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isxdigit(c); }))
    return true;
  return false;
}

bool is_basic_letter(std::uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

CmapEntries unicode_of_mac_roman(const CmapEntries& entries) {
  CmapEntries out;
  for (const auto& [code, glyph] : entries) {
    if (code > 0xFF)
      continue;
    out.emplace_back(code < 0x80 ? code : std::uint32_t{data::MAC_ROMAN_HIGH[code - 0x80]}, glyph);
  }
  return sorted_unique(std::move(out));
}

CmapEntries unicode_of_symbol(const CmapEntries& entries) {
  CmapEntries out;
  for (const auto& [code, glyph] : entries) {
    if (code < SYMBOL_FIRST || code > SYMBOL_LAST)
      continue;
    if (const std::uint32_t c = cp1252_char(code - SYMBOL_BASE); c != 0)
      out.emplace_back(c, glyph);
  }
  return sorted_unique(std::move(out));
}

bool map_holds_letters(const CmapEntries& unicode,
                       const std::function<const std::string&(std::uint16_t)>& glyph_name) {
  int capitals = 0, smalls = 0, named_so = 0, named_otherwise = 0;
  for (const auto& [code, glyph] : unicode) {
    if (!is_basic_letter(code))
      continue;
    ++(code < 'a' ? capitals : smalls);
    const std::string& name = glyph_name(glyph);
    if (name == std::string(1, static_cast<char>(code)))
      ++named_so;
    else if (!is_generic_name(name))
      ++named_otherwise;
  }
  return capitals >= MIN_LETTERS && smalls >= MIN_LETTERS && named_so >= named_otherwise;
}

std::optional<std::size_t>
legacy_unicode_source(const std::vector<CmapEncodingRecord>& records,
                      const std::function<bool(std::size_t)>& holds_letters) {
  for (const CmapEncodingRecord& r : records)
    if (cmap_is_unicode(r.platform_id, r.encoding_id, r.format))
      return std::nullopt;
  // A font with a symbol map says it is a symbol font: its Macintosh map,
  // if any, is not read as Latin letters unless the symbol map holds them.
  bool symbol = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].platform_id != 3 || records[i].encoding_id != 0 || records[i].format == 14)
      continue;
    if (holds_letters(i))
      return i;
    symbol = true;
  }
  if (symbol)
    return std::nullopt;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].platform_id == 1 && records[i].encoding_id == 0 &&
        (records[i].format == 0 || records[i].format == 6) && holds_letters(i))
      return i;
  return std::nullopt;
}

} // namespace sfnt::detail
