// Whether a font calls itself italic, for callers that follow a font's
// slant where neither post nor hhea gives one.

#include "bytes.h"
#include "sfnt/font.h"
#include "sfnt/layout.h"

namespace sfnt {

namespace {

constexpr std::size_t MAC_STYLE = 44;    // head: after the fields up to yMax
constexpr std::size_t FS_SELECTION = 62; // OS/2: after the fields up to sFamilyClass and panose
constexpr std::uint16_t MAC_STYLE_ITALIC = 1 << 1;
constexpr std::uint16_t FS_SELECTION_ITALIC = 1 << 0;

bool flag_set(const Font& font, std::string_view tag, std::size_t offset, std::uint16_t bit) {
  if (!font.has_table(tag))
    return false;
  detail::Reader r(font.stored_table_bytes(tag), std::string(tag));
  if (!r.skip(offset))
    return false;
  const auto value = r.u16();
  return value && (*value & bit) != 0;
}

} // namespace

bool declared_italic(const Font& font) {
  return flag_set(font, "OS/2", FS_SELECTION, FS_SELECTION_ITALIC) ||
         flag_set(font, "head", MAC_STYLE, MAC_STYLE_ITALIC);
}

} // namespace sfnt
