// Character maps damaged in ways that once let a font open whose rewritten
// copy could not be opened again, or mapped letters to the glyphs added to it
// (found by fuzzing: fuzz/regressions/open/ and convert/).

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

void put_u16(Bytes& b, std::uint16_t value) {
  b.push_back(static_cast<std::uint8_t>(value >> 8));
  b.push_back(static_cast<std::uint8_t>(value));
}

// A (3,1) format 4 map of a, b, c to glyphs 1, 2, 3 in one delta segment,
// for a font whose glyphs are .notdef, a and b: c points past them.
Bytes cmap_mapping_past_the_glyphs() {
  Bytes t;
  for (std::uint16_t v : {0, 1, 3, 1, 0, 12}) // version, one record at 12
    put_u16(t, v);
  for (std::uint16_t v : {4, 32, 0, 4, 4, 1, 0}) // format 4 header, two segments
    put_u16(t, v);
  for (std::uint16_t v : {0x63, 0xFFFF, 0, 0x61, 0xFFFF}) // ends, pad, starts
    put_u16(t, v);
  for (std::uint16_t v : {0xFFA0, 1, 0, 0}) // deltas (1 - 0x61), ranges
    put_u16(t, v);
  return t;
}

// c maps nothing when read: the glyph added after b (id 3) must not become
// its glyph in the copy written, whether the map was edited or not.
TEST(DamagedCmap, AnIdPastTheGlyphsStaysUnmappedWhenGlyphsAreAdded) {
  testing::FontBuilder builder;
  builder.rect_glyph("a", 0, 0, 10, 10).rect_glyph("b", 0, 0, 10, 10);
  builder.raw_table("cmap", cmap_mapping_past_the_glyphs());
  for (const bool edited : {false, true}) {
    Font font = builder.open();
    ASSERT_EQ(font.best_unicode_map()->count('c'), 0u);
    Glyph added;
    added.number_of_contours = -1;
    Component a;
    a.glyph_name = "a";
    a.flags = component_flags::ARGS_ARE_XY_VALUES;
    added.components.push_back(a);
    font.put_glyph("added", added);
    font.set_metrics("added", font.metrics("a"));
    font.append_to_glyph_order("added");
    if (edited) {
      font.set_cmap_entry(0, 0x130, "added");
    }
    const Font again = Font::from_bytes(font.to_bytes());
    const CodepointMap expected = edited ? CodepointMap{{'a', "a"}, {'b', "b"}, {0x130, "added"}}
                                         : CodepointMap{{'a', "a"}, {'b', "b"}};
    EXPECT_EQ(again.cmap_subtable_map(0), expected) << (edited ? "edited" : "not edited");
  }
}

// A map without such ids is kept byte for byte when glyphs are added.
TEST(DamagedCmap, ASoundMapIsCopiedAsItIsWhenGlyphsAreAdded) {
  testing::FontBuilder builder;
  builder.rect_glyph("a", 0, 0, 10, 10).map('a', "a");
  Font font = builder.open();
  const Bytes before(font.table_bytes("cmap").begin(), font.table_bytes("cmap").end());
  font.put_glyph("added", font.glyph("a"));
  font.set_metrics("added", font.metrics("a"));
  font.append_to_glyph_order("added");
  const Font again = Font::from_bytes(font.to_bytes());
  EXPECT_EQ(Bytes(again.table_bytes("cmap").begin(), again.table_bytes("cmap").end()), before);
}

} // namespace
} // namespace sfnt
