/*
 * Checks update_os2, which takes an OS/2 table's bytes and a list of code points and gives back a
 * table of the same size. Most tests feed it synthetic tables from os2_table, whose filler bytes
 * make a stray write visible, and read the result big-endian at the offsets below. They cover the
 * character indices, the range and code-page bits, table sizes by version and an empty list. The
 * last test takes its code points from the fonts' own cmap tables instead.
 */
#include "tables/os2.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "font_builder.h"
#include "font_files.h"
#include "tables/cmap.h"

namespace sfnt::detail {
namespace {

// Byte offsets into the table: FIRST and LAST are neighbouring 16-bit fields, the other two are
// 32-bit.
constexpr std::size_t RANGE_1 = 42, FIRST = 64, LAST = 66, CODE_PAGE_1 = 78;

Bytes os2_table(std::uint16_t version, std::size_t size, std::uint32_t ranges = 0,
                std::uint32_t code_pages = 0) {
  Bytes b(size, 0xAB); // fields the update must not touch
  b[0] = 0;
  b[1] = static_cast<std::uint8_t>(version);
  // Big-endian, as the font stores it: ranges = 1 << 7 ends up as 0x80 in byte 45, the last of the
  // four.
  for (int i = 0; i < 4; ++i)
    b[RANGE_1 + i] = static_cast<std::uint8_t>(ranges >> (24 - 8 * i));
  // The code-page word fills bytes 78 to 81, so a shorter table drops code_pages. In a longer one
  // it is written even for version 0 and replaces the filler there.
  if (size >= CODE_PAGE_1 + 4)
    for (int i = 0; i < 4; ++i)
      b[CODE_PAGE_1 + i] = static_cast<std::uint8_t>(code_pages >> (24 - 8 * i));
  return b;
}

// A to Z, a to z and U+0130, which is also the largest. No code point falls in 0x80 to 0xFF, so
// the Latin-1 bit must stay clear: 0b101, not 0b111.
std::vector<std::uint32_t> turkish_latin() {
  std::vector<std::uint32_t> cps;
  for (std::uint32_t c = 'A'; c <= 'Z'; ++c)
    cps.push_back(c);
  for (std::uint32_t c = 'a'; c <= 'z'; ++c)
    cps.push_back(c);
  cps.push_back(0x130);
  return cps;
}

TEST(Os2Update, SetsCharIndicesAndEarnedBits) {
  auto without_q = turkish_latin();
  // One missing letter leaves the range bits as they are but must cost the code-page bit, which a
  // partial alphabet does not earn.
  std::erase(without_q, std::uint32_t{'q'});
  const struct {
    const char* label;
    std::vector<std::uint32_t> code_points;
    // The indices are 16-bit, so a larger code point is expected as 0xFFFF: 0x41 with 0x1F600
    // gives 0x41 and 0xFFFF.
    std::uint16_t first, last;
    // Range bit 0 is Basic Latin, bit 1 Latin-1 Supplement and bit 2 Latin Extended-A, so 0x41
    // with 0xE7 gives 0b011. Code-page bit 4 is Turkish.
    std::uint32_t ranges, code_pages;
  } cases[] = {
      {"ASCII", {0x20, 0x41, 0x7E}, 0x20, 0x7E, 0b001, 0},
      {"Latin-1", {0x41, 0xE7}, 0x41, 0xE7, 0b011, 0},
      {"Extended-A only", {0x11E, 0x15F}, 0x11E, 0x15F, 0b100, 0},
      {"past Extended-A", {0x180, 0x416}, 0x180, 0x416, 0, 0},
      {"Turkish", turkish_latin(), 0x41, 0x130, 0b101, 1u << 4},
      {"Turkish lacking q", without_q, 0x41, 0x130, 0b101, 0},
      {"above the BMP", {0x41, 0x1F600}, 0x41, 0xFFFF, 0b001, 0},
      {"only above the BMP", {0x10000, 0x1F600}, 0xFFFF, 0xFFFF, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both bit fields start at zero here, so each bit found afterwards was set by the update.
    const Bytes in = os2_table(4, 96);
    const Bytes out = update_os2(in, c.code_points);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_EQ(load_u16(out, FIRST), c.first);
    EXPECT_EQ(load_u16(out, LAST), c.last);
    EXPECT_EQ(load_u32(out, RANGE_1), c.ranges);
    EXPECT_EQ(load_u32(out, CODE_PAGE_1), c.code_pages);
    // Nothing else changes.
    for (std::size_t i = 0; i < out.size(); ++i) {
      const bool field = (i >= RANGE_1 && i < RANGE_1 + 4) || (i >= FIRST && i < LAST + 2) ||
                         (i >= CODE_PAGE_1 && i < CODE_PAGE_1 + 4);
      if (!field) {
        EXPECT_EQ(out[i], in[i]) << "byte " << i;
      }
    }
  }
}

TEST(Os2Update, NeverClearsABit) {
  const Bytes in = os2_table(4, 96, 0xFFFFFFFF, 0xFFFFFFFF);
  const Bytes out = update_os2(in, {0x4E00}); // none of the three ranges
  EXPECT_EQ(load_u32(out, RANGE_1), 0xFFFFFFFFu);
  EXPECT_EQ(load_u32(out, CODE_PAGE_1), 0xFFFFFFFFu);

  // Bits the code points do not earn must survive beside the new ones: ranges 0x80 becomes 0x85,
  // code pages 0x01 becomes 0x11.
  const Bytes some = os2_table(3, 96, 1u << 7, 1u << 0);
  const Bytes added = update_os2(some, turkish_latin());
  EXPECT_EQ(load_u32(added, RANGE_1), (1u << 7) | 0b101);
  EXPECT_EQ(load_u32(added, CODE_PAGE_1), (1u << 0) | (1u << 4));
}

TEST(Os2Update, HandlesEachVersionsSize) {
  const struct {
    std::uint16_t version;
    std::size_t size;
    bool code_page;
  } cases[] = {{0, 68, false}, {0, 78, false}, {0, 86, false}, {1, 86, true},
               {2, 96, true},  {3, 96, true},  {4, 96, true},  {5, 100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version << ", " << c.size << " bytes");
    const Bytes in = os2_table(c.version, c.size);
    const Bytes out = update_os2(in, turkish_latin());
    ASSERT_EQ(out.size(), c.size);
    EXPECT_EQ(load_u16(out, FIRST), 0x41);
    EXPECT_EQ(load_u16(out, LAST), 0x130);
    EXPECT_EQ(load_u32(out, RANGE_1), 0b101u);
    // Version 0 has no code-page field: its bytes stay as they were.
    if (c.size >= CODE_PAGE_1 + 4) {
      // In the 86-byte version 0 table these bytes are the zeros os2_table wrote, so 0 means
      // untouched.
      EXPECT_EQ(load_u32(out, CODE_PAGE_1), c.code_page ? 1u << 4 : 0u);
    }
  }
}

TEST(Os2Update, RejectsTablesShorterThanTheirVersion) {
  // Each size is below its version's minimum, though it may satisfy an older one: 96 bytes do for
  // version 4 but not for version 5.
  const std::pair<std::uint16_t, std::size_t> cases[] = {
      {0, 67}, {1, 85}, {2, 95}, {4, 90}, {5, 96}};
  for (auto [version, size] : cases)
    EXPECT_THROW(update_os2(os2_table(version, size), {0x41}), Error) << version << "/" << size;
  // A single byte cannot even hold the 16-bit version.
  EXPECT_THROW(update_os2(Bytes{0}, {0x41}), Error);
}

TEST(Os2Update, LeavesCharIndicesWithoutCodePoints) {
  Bytes in = os2_table(4, 96);
  const Bytes out = update_os2(in, {});
  EXPECT_EQ(out, in);
}

// The builder's fonts and the developers' set: the update agrees with the
// Unicode subtables' code points and keeps every bit the font had.
TEST(Os2Update, AgreesWithRealCharacterMaps) {
  // The built font has both tables and mapped characters, so the final count can reach 1 even when
  // the folder yields no fonts.
  std::vector<Bytes> fonts{testing::FontBuilder()
                               .rect_glyph("A", 0, 0, 100, 100)
                               .rect_glyph("Idotaccent", 0, 0, 100, 100)
                               .map(0x41, "A")
                               .map(0x130, "Idotaccent")
                               .build()};
  for (const auto& path : testing::fonts_in(KETRILO_SHARED_FONTS_DIR))
    fonts.push_back(testing::read_file(path));
  std::size_t checked = 0;
  for (const auto& font : fonts) {
    const auto os2 = testing::table_of(font, "OS/2");
    const auto cmap = testing::table_of(font, "cmap");
    if (!os2 || !cmap)
      continue;
    std::vector<std::uint32_t> cps;
    for (const auto& rec : parse_cmap_directory(*cmap)) {
      // Codes in other subtables are not Unicode values and would distort the minimum and maximum.
      if (!cmap_is_unicode(rec.platform_id, rec.encoding_id, rec.format))
        continue;
      // Subtables often map the same characters, so cps may hold repeats and is in no overall
      // order.
      for (auto [cp, glyph] : decode_cmap_subtable(*cmap, rec.offset))
        cps.push_back(cp);
    }
    if (cps.empty())
      continue;
    const Bytes out = update_os2(*os2, cps);
    const auto [min, max] = std::minmax_element(cps.begin(), cps.end());
    EXPECT_EQ(load_u16(out, FIRST), std::min<std::uint32_t>(*min, 0xFFFF));
    EXPECT_EQ(load_u16(out, LAST), std::min<std::uint32_t>(*max, 0xFFFF));
    const std::uint32_t before = load_u32(*os2, RANGE_1), after = load_u32(out, RANGE_1);
    // Holds only if no earlier bit was lost: 0b100 becoming 0b101 passes, 0b100 becoming 0b001
    // fails.
    EXPECT_EQ(after & before, before);
    // Checked one way only: without such a code point the bit may still be set, because the font
    // already had it.
    if (*min <= 0x7F) {
      EXPECT_NE(after & 1, 0u);
    }
    ++checked;
  }
  EXPECT_GE(checked, 1u);
}

} // namespace
} // namespace sfnt::detail
