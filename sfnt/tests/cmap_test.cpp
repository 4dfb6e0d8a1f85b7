/*
 * Tests the cmap code in both directions: entries are encoded into subtables, built into a table,
 * found again through its directory and decoded. Small helpers make lists of code point and glyph
 * pairs, and others lay out subtables by hand, so the decoder is also checked on bytes the encoder
 * did not write. Broken input has to end in an Error, or in the entries that can still be read.
 * Where fontTools, OTS or the shared fonts are at hand they serve as outside judges; otherwise
 * those tests are skipped.
 */
#include "tables/cmap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "external_tools.h"
#include "font_builder.h"
#include "font_files.h"

namespace sfnt::detail {
namespace {

using testing::fonts_in;
using testing::read_file;
using testing::table_of;

// Consecutive code points with consecutive glyph ids: run(0x41, 0x5A, 3) gives 0x41 glyph 3 and
// 0x5A glyph 28. Both ends are included.
CmapEntries run(std::uint32_t first, std::uint32_t last, std::uint16_t first_glyph) {
  CmapEntries out;
  for (std::uint32_t c = first; c <= last; ++c)
    out.emplace_back(c, static_cast<std::uint16_t>(first_glyph + (c - first)));
  return out;
}

// Joins the parts in the order given and does not sort, so tests that hand the result straight to
// the encoder list their parts by rising code point.
CmapEntries concat(std::initializer_list<CmapEntries> parts) {
  CmapEntries out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Code points in a run whose glyph ids jump about.
CmapEntries scrambled(std::uint32_t first, std::uint32_t last, std::uint16_t seed) {
  // Ids lie between 1 and 3001, never 0, because decoding drops glyph 0 and a round trip would
  // then lose entries. The id moves by 7919 mod 3001 = 1917 from one code point to the next, so no
  // two neighbours form a run of consecutive ids.
  CmapEntries out;
  for (std::uint32_t c = first; c <= last; ++c)
    out.emplace_back(c, static_cast<std::uint16_t>(1 + (c * 7919 + seed) % 3001));
  return out;
}

// A cmap table of one subtable.
Bytes single_table(std::uint16_t platform, std::uint16_t encoding, const Bytes& subtable) {
  return build_cmap_table({{platform, encoding, subtable}});
}

CmapEntries decode_single(const Bytes& subtable) {
  // With a single record the subtable starts at byte 12: 4 bytes of table header and 8 of record.
  const Bytes table = single_table(3, 1, subtable);
  return decode_cmap_subtable(table, 12);
}

// The header fields of a format 4 subtable, except that seg_count is the real number of segments,
// half of the stored segCountX2.
struct Format4Header {
  std::uint16_t seg_count, search_range, entry_selector, range_shift, length;
};
Format4Header format4_header(const Bytes& s) {
  return {static_cast<std::uint16_t>(load_u16(s, 6) / 2), load_u16(s, 8), load_u16(s, 10),
          load_u16(s, 12), load_u16(s, 2)};
}

// Works out the binary search fields again from the segment count, using the largest power of two
// that is not above it. For 3 segments the power is 2 and its log 1, so searchRange is 4,
// entrySelector 1 and rangeShift 2 * 3 - 4 = 2. The stored length must also equal the real size of
// the subtable.
void expect_search_fields(const Bytes& s) {
  const auto h = format4_header(s);
  std::uint32_t power = 1, log = 0;
  while (power * 2 <= h.seg_count) {
    power *= 2;
    ++log;
  }
  EXPECT_EQ(h.search_range, 2 * power);
  EXPECT_EQ(h.entry_selector, log);
  EXPECT_EQ(h.range_shift, 2 * h.seg_count - 2 * power);
  EXPECT_EQ(h.length, s.size());
  // The closing segment maps U+FFFF to nothing.
  EXPECT_EQ(load_u16(s, 14 + 2 * (h.seg_count - 1)), 0xFFFF);
}

TEST(CmapEncoding, DecodesWhatItEncodes) {
  const CmapEntries high = concat({run(0x41, 0x5A, 3), run(0x1F600, 0x1F64F, 40)});
  // original_format is the format asked for and written_format the one that must come out. Format
  // 4 gives way to 12 once a code point is above 0xFFFF, 6 is written as 4 and 13 as 12. Format 0
  // stays while codes and glyph ids fit a byte: run(0x20, 0xFF, 1) ends at glyph 224, but code
  // point 0x130 forces format 4.
  const struct {
    const char* label;
    CmapEntries entries;
    std::uint16_t original_format;
    std::uint16_t written_format;
  } cases[] = {
      {"empty", {}, 4, 4},
      {"single", {{0x41, 1}}, 4, 4},
      {"run", run(0x20, 0x7E, 1), 4, 4},
      {"runs with gaps", concat({run(0x20, 0x7E, 1), run(0xA0, 0xFF, 96), {{0x131, 200}}}), 4, 4},
      {"scrambled", scrambled(0x100, 0x17F, 5), 4, 4},
      {"run inside scrambled",
       concat({scrambled(0x20, 0x2F, 1), run(0x30, 0x6F, 500), scrambled(0x70, 0x7E, 2)}), 4, 4},
      {"singles far apart", {{0x20, 9}, {0x400, 8}, {0x3000, 7}, {0xFFFD, 6}}, 6, 4},
      {"glyph ids wrapping the delta", {{0xFFF0, 3}, {0xFFF1, 4}, {0x10, 0xFFF0}}, 4, 4},
      {"above the BMP from format 4", high, 4, 12},
      {"format 12 stays 12", run(0x20, 0x7E, 1), 12, 12},
      {"format 13 becomes 12", run(0x20, 0x7E, 1), 13, 12},
      {"format 0 that still fits", run(0x20, 0xFF, 1), 0, 0},
      {"format 0 grown past a byte", concat({run(0x20, 0x7E, 1), {{0x130, 2}}}), 0, 4},
      {"scrambled above the BMP",
       concat({scrambled(0x20, 0x7E, 3), scrambled(0x10000, 0x10100, 4)}), 12, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The delta case is listed out of order, while decoding returns entries by code point. In that
    // case 0xFFF0 maps to glyph 3 through a delta of 0x13, as 0xFFF0 + 0x13 = 0x10003, which is 3
    // in 16 bits.
    auto sorted = c.entries;
    std::sort(sorted.begin(), sorted.end());
    const Bytes sub = encode_cmap_subtable(c.original_format, 7, sorted);
    ASSERT_GE(sub.size(), 6u);
    EXPECT_EQ(load_u16(sub, 0), c.written_format);
    if (c.written_format == 4)
      expect_search_fields(sub);
    const Bytes table = single_table(0, 4, sub);
    const auto records = parse_cmap_directory(table);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].format, c.written_format);
    EXPECT_EQ(records[0].language, 7u); // the language field is kept
    EXPECT_EQ(decode_cmap_subtable(table, records[0].offset), sorted);
  }
}

TEST(CmapEncoding, ChoosesCompactFormat4Segments) {
  // A format 4 subtable takes 16 fixed bytes, 8 for each segment and 2 for each id in the glyph
  // array. A 64-code run inside scrambled ids adds two segments, 16 bytes, but saves 128 bytes of
  // array. A run of 6 would save 12 for the same 16, so the unsplit form wins with 96 bytes
  // against 100.
  const struct {
    const char* label;
    CmapEntries entries;
    std::uint16_t segments; // with the closing one
    std::size_t length;
  } cases[] = {
      // One idDelta segment for a run of consecutive ids.
      {"run", run(0x41, 0x5A, 1), 2, 16 + 8 * 2},
      {"two runs", concat({run(0x41, 0x5A, 1), run(0x61, 0x7A, 27)}), 3, 16 + 8 * 3},
      // Ids that jump about come from the array, one segment for the code run.
      {"scrambled", scrambled(0x41, 0x4A, 0), 2, 16 + 8 * 2 + 2 * 10},
      // A long run of consecutive ids inside gets its own segment.
      {"run inside",
       concat({scrambled(0x20, 0x2F, 1), run(0x30, 0x6F, 500), scrambled(0x70, 0x7E, 2)}), 4,
       16 + 8 * 4 + 2 * 31},
      // A short one does not: splitting would cost more than it saves.
      {"short run inside",
       concat({scrambled(0x20, 0x2F, 1), run(0x30, 0x35, 500), scrambled(0x36, 0x3F, 2)}), 2,
       16 + 8 * 2 + 2 * 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes sub = encode_cmap_subtable(4, 0, c.entries);
    EXPECT_EQ(format4_header(sub).seg_count, c.segments);
    EXPECT_EQ(sub.size(), c.length);
    EXPECT_EQ(decode_single(sub), c.entries);
  }
}

TEST(CmapEncoding, RejectsFormat4PastItsSixteenBitLength) {
  // 40 000 code points with jumping ids need 80 000 bytes of glyph array.
  const CmapEntries entries = scrambled(0x100, 0x100 + 39999, 0);
  // The code points all fit in 16 bits, so it is the length that cannot be stored: its field ends
  // at 65 535.
  EXPECT_THROW(encode_cmap_subtable(4, 0, entries), Error);
  // Format 12 has room.
  EXPECT_EQ(decode_single(encode_cmap_subtable(12, 0, entries)), entries);
}

TEST(CmapEncoding, OtsAcceptsBuiltTables) {
  if (!testing::ots_available())
    GTEST_SKIP() << "ots-sanitize is not installed";
  // The parts rise by code point and do not overlap, so the list is already in the order the
  // encoder is given elsewhere.
  const CmapEntries bmp = concat(
      {run(0x20, 0x7E, 1), scrambled(0xA0, 0x24F, 7),
       concat({scrambled(0x400, 0x40F, 1), run(0x410, 0x44F, 900), scrambled(0x450, 0x45F, 2)})});
  const CmapEntries full = concat({bmp, scrambled(0x1F300, 0x1F3FF, 9)});
  // The records are passed out of order and the first two have equal bytes, so OTS also judges the
  // sorting and the sharing of subtables.
  const Bytes cmap = build_cmap_table({{3, 1, encode_cmap_subtable(4, 0, bmp)},
                                       {0, 3, encode_cmap_subtable(4, 0, bmp)},
                                       {3, 10, encode_cmap_subtable(12, 0, full)}});
  testing::FontBuilder b;
  // Glyph ids in the table go up to 3001, the top of what scrambled() gives, so the font needs
  // that many glyphs after .notdef for the ids to exist.
  for (int i = 1; i <= 3001; ++i)
    b.empty_glyph("g" + std::to_string(i));
  b.raw_table("cmap", cmap);
  testing::TempDir dir;
  std::string output;
  EXPECT_TRUE(testing::ots_accepts(dir.write("cmap.ttf", b.build()), &output)) << output;
}

TEST(CmapEncoding, Format12MergesConsecutiveRunsIntoGroups) {
  // The codes run on from 0x7E to 0x7F, but the ids jump from 95 to 200, which must start a new
  // group. The far 0x10000 makes the third.
  const CmapEntries entries = concat({run(0x20, 0x7E, 1), run(0x7F, 0x80, 200), {{0x10000, 5}}});
  const Bytes sub = encode_cmap_subtable(12, 0, entries);
  EXPECT_EQ(load_u32(sub, 12), 3u); // nGroups
  EXPECT_EQ(sub.size(), 16u + 12 * 3);
}

// --- Decoding of each format from bytes laid out by hand -----------------

Bytes format0() {
  Writer w;
  w.u16(0);
  // The length covers 6 header bytes and 256 one-byte ids.
  w.u16(262);
  w.u16(0);
  Bytes ids(256, 0);
  ids[0x41] = 3;
  ids[0xE7] = 9;
  w.bytes(ids);
  return w.take();
}

Bytes format2() {
  // Single bytes through sub-header 0; lead byte 0x81 through sub-header 1.
  Writer w;
  // Layout: 6 header bytes, 256 two-byte keys, two 8-byte sub-headers, then the glyph ids from
  // byte 534. A key is the sub-header index times 8, so lead byte 0x81 holds 8 and single bytes
  // hold 0.
  w.u16(2);
  w.u16(0); // length, patched below
  w.u16(0);
  for (int high = 0; high < 256; ++high)
    w.u16(high == 0x81 ? 8 : 0);
  const std::size_t array = 6 + 512 + 2 * 8;
  w.u16(0);
  w.u16(256);
  w.i16(0);
  // A range offset counts from its own position. This field is at byte 524, so it holds 534 - 524
  // = 10.
  w.u16(static_cast<std::uint16_t>(array - (6 + 512 + 6)));
  w.u16(0x40);
  w.u16(2);
  w.i16(100); // idDelta applies to the ids read
  // The second sub-header's ids follow the 256 of the first, at byte 1046, and this field is at
  // 532, which gives 514. Code 0x8140 reads id 7 and adds the delta of 100, giving 107. A stored 0
  // means no glyph and takes no delta, so 0x8141 stays unmapped.
  w.u16(static_cast<std::uint16_t>(array + 512 - (6 + 512 + 8 + 6)));
  for (int code = 0; code < 256; ++code)
    w.u16(code == 0x41 ? 5 : 0);
  w.u16(7);
  w.u16(0); // 0x8141: no glyph
  w.patch_u16(2, static_cast<std::uint16_t>(w.size()));
  return w.take();
}

// Three codes from 0x30. The 0 in the middle leaves 0x31 without a glyph, so decoding must skip it
// and still give 0x32 glyph 6.
Bytes format6() {
  Writer w;
  w.u16(6);
  w.u16(10 + 2 * 3);
  w.u16(0);
  w.u16(0x30);
  w.u16(3);
  for (std::uint16_t g : {4, 0, 6})
    w.u16(g);
  return w.take();
}

// Formats 8, 12 and 13 share this layout of start, end and glyph groups. Format 8 has another 8192
// bytes before the group count, which moves the groups from byte 16 to byte 8208.
Bytes groups_table(std::uint16_t format, std::vector<std::array<std::uint32_t, 3>> groups) {
  Writer w;
  w.u16(format);
  w.u16(0);
  const std::size_t head = format == 8 ? 16 + 8192 : 16;
  w.u32(static_cast<std::uint32_t>(head + 12 * groups.size()));
  w.u32(0);
  if (format == 8)
    w.zeros(8192);
  w.u32(static_cast<std::uint32_t>(groups.size()));
  for (const auto& g : groups)
    for (auto v : g)
      w.u32(v);
  return w.take();
}

// Two ids from 0x10400 on, after a 20-byte header; start and count are 32 bits wide here.
Bytes format10() {
  Writer w;
  w.u16(10);
  w.u16(0);
  w.u32(20 + 2 * 2);
  w.u32(0);
  w.u32(0x10400);
  w.u32(2);
  w.u16(11);
  w.u16(12);
  return w.take();
}

// No variation selector records at all. The format is known but holds no plain mapping, so the
// decoder must return an empty list and not an error. Its 32-bit length follows the format
// directly.
Bytes format14() {
  Writer w;
  w.u16(14);
  w.u32(10);
  w.u32(0);
  return w.take();
}

TEST(CmapDecoding, ReadsEveryFormat) {
  // The group formats differ in what the third number means. In format 12 the glyph rises with the
  // code, so 0x41 to 0x43 from glyph 1 give 1, 2, 3; in format 13 the whole group gets glyph 4. A
  // group from 0x40 with glyph 0 loses its first code but keeps 0x41 as glyph 1.
  const struct {
    const char* label;
    Bytes subtable;
    CmapEntries expected;
  } cases[] = {
      {"format 0", format0(), {{0x41, 3}, {0xE7, 9}}},
      {"format 2", format2(), {{0x41, 5}, {0x8140, 107}}},
      {"format 6", format6(), {{0x30, 4}, {0x32, 6}}},
      {"format 8", groups_table(8, {{0x10000, 0x10001, 20}}), {{0x10000, 20}, {0x10001, 21}}},
      {"format 10", format10(), {{0x10400, 11}, {0x10401, 12}}},
      {"format 12",
       groups_table(12, {{0x41, 0x43, 1}, {0x1F600, 0x1F600, 9}}),
       {{0x41, 1}, {0x42, 2}, {0x43, 3}, {0x1F600, 9}}},
      {"format 13", groups_table(13, {{0x41, 0x43, 4}}), {{0x41, 4}, {0x42, 4}, {0x43, 4}}},
      {"format 12 glyph 0 left out", groups_table(12, {{0x40, 0x41, 0}}), {{0x41, 1}}},
      {"format 14", format14(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decode_single(c.subtable), c.expected);
  }
}

TEST(CmapDecoding, RejectsUnknownFormatsButLetsThemBeCopied) {
  Writer w;
  w.u16(7);
  w.u16(0x1234); // not a length this library knows to read
  w.u16(0);
  w.u16(0);
  const Bytes unknown = w.take();
  // Sorting puts 1/0 first, then 3/1 and 3/7. The two unknown subtables are equal, so 3/7 points
  // back to the bytes of 1/0, and the format 6 one marks where they end.
  const Bytes table = build_cmap_table({{1, 0, unknown}, {3, 1, format6()}, {3, 7, unknown}});
  const auto records = parse_cmap_directory(table);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].format, 7);
  // The message is checked as well as the type, which EXPECT_THROW alone would not do.
  try {
    decode_cmap_subtable(table, records[0].offset);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("desteklenmiyor"), std::string::npos) << e.what();
  }
  // Copied up to the next subtable; the shared last one up to the table end.
  const ByteView copied = cmap_subtable_bytes(table, records[0].offset);
  EXPECT_EQ(Bytes(copied.begin(), copied.end()), unknown);
  EXPECT_EQ(records[2].offset, records[0].offset);
  // With 3/7 as the last subtable nothing follows it, so its size has to come from the end of the
  // table.
  const Bytes last_unknown = build_cmap_table({{3, 1, format6()}, {3, 7, unknown}});
  const auto last = parse_cmap_directory(last_unknown).at(1);
  EXPECT_EQ(cmap_subtable_bytes(last_unknown, last.offset).size(), unknown.size());
}

// A format 4 subtable from raw segment arrays.
Bytes format4(const std::vector<std::array<std::uint16_t, 4>>& segments,
              const std::vector<std::uint16_t>& glyph_ids, int seg_count_x2 = -1) {
  // A segment is given as start, end, delta and range offset, but the file stores four separate
  // arrays, ends first, with a 2-byte pad before the starts. A seg_count_x2 of 0 or more replaces
  // the true value, to make a header that disagrees with its arrays. The search fields stay zero,
  // so cases that expect entries also show that decoding does not rely on them.
  Writer w;
  w.u16(4);
  w.u16(0);
  w.u16(0);
  w.u16(static_cast<std::uint16_t>(seg_count_x2 >= 0 ? seg_count_x2 : 2 * segments.size()));
  w.zeros(6);
  for (const auto& s : segments)
    w.u16(s[1]); // end
  w.u16(0);
  for (const auto& s : segments)
    w.u16(s[0]); // start
  for (const auto& s : segments)
    w.u16(s[2]); // delta
  for (const auto& s : segments)
    w.u16(s[3]); // range offset
  for (auto g : glyph_ids)
    w.u16(g);
  w.patch_u16(2, static_cast<std::uint16_t>(w.size()));
  return w.take();
}

TEST(CmapDecoding, SkipsOrRejectsBrokenFormat4Segments) {
  constexpr std::uint16_t END[4] = {0xFFFF, 0xFFFF, 1, 0};
  // The delta of 1 takes 0xFFFF to 0x10000, which is glyph 0 in 16 bits, so this segment adds no
  // entry.
  const std::array<std::uint16_t, 4> closing{END[0], END[1], END[2], END[3]};
  // A bad segment costs its own entries, while a bad segment count makes the whole subtable an
  // error. The overlapping segment is dropped whole, even 0x46 to 0x50, which nothing else covers.
  // With two segments a range offset of 4 on the first steps over both offset fields to the first
  // id, so 0x41 and 0x42 read 9 and 8, and 0x43 falls past the end. Delta 0xFFA0 takes 0x61 to
  // 0x10001, that is glyph 1.
  const struct {
    const char* label;
    Bytes subtable;
    bool error;
    CmapEntries expected;
  } cases[] = {
      {"end before start is skipped",
       format4({{0x50, 0x40, 0, 0}, {0x61, 0x62, 0xFFA0, 0}, closing}, {}),
       false,
       {{0x61, 1}, {0x62, 2}}},
      {"overlapping segment is skipped",
       format4({{0x41, 0x45, 0, 0}, {0x43, 0x50, 10, 0}, closing}, {}), false,
       run(0x41, 0x45, 0x41)},
      {"range offset past the table is skipped",
       format4({{0x41, 0x42, 0, 0x7000}, {0x61, 0x61, 5, 0}, closing}, {}),
       false,
       {{0x61, 0x66}}},
      {"range offset running off the array end",
       format4({{0x41, 0x43, 0, 4}, closing}, {9, 8}),
       false,
       {{0x41, 9}, {0x42, 8}}},
      {"odd segCountX2", format4({{0x41, 0x42, 0, 0}, closing}, {}, 3), true, {}},
      {"zero segCountX2", format4({}, {}, 0), true, {}},
      {"segCountX2 past the length", format4({{0x41, 0x42, 0, 0}, closing}, {}, 400), true, {}},
      {"no closing segment still decodes",
       format4({{0x41, 0x42, 0xFFC0, 0}}, {}),
       false,
       {{0x41, 1}, {0x42, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.error) {
      EXPECT_THROW(decode_single(c.subtable), Error);
    } else {
      EXPECT_EQ(decode_single(c.subtable), c.expected);
    }
  }
}

TEST(CmapDecoding, RejectsCountsAndOffsetsPastTheTable) {
  Bytes absurd_groups = groups_table(12, {{0x41, 0x42, 1}});
  // At 12 bytes a group this count needs more than 32 bits of size, so the check against the table
  // must hold without wrapping.
  absurd_groups[12] = 0x7F; // nGroups = 0x7F000001
  Bytes long_length = format6();
  // Byte 2 is the high byte of the length: 16 becomes 16 400, far past the table.
  long_length[2] = 0x40; // length 0x4010
  Bytes long_array = format6();
  // Byte 9 is the low byte of the count. 200 ids need 410 bytes, but the stored length is still
  // 16.
  long_array[9] = 200; // entryCount past the length
  const Bytes cases[] = {absurd_groups, long_length, long_array, groups_table(12, {}) /* ok */};
  // The loop stops before the last case, which is valid: no groups means no entries, not an error.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_THROW(decode_single(cases[i]), Error) << i;
  EXPECT_TRUE(decode_single(cases[3]).empty());

  // A record whose subtable starts past the end, and a cut directory.
  Bytes table = single_table(3, 1, format6());
  // Byte 11 is the low byte of the first record's offset. It now says 240 in a table of 28 bytes,
  // which both the directory reader and the decoder must refuse.
  table[11] = 0xF0;
  EXPECT_THROW(parse_cmap_directory(table), Error);
  EXPECT_THROW(decode_cmap_subtable(table, 0xF0), Error);
  // The header promises two records, 20 bytes in total, but the data stops halfway through the
  // first.
  const Bytes cut{0, 0, 0, 2, 0, 3, 0, 1};
  EXPECT_THROW(parse_cmap_directory(cut), Error);
}

TEST(CmapDecoding, DamagedTablesGiveErrorsNotCrashes) {
  // Every prefix, and single-byte damage, of a table with formats 0, 4 and
  // 12; ASan/UBSan builds make out-of-bounds reads fail here.
  const CmapEntries entries =
      concat({run(0x20, 0x7E, 1), scrambled(0xA0, 0x17F, 3), {{0x1F600, 7}}});
  // Drops 0x1F600, the last entry, which format 4 cannot hold.
  CmapEntries bmp(entries.begin(), entries.end() - 1);
  // Format 0 stores one byte per glyph id and covers codes below 256, so entries that break either
  // limit are left out.
  CmapEntries latin;
  for (auto e : bmp)
    if (e.first < 256 && e.second < 256)
      latin.push_back(e);
  const Bytes table = build_cmap_table({{0, 3, encode_cmap_subtable(4, 0, bmp)},
                                        {1, 0, encode_cmap_subtable(0, 0, latin)},
                                        {3, 10, encode_cmap_subtable(12, 0, entries)}});
  // Two results are accepted for damaged data: an Error, or entries that are still sorted. The
  // inner try lets the remaining records be decoded after one fails; the outer one is for a
  // directory that cannot be read.
  auto exercise = [](const Bytes& data) {
    try {
      for (const auto& rec : parse_cmap_directory(data)) {
        try {
          const auto got = decode_cmap_subtable(data, rec.offset);
          EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
        } catch (const Error&) {
        }
      }
    } catch (const Error&) {
    }
  };
  // Starts with the empty table and stops one byte short of the full one.
  for (std::size_t n = 0; n < table.size(); ++n)
    exercise(Bytes(table.begin(), table.begin() + n));
  // The fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 random(42);
  for (int i = 0; i < 3000; ++i) {
    Bytes damaged = table;
    damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
    exercise(damaged);
  }
}

TEST(CmapDirectory, ReadsRecordsWithFormatAndLanguage) {
  // The Mac record is passed second but must come back first, since records are sorted by
  // platform. Language 17 and the 262 bytes checked at the end belong to its format 0 subtable.
  const Bytes table = build_cmap_table({{3, 1, encode_cmap_subtable(4, 0, run(0x41, 0x42, 1))},
                                        {1, 0, encode_cmap_subtable(0, 17, run(0x41, 0x42, 1))},
                                        {3, 10, groups_table(13, {{0x41, 0x42, 1}})}});
  const auto records = parse_cmap_directory(table);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(std::tie(records[0].platform_id, records[0].encoding_id, records[0].format,
                     records[0].language),
            std::make_tuple(1, 0, 0, 17));
  EXPECT_EQ(std::tie(records[1].platform_id, records[1].format), std::make_tuple(3, 4));
  EXPECT_EQ(std::tie(records[2].encoding_id, records[2].format), std::make_tuple(10, 13));
  EXPECT_EQ(cmap_subtable_bytes(table, records[0].offset).size(), 262u);
}

TEST(CmapDirectory, BuildSortsRecordsAndSharesIdenticalSubtables) {
  const Bytes a = encode_cmap_subtable(4, 0, run(0x41, 0x5A, 1));
  const Bytes b = encode_cmap_subtable(12, 0, run(0x41, 0x5A, 1));
  const Bytes table = build_cmap_table({{3, 10, b}, {3, 1, a}, {0, 4, b}, {0, 3, a}});
  // Four records but two stored subtables: 4 + 32 + 32 + 28 = 96 bytes, with no padding between
  // them.
  EXPECT_EQ(table.size(), 4 + 8 * 4 + a.size() + b.size());
  const auto records = parse_cmap_directory(table);
  ASSERT_EQ(records.size(), 4u);
  const std::pair<int, int> expected[] = {{0, 3}, {0, 4}, {3, 1}, {3, 10}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((std::pair<int, int>(records[i].platform_id, records[i].encoding_id)), expected[i]);
  }
  // After sorting, 0/3 and 3/1 hold the format 4 bytes, and 0/4 and 3/10 the format 12 bytes.
  EXPECT_EQ(records[0].offset, records[2].offset);
  EXPECT_EQ(records[1].offset, records[3].offset);
  EXPECT_NE(records[0].offset, records[1].offset);
}

TEST(CmapDirectory, BuildKeepsGivenOrderWithinOnePlatformAndEncoding) {
  // Two Mac subtables for different languages stay in their order.
  const Bytes first = encode_cmap_subtable(0, 1, run(0x41, 0x42, 1));
  // The different language makes the bytes differ, so the two are not merged. Platform and
  // encoding are equal, so nothing but a stable sort keeps this one second.
  const Bytes second = encode_cmap_subtable(0, 2, run(0x41, 0x42, 1));
  const auto records = parse_cmap_directory(build_cmap_table({{1, 0, first}, {1, 0, second}}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].language, 1u);
  EXPECT_EQ(records[1].language, 2u);
}

TEST(CmapDirectory, TellsUnicodeSubtables) {
  // Platform 0 counts as Unicode except with format 14, which holds variation sequences and not a
  // plain map. On platform 3 encodings 1 and 10 count, but symbol 0 and encoding 2 do not.
  const struct {
    std::uint16_t platform, encoding, format;
    bool unicode;
  } cases[] = {
      {0, 3, 4, true},   {0, 4, 12, true}, {0, 6, 13, true}, {0, 5, 14, false}, {3, 1, 4, true},
      {3, 10, 12, true}, {3, 0, 4, false}, {1, 0, 0, false}, {3, 2, 4, false},  {2, 1, 4, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmap_is_unicode(c.platform, c.encoding, c.format), c.unicode)
        << c.platform << "/" << c.encoding << " format " << c.format;
  }
}

// --- Real fonts, fontTools as the oracle ----------------------------------

// Decodes raw cmap tables (one file each) with fontTools; glyph ids as numbers.
constexpr const char* CMAP_SCRIPT = R"PY(
import json, sys
from fontTools.ttLib import TTFont, newTable
font = TTFont()
font.setGlyphOrder(["g%d" % i for i in range(65536)])
out = []
for path in sys.argv[1:]:
    table = newTable("cmap")
    table.decompile(open(path, "rb").read(), font)
    subs = []
    for t in table.tables:
        m = {} if t.format == 14 else t.cmap
        subs.append({"platform": t.platformID, "encoding": t.platEncID, "format": t.format,
                     "map": sorted([cp, int(g[1:])] for cp, g in m.items())})
    out.append(subs)
print(json.dumps(out))
)PY";

// Turns the script's pairs of code point and glyph number into entries. The script has already
// sorted them, so they compare directly with decoded ones.
CmapEntries entries_of(const nlohmann::ordered_json& map) {
  CmapEntries out;
  for (const auto& e : map)
    out.emplace_back(e[0].get<std::uint32_t>(), e[1].get<std::uint16_t>());
  return out;
}

TEST(CmapRealFonts, DecodeAsFontToolsDoesAndSurviveReencoding) {
  const auto fonts = fonts_in(KETRILO_SHARED_FONTS_DIR);
  if (fonts.empty())
    GTEST_SKIP() << "the developers' font set is not beside the project";
  if (!testing::fonttools_available())
    GTEST_SKIP() << "fontTools is not installed";

  testing::TempDir dir;
  std::vector<std::string> labels, paths;
  std::vector<Bytes> tables;
  for (const auto& font : fonts) {
    const auto cmap = table_of(read_file(font), "cmap");
    if (!cmap)
      continue;
    // The rebuilt table, every subtable decoded and encoded again.
    std::vector<CmapOutSubtable> rebuilt;
    for (const auto& rec : parse_cmap_directory(*cmap))
      rebuilt.push_back({rec.platform_id, rec.encoding_id,
                         encode_cmap_subtable(rec.format, rec.language,
                                              decode_cmap_subtable(*cmap, rec.offset))});
    const std::string stem = font.stem().string();
    // Each font adds two files in a row, so an even index is the original table and the next odd
    // one its rebuilt form. labels, paths and tables grow together, and the script answers in the
    // order of paths, so one index serves all of them.
    for (const auto& [suffix, bytes] :
         {std::pair{".cmap", *cmap}, std::pair{".rebuilt", build_cmap_table(rebuilt)}}) {
      labels.push_back(stem + suffix);
      paths.push_back(dir.write(stem + suffix, bytes).string());
      tables.push_back(bytes);
    }
  }
  // Fonts without a cmap are passed over above; if none had one, the loops below would check
  // nothing and the test would pass.
  ASSERT_FALSE(tables.empty());
  const auto oracle = testing::run_fonttools_script(CMAP_SCRIPT, paths);
  ASSERT_EQ(oracle.size(), tables.size());

  for (std::size_t i = 0; i < tables.size(); i += 2) {
    SCOPED_TRACE(labels[i]);
    const auto& original = oracle[i];
    const auto records = parse_cmap_directory(tables[i]);
    ASSERT_EQ(records.size(), original.size());
    // What the rebuilt table should hold, first in the original record order. The sort below has
    // to be stable, as build_cmap_table keeps the given order of records with equal platform and
    // encoding.
    std::vector<std::pair<std::pair<int, int>, CmapEntries>> want;
    for (std::size_t k = 0; k < records.size(); ++k) {
      EXPECT_EQ(records[k].format, original[k]["format"]);
      const CmapEntries expected = entries_of(original[k]["map"]);
      EXPECT_EQ(decode_cmap_subtable(tables[i], records[k].offset), expected)
          << "subtable " << records[k].platform_id << "/" << records[k].encoding_id;
      want.push_back({{records[k].platform_id, records[k].encoding_id}, expected});
    }
    // fontTools reads the rebuilt table as the same mapping (records sorted).
    std::stable_sort(want.begin(), want.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Formats are not compared here, since encoding again may change them, as from 6 to 4 or from
    // 13 to 12.
    const auto& rebuilt = oracle[i + 1];
    ASSERT_EQ(rebuilt.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(std::pair(rebuilt[k]["platform"].get<int>(), rebuilt[k]["encoding"].get<int>()),
                want[k].first);
      EXPECT_EQ(entries_of(rebuilt[k]["map"]), want[k].second);
    }
  }
}

TEST(CmapRealFonts, BuilderFontsDecodeToTheirMap) {
  // The builder writes its own idDelta-only format 4: read it back.
  testing::FontBuilder b;
  // Glyph ids follow the order of adding: .notdef is 0, A is 1 and B is 2.
  b.rect_glyph("A", 0, 0, 100, 100).rect_glyph("B", 0, 0, 100, 100).map(0x41, "A").map(0x42, "B");
  b.map(0x1F600, "A").cmap_subtables({{0, 3, 4}, {3, 10, 12}, {1, 0, 0}});
  const auto cmap = table_of(b.build(), "cmap");
  ASSERT_TRUE(cmap);
  // The records come back sorted as 0/3, 1/0 and 3/10, not in the order asked for. 0x1F600 is
  // expected in the format 12 subtable alone, because the other two formats cannot hold it.
  const auto records = parse_cmap_directory(*cmap);
  ASSERT_EQ(records.size(), 3u);
  const CmapEntries bmp{{0x41, 1}, {0x42, 2}};
  EXPECT_EQ(decode_cmap_subtable(*cmap, records[0].offset), bmp);
  EXPECT_EQ(decode_cmap_subtable(*cmap, records[1].offset), bmp); // 1/0: code points < 256
  EXPECT_EQ(decode_cmap_subtable(*cmap, records[2].offset),
            (CmapEntries{{0x41, 1}, {0x42, 2}, {0x1F600, 1}}));
}

} // namespace
} // namespace sfnt::detail
