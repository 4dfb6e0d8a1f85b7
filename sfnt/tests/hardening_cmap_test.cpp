// Character maps damaged in ways that once let a font open whose rewritten
// copy could not be opened again (found by fuzzing: fuzz/regressions/open/).

#include <gtest/gtest.h>

#include "font_builder.h"
#include "sfnt/error.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t get_u32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 |
         std::uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}

std::uint16_t get_u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) << 8 | b.at(at + 1));
}

// The length field of the first subtable of `format` set to `length`: 16
// bits at +2 for the short header (format 4), 32 at +4 for the long one (12).
Bytes with_subtable_length(const testing::FontBuilder& builder, std::uint16_t format,
                           std::uint32_t length) {
  Bytes font = builder.build();
  const std::size_t cmap = builder.table_layout().at("cmap").first;
  for (std::size_t record = cmap + 4; record < cmap + 4 + 8u * get_u16(font, cmap + 2);
       record += 8) {
    const std::size_t subtable = cmap + get_u32(font, record + 4);
    if (get_u16(font, subtable) != format) {
      continue;
    }
    const bool long_header = format >= 8;
    const std::size_t field = subtable + (long_header ? 4 : 2);
    for (int i = long_header ? 3 : 1; i >= 0; --i, length >>= 8) {
      font.at(field + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(length);
    }
    return font;
  }
  throw std::logic_error("no subtable of that format");
}

// Such a subtable is copied as far as its length says, header cut off.
TEST(DamagedCmap, ASubtableShorterThanItsOwnHeaderIsRefusedAtOpening) {
  testing::FontBuilder builder;
  builder.rect_glyph("a", 0, 0, 10, 10).map('a', "a").cmap_subtables({{3, 10, 12}, {3, 1, 4}});
  const struct {
    std::uint16_t format;
    std::uint32_t length;
  } cases[] = {{4, 2}, {4, 5}, {12, 8}, {12, 11}};
  for (const auto& c : cases) {
    try {
      Font::from_bytes(with_subtable_length(builder, c.format, c.length));
      ADD_FAILURE() << "length " << c.length << " opened";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "cmap tablosu bozuk: alt tablo başlığı alt tablonun dışında");
    }
  }
}

} // namespace
} // namespace sfnt
