// The layout rewriters at byte level: kern structure and limits, coverage and
// class definition encodings, sorting when a clone's id is lower than the
// glyphs around it, and damaged or unfit tables left alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "external_tools.h"
#include "layout/common.h"
#include "sfnt/font.h"
#include "sfnt/layout.h"

namespace sfnt::testing {
namespace {

using detail::Bytes;
using detail::load_u16;
using detail::load_u32;
using detail::Writer;

// The fixtures are found beside this source through __FILE__, so the source tree must still be in
// place when the tests run.
const std::filesystem::path FIXTURES =
    std::filesystem::path(__FILE__).parent_path() / "data" / "layout";

// Copies the table out, so the result owns its bytes and stays valid after the Font opened here is
// gone.
Bytes table_of(const std::string& file, const char* tag) {
  const Font font = Font::open(FIXTURES / file);
  const auto bytes = font.table_bytes(tag);
  return Bytes(bytes.begin(), bytes.end());
}

// Writes big-endian, high byte first, as font tables are stored. The at() calls check bounds, so a
// wrong position in a test throws instead of writing outside the buffer.
void store_u16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v >> 8);
  b.at(at + 1) = static_cast<std::uint8_t>(v);
}
// Built from two 16-bit writes, high half first: 0x00010000 is stored as 00 01 00 00.
void store_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  store_u16(b, at, static_cast<std::uint16_t>(v >> 16));
  store_u16(b, at + 2, static_cast<std::uint16_t>(v));
}

// --- kern --------------------------------------------------------------------

struct Pair {
  std::uint16_t left, right;
  std::int16_t value;
  // The defaulted comparison covers all three fields, so EXPECT_EQ on two vectors of pairs checks
  // ids, values and order at once.
  bool operator==(const Pair&) const = default;
};

// A version 0 kern table: a format 2 subtable (opaque bytes) then one
// format 0 subtable with `pairs` as given (search fields left zero).
Bytes microsoft_kern(const std::vector<Pair>& pairs) {
  // Resulting layout: table header at 0 to 3, the opaque subtable at 4 to 13, then the format 0
  // subtable at 14 with its length at 16, its coverage at 18, its pair count at 20 and its first
  // pair at 28. The tests below patch and read these positions as plain numbers, so a change here
  // must be carried over to them.
  Writer w;
  w.u16(0);
  w.u16(2);
  w.u16(0); // format 2 subtable, never parsed
  w.u16(10);
  // The high byte of the coverage word is the format (2) and its lowest bit marks horizontal
  // kerning.
  w.u16(0x0201);
  w.u32(0xDEADBEEF);
  w.u16(0);
  // 14 is the 6-byte subtable header plus 8 bytes of count and search fields; each pair adds 6.
  // Four pairs give 38.
  w.u16(static_cast<std::uint16_t>(14 + 6 * pairs.size()));
  w.u16(0x0001);
  w.u16(static_cast<std::uint16_t>(pairs.size()));
  w.zeros(6);
  for (const Pair& p : pairs) {
    w.u16(p.left);
    w.u16(p.right);
    w.i16(p.value);
  }
  return w.take();
}

Bytes apple_kern(const std::vector<Pair>& pairs) {
  Writer w;
  // The Apple form has a 32-bit version and a 32-bit subtable count, so its one subtable starts at
  // 8. The subtable header also takes 8 bytes, which puts the pair count at 16.
  w.u32(0x00010000);
  w.u32(1);
  // Counts the 8-byte subtable header, 8 bytes of count and search fields, and 6 bytes for each
  // pair. The field is 32 bits wide, unlike the one in the Microsoft subtable header.
  w.u32(static_cast<std::uint32_t>(16 + 6 * pairs.size()));
  w.u16(0x0000);
  w.u16(0);
  w.u16(static_cast<std::uint16_t>(pairs.size()));
  w.zeros(6);
  for (const Pair& p : pairs) {
    w.u16(p.left);
    w.u16(p.right);
    w.i16(p.value);
  }
  return w.take();
}

struct Format0 {
  std::uint16_t count, search_range, entry_selector, range_shift;
  std::vector<Pair> pairs;
};

// `body` is the position of the pair count, after the subtable header: 20 for microsoft_kern, 16
// for apple_kern. From there on both forms are the same, so one reader serves both.
Format0 read_format0(const Bytes& b, std::size_t body) {
  Format0 f{
      load_u16(b, body), load_u16(b, body + 2), load_u16(b, body + 4), load_u16(b, body + 6), {}};
  for (std::size_t i = 0; i < f.count; ++i) {
    // The count and the three search fields take 8 bytes, and the pairs follow at 6 bytes each.
    const std::size_t at = body + 8 + 6 * i;
    f.pairs.push_back(
        {load_u16(b, at), load_u16(b, at + 2), static_cast<std::int16_t>(load_u16(b, at + 4))});
  }
  return f;
}

// Glyphs: 10 = C, 20 = S, 30 = A; clones 5 (Ç) and 40 (Ş): one sorts before
// everything, one after.
const std::vector<GlyphClone> KERN_CLONES{{5, 10}, {40, 20}};
// The four pairs cover the cases that matter: both sides are models, only the left is, only the
// right is, and neither is.
const std::vector<Pair> KERN_PAIRS{{10, 20, -20}, {10, 30, -50}, {30, 10, -30}, {30, 31, -7}};

TEST(KernTable, ClonesGainEveryPairOfTheirModelsSortedWithSearchFields) {
  // Dereferencing the result relies on this input being accepted; the refusals are tested further
  // down.
  const Bytes out = *clone_in_kern(microsoft_kern(KERN_PAIRS), KERN_CLONES);
  // The header and the format 2 subtable are copied as they were.
  const Bytes in = microsoft_kern(KERN_PAIRS);
  EXPECT_TRUE(std::equal(in.begin(), in.begin() + 14, out.begin()));
  const Format0 f = read_format0(out, 14 + 6);
  // {10, 20} has a model on both sides and yields three more pairs: {5, 20}, {10, 40} and {5, 40},
  // clone against clone. {10, 30} yields {5, 30}, {30, 10} yields {30, 5}, and {30, 31} yields
  // nothing, so 4 pairs become 9. Clone 5 puts its pairs ahead of its model's, while clone 40 goes
  // after 20 and 30.
  const std::vector<Pair> pairs{
      {5, 20, -20},  {5, 30, -50}, {5, 40, -20},  {10, 20, -20}, {10, 30, -50},
      {10, 40, -20}, {30, 5, -30}, {30, 10, -30}, {30, 31, -7},
  };
  EXPECT_EQ(f.pairs, pairs);
  EXPECT_EQ(f.count, 9);
  // The input has zeros in the search fields, so these values cannot have been copied. The largest
  // power of two not above 9 is 8: the range is 8 * 6 = 48, the selector is log2 of 8, and the
  // shift is the one pair left over, 6 bytes.
  EXPECT_EQ(f.search_range, 48); // 8 pairs of 6 bytes
  EXPECT_EQ(f.entry_selector, 3);
  EXPECT_EQ(f.range_shift, 6);
  // The format 0 subtable begins at 14 with its version word, so its length is at 16. The same
  // length is what follows the first 14 bytes in the total size checked next.
  EXPECT_EQ(load_u16(out, 14 + 2), 14 + 6 * 9); // subtable length
  EXPECT_EQ(out.size(), 14 + 14 + 6 * 9);

  const Bytes apple = *clone_in_kern(apple_kern(KERN_PAIRS), KERN_CLONES);
  // The Apple length is the first field of the subtable at 8 and includes the 8-byte subtable
  // header, hence 16 and not 14.
  EXPECT_EQ(load_u32(apple, 8), 16 + 6 * 9);
  EXPECT_EQ(read_format0(apple, 16).pairs, pairs);
}

TEST(KernTable, SearchFieldsFollowThePairCount) {
  // n pairs of one model with distinct right glyphs; one clone doubles them.
  for (std::uint16_t n : {1, 2, 3, 4, 5, 7, 8, 9, 100}) {
    SCOPED_TRACE(n);
    // The right glyphs start at 100, clear of the models 10 and 20, so only the left side is
    // cloned and the count exactly doubles.
    std::vector<Pair> pairs;
    for (std::uint16_t r = 0; r < n; ++r)
      pairs.push_back({10, static_cast<std::uint16_t>(100 + r), 1});
    const Format0 f = read_format0(*clone_in_kern(microsoft_kern(pairs), KERN_CLONES), 20);
    // The expected fields are worked out here independently of the rewriter. For n = 100 the count
    // is 200, the power 128 and the log 7, giving a range of 768 and a shift of 432. For n = 1, 2,
    // 4 and 8 the doubled count is itself a power of two, and the shift must be 0.
    const unsigned count = 2u * n;
    unsigned power = 1;
    unsigned log = 0;
    while (power * 2 <= count) {
      power *= 2;
      ++log;
    }
    EXPECT_EQ(f.count, count);
    EXPECT_EQ(f.search_range, 6 * power);
    EXPECT_EQ(f.entry_selector, log);
    EXPECT_EQ(f.range_shift, 6 * (count - power));
    EXPECT_TRUE(std::is_sorted(f.pairs.begin(), f.pairs.end(), [](const Pair& a, const Pair& b) {
      return std::pair(a.left, a.right) < std::pair(b.left, b.right);
    }));
  }
}

// 10920 pairs fill a Microsoft subtable's 16-bit length; the Apple header's
// 32-bit length takes more.
TEST(KernTable, MicrosoftSubtablePastSixteenBitLengthIsKept) {
  // The input has to be valid itself: 14 + 6 * 10900 = 65414 still fits in 16 bits. Only the 100
  // pairs with left glyph 10 are cloned, which makes 11000 pairs and a length of 66014, over the
  // limit of 65535.
  std::vector<Pair> pairs;
  for (std::uint16_t r = 0; r < 10900; ++r)
    pairs.push_back(
        {static_cast<std::uint16_t>(r < 100 ? 10 : 11), static_cast<std::uint16_t>(100 + r), 1});
  EXPECT_EQ(clone_in_kern(microsoft_kern(pairs), KERN_CLONES), std::nullopt);
  const auto apple = clone_in_kern(apple_kern(pairs), KERN_CLONES);
  ASSERT_TRUE(apple);
  // The Apple pair count is at 16: 8 bytes of table header, then 8 of subtable header. It is a
  // 16-bit field in this form too, and 11000 fits.
  EXPECT_EQ(load_u16(*apple, 8 + 8), 11000);
}

TEST(KernTable, DamagedOrUnknownTablesAreKept) {
  const Bytes good = microsoft_kern(KERN_PAIRS);
  // Positions refer to microsoft_kern's layout: 0 is the version, 2 the subtable count, 16 the
  // length of the format 0 subtable and 20 its pair count. A count of 5 claims one pair more than
  // the four that the subtable's length has room for.
  std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages{
      {"more subtables than present", [](Bytes& b) { store_u16(b, 2, 3); }},
      {"subtable length zero", [](Bytes& b) { store_u16(b, 16, 0); }},
      {"subtable length past the end", [](Bytes& b) { store_u16(b, 16, 0x7FFF); }},
      {"pair count past the subtable", [](Bytes& b) { store_u16(b, 20, 5); }},
      {"unknown version", [](Bytes& b) { store_u16(b, 0, 2); }},
  };
  for (auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    Bytes b = good;
    damage(b);
    EXPECT_EQ(clone_in_kern(b, KERN_CLONES), std::nullopt);
  }
  // The last subtable ends exactly at the end of the table, so each shorter prefix, the empty one
  // included, cuts something that the header or a length field promises.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(clone_in_kern(Bytes(good.begin(), good.begin() + n), KERN_CLONES), std::nullopt) << n;
}

// --- coverage and class definitions -----------------------------------------

TEST(LayoutEncoding, CoverageIsWrittenInTheSmallerFormat) {
  using detail::layout::GlyphId;
  struct Case {
    std::vector<GlyphId> glyphs;
    std::uint16_t format;
  };
  // Format 1 takes 4 + 2 bytes per glyph, format 2 takes 4 + 6 bytes per run of consecutive ids.
  // {1, 2, 3} costs 10 bytes either way and the tie goes to format 1; {1, 2, 3, 4} costs 12
  // against 10 and moves to format 2. The empty set is a tie as well, at 4 bytes.
  const std::vector<Case> cases{
      {{}, 1},
      {{7}, 1},
      {{1, 3, 5}, 1},
      {{1, 2}, 1},
      {{1, 2, 3}, 1},
      {{1, 2, 3, 4}, 2},
      {{1, 2, 3, 4, 5, 9, 10, 11, 12, 13}, 2},
      {{0, 65535}, 1},
  };
  for (const Case& c : cases) {
    const Bytes bytes = detail::layout::write_coverage(c.glyphs);
    EXPECT_EQ(load_u16(bytes, 0), c.format) << ::testing::PrintToString(c.glyphs);
    // Reading the bytes back guards against an encoding that has the right format number but loses
    // or reorders glyphs.
    detail::layout::TableReader reader(bytes, "test");
    EXPECT_EQ(detail::layout::read_coverage(reader, 0), c.glyphs);
  }
}

TEST(LayoutEncoding, ClassDefinitionIsWrittenInFormatTwoUnlessOneIsSmaller) {
  using detail::layout::GlyphId;
  struct Case {
    std::map<GlyphId, std::uint16_t> classes;
    std::uint16_t format;
  };
  // Format 1 takes 6 + 2 bytes for each id from the first glyph to the last, gaps included; format
  // 2 takes 4 + 6 bytes per range. {10, 12} spans three ids, so 12 bytes beat 16. Ids 0 and 65535
  // together span 65536 glyphs, which a 16-bit glyph count cannot even hold.
  const std::vector<Case> cases{
      {{}, 2},
      {{{10, 1}}, 1},                   // 8 bytes against 10
      {{{10, 1}, {11, 1}, {12, 1}}, 2}, // one range
      {{{10, 1}, {11, 2}, {12, 3}}, 1}, // three ranges (22) against 12
      {{{10, 1}, {12, 2}}, 1},          // a gap of class 0 inside format 1
      {{{10, 1}, {500, 1}}, 2},
      {{{0, 3}, {65535, 3}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.classes));
    detail::layout::ClassDef classes;
    for (const auto& [glyph, cls] : c.classes)
      classes.add(glyph, cls);
    ASSERT_TRUE(classes.normalise());
    const Bytes bytes = detail::layout::write_class_def(classes);
    EXPECT_EQ(load_u16(bytes, 0), c.format);
    detail::layout::TableReader reader(bytes, "test");
    const auto read = detail::layout::read_class_def(reader, 0);
    EXPECT_EQ(read.ranges(), classes.ranges());
    // Expanding the ranges to single glyphs compares with the case's own input, not just with what
    // normalise() made of it. It also shows that the class 0 gap at glyph 11 does not come back as
    // an entry.
    std::map<GlyphId, std::uint16_t> glyphs;
    // The inner counter is 32 bits wide because a range may end at 65535; a 16-bit counter would
    // wrap to 0 there and the loop would not end.
    for (const auto& r : read.ranges())
      for (std::uint32_t g = r.first; g <= r.last; ++g)
        glyphs[static_cast<GlyphId>(g)] = r.glyph_class;
    EXPECT_EQ(glyphs, c.classes);
  }
}

// Format 2 runs that overlap give one glyph two classes: damaged.
TEST(LayoutEncoding, OverlappingClassRunsAreDamaged) {
  // The words are format 2, a count of 2, then first, last and class for each run: 10 to 20 in
  // class 1 and 15 to 30 in class 2, so glyphs 15 to 20 are claimed twice.
  Writer w;
  for (std::uint16_t v : {2, 2, 10, 20, 1, 15, 30, 2})
    w.u16(v);
  const Bytes bytes = w.take();
  detail::layout::TableReader reader(bytes, "test");
  EXPECT_THROW(detail::layout::read_class_def(reader, 0), Error);
}

// --- GPOS and GDEF ------------------------------------------------------------

// Positions in the pairs fixture, read as the tests need them.
std::size_t lookup_at(const Bytes& gpos, std::size_t index) {
  // The GPOS header has its lookup list offset at byte 8. The list starts with a count, followed
  // by 16-bit offsets measured from the list itself. The result counts from the start of the
  // table.
  const std::size_t list = load_u16(gpos, 8);
  return list + load_u16(gpos, list + 2 + 2 * index);
}
std::size_t subtable_at(const Bytes& gpos, std::size_t lookup_index) {
  // A lookup starts with its type, flags and subtable count, so the first subtable offset is at 6.
  // It is relative to the lookup, and only that first subtable is found here.
  const std::size_t lookup = lookup_at(gpos, lookup_index);
  return lookup + load_u16(gpos, lookup + 6);
}

std::vector<GlyphClone> fixture_clones(const std::string& file) {
  const Font font = Font::open(FIXTURES / file);
  std::vector<GlyphClone> clones;
  // The first entry is spelled out as a std::pair so that the element type of the braced list can
  // be deduced; the other entries then convert to it. A fixture must contain all eight glyph
  // names.
  for (const auto& [name, model] :
       {std::pair{"Ccedilla", "C"}, {"Scedilla", "S"}, {"Odieresis", "O"}, {"dotlessi", "i"}})
    clones.push_back({*font.glyph_id(name), *font.glyph_id(model)});
  return clones;
}

TEST(GposTable, DamagedTablesAreKept) {
  const Bytes gpos = table_of("gpos_pairs_marks.ttf", "GPOS");
  const auto clones = fixture_clones("gpos_pairs_marks.ttf");
  // The undamaged table must be accepted first. Otherwise the refusals below could come from the
  // fixture or the clones and not from the damage.
  ASSERT_TRUE(clone_in_gpos(gpos, clones));
  // Lookups: 0 specific pairs (format 1), 1 class pairs (format 2), 2 mark-to-base.
  const std::size_t pairs1 = subtable_at(gpos, 0);
  const std::size_t pairs2 = subtable_at(gpos, 1);
  const std::size_t marks = subtable_at(gpos, 2);
  // An offset equal to the table's size points just past its last byte. The cast is exact only
  // while the fixture's table is smaller than 64 KiB.
  const std::uint16_t beyond = static_cast<std::uint16_t>(gpos.size());
  // Each entry overwrites one 16-bit field in a fresh copy. Positions are worked out from the
  // intact `gpos`, never from the copy being damaged. In the value format 0x0104, bit 0x0004 is
  // the ordinary horizontal advance and 0x0100 is a reserved bit.
  std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages{
      {"lookup list past the end", [&](Bytes& b) { store_u16(b, 8, beyond); }},
      {"unknown major version", [&](Bytes& b) { store_u16(b, 0, 2); }},
      {"subtable past the end", [&](Bytes& b) { store_u16(b, lookup_at(gpos, 0) + 6, 0xFFFF); }},
      {"coverage past the end", [&](Bytes& b) { store_u16(b, pairs1 + 2, 0xFFF0); }},
      {"coverage count past the end",
       [&](Bytes& b) { store_u16(b, pairs1 + load_u16(gpos, pairs1 + 2) + 2, 0xFFFF); }},
      {"pair set count past the end",
       [&](Bytes& b) { store_u16(b, pairs1 + load_u16(gpos, pairs1 + 10), 0xFFFF); }},
      {"fewer pair sets than covered glyphs", [&](Bytes& b) { store_u16(b, pairs1 + 8, 0); }},
      {"reserved value format bit", [&](Bytes& b) { store_u16(b, pairs1 + 4, 0x0104); }},
      {"class records past the end", [&](Bytes& b) { store_u16(b, pairs2 + 12, 0xFFFF); }},
      {"unknown class definition format",
       [&](Bytes& b) { store_u16(b, pairs2 + load_u16(gpos, pairs2 + 8), 3); }},
      {"unknown pair format", [&](Bytes& b) { store_u16(b, pairs2, 3); }},
      {"fewer base records than covered bases",
       [&](Bytes& b) { store_u16(b, marks + load_u16(gpos, marks + 10), 0); }},
      {"base anchor past the end",
       [&](Bytes& b) { store_u16(b, marks + load_u16(gpos, marks + 10) + 2, 0xFFF0); }},
      {"unknown anchor format",
       [&](Bytes& b) {
         // The base array holds a count and then anchor offsets relative to the array, so the
         // offset at +2 leads to the first base's first anchor. Its leading word is the format,
         // and 9 is outside the defined values 1 to 3.
         const std::size_t base_array = marks + load_u16(gpos, marks + 10);
         store_u16(b, base_array + load_u16(gpos, base_array + 2), 9);
       }},
  };
  for (auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    Bytes b = gpos;
    damage(b);
    EXPECT_EQ(clone_in_gpos(b, clones), std::nullopt);
  }
}

// Extension subtables may not point at another Extension, not even at
// themselves.
TEST(GposTable, ExtensionCyclesAndStrayOffsetsAreKept) {
  const Bytes gpos = table_of("gpos_extension.ttf", "GPOS");
  const auto clones = fixture_clones("gpos_extension.ttf");
  ASSERT_TRUE(clone_in_gpos(gpos, clones));
  const std::size_t extension = subtable_at(gpos, 0);
  // An Extension subtable is a format word, the wrapped lookup type at 2 and a 32-bit offset at 4,
  // relative to the subtable itself. Type 9 is the Extension type.
  std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages{
      {"extension of itself",
       [&](Bytes& b) {
         // Wrapped type 9 with offset 0 makes the subtable point at its own first byte, so a
         // reader that simply followed it would not come to an end.
         store_u16(b, extension + 2, 9);
         store_u32(b, extension + 4, 0);
       }},
      {"extension of the next lookup's extension",
       [&](Bytes& b) {
         // The distance is taken from this subtable because that is where an Extension offset
         // counts from. It assumes that lookup 1's subtable lies later in the table.
         store_u16(b, extension + 2, 9);
         store_u32(b, extension + 4, static_cast<std::uint32_t>(subtable_at(gpos, 1) - extension));
       }},
      {"extension past the end", [&](Bytes& b) { store_u32(b, extension + 4, 0xFFFFFFF0); }},
      {"unknown extension format", [&](Bytes& b) { store_u16(b, extension, 2); }},
      {"mixed subtable types", [&](Bytes& b) { store_u16(b, extension + 2, 4); }},
  };
  for (auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    Bytes b = gpos;
    damage(b);
    EXPECT_EQ(clone_in_gpos(b, clones), std::nullopt);
  }
}

// Every cut of a GPOS table loses data that a rebuilt subtable needs, so each
// is refused; a cut GDEF may lose only parts that are never read (the mark
// glyph sets at its end), and then everything but the repointed class
// definition offsets stays as it was. Nothing is read past a cut.
TEST(LayoutTables, TruncatedTablesAreRefusedOrKeptAsTheyAre) {
  for (const char* file : {"gpos_pairs_marks.ttf", "gpos_extension.ttf"}) {
    SCOPED_TRACE(file);
    const Bytes gpos = table_of(file, "GPOS");
    const auto clones = fixture_clones(file);
    for (std::size_t n = 0; n < gpos.size(); ++n)
      EXPECT_EQ(clone_in_gpos(Bytes(gpos.begin(), gpos.begin() + n), clones), std::nullopt) << n;
  }
  for (const char* file : {"gpos_pairs_marks.ttf", "gdef_classes.ttf"}) {
    SCOPED_TRACE(file);
    const Bytes gdef = table_of(file, "GDEF");
    const auto clones = fixture_clones(file);
    for (std::size_t n = 0; n < gdef.size(); ++n) {
      Bytes cut(gdef.begin(), gdef.begin() + n);
      // A cut may be refused or accepted here; only accepted ones are compared below.
      const auto out = clone_in_gdef(cut, clones);
      if (!out)
        continue;
      ASSERT_GE(out->size(), cut.size());
      // New data may only be added after the old, so the first n bytes of the result are lined up
      // with the cut input.
      Bytes kept(out->begin(), out->begin() + static_cast<std::ptrdiff_t>(n));
      // Bytes 4 and 10 of the GDEF header hold the offsets of the glyph classes and the mark
      // attachment classes. Both may be repointed, so they are blanked on both sides. As store_u16
      // checks bounds, accepting a cut shorter than the 12-byte header would also fail the test.
      for (std::size_t field : {4, 10}) {
        store_u16(kept, field, 0);
        store_u16(cut, field, 0);
      }
      EXPECT_EQ(kept, cut) << n;
    }
  }
}

// A plain lookup turned into an Extension must not change another lookup
// that shares its subtable: the table is then kept.
TEST(GposTable, SharedSubtableBeyondOffsetReachIsKept) {
  Bytes gpos = table_of("gpos_pairs_marks.ttf", "GPOS");
  const auto clones = fixture_clones("gpos_pairs_marks.ttf");
  // The padding alone exceeds 65535, so whatever is appended after it is out of reach of a 16-bit
  // offset, however small the fixture is. The next line shows that cloning still works in that
  // state, before any sharing is introduced.
  gpos.resize(gpos.size() + 70000, 0);
  ASSERT_TRUE(clone_in_gpos(gpos, clones));
  // Lookup 1 (pairs too) now shares lookup 0's subtable.
  const std::size_t lookup1 = lookup_at(gpos, 1);
  // The offset is relative to lookup 1, so lookup 0's subtable must lie after it in the fixture
  // for the difference to be valid.
  store_u16(gpos, lookup1 + 6, static_cast<std::uint16_t>(subtable_at(gpos, 0) - lookup1));
  EXPECT_EQ(clone_in_gpos(gpos, clones), std::nullopt);
}

TEST(GdefTable, ClassDefinitionBeyondOffsetReachIsKept) {
  Bytes gdef = table_of("gdef_classes.ttf", "GDEF");
  const auto clones = fixture_clones("gdef_classes.ttf");
  ASSERT_TRUE(clone_in_gdef(gdef, clones));
  // GDEF has no Extension mechanism as GPOS does: its class definition offsets are 16 bits from
  // the start of the table, so data appended after 70000 bytes of padding cannot be addressed.
  gdef.resize(gdef.size() + 70000, 0);
  EXPECT_EQ(clone_in_gdef(gdef, clones), std::nullopt);
}

TEST(GdefTable, DamagedTablesAreKept) {
  const Bytes gdef = table_of("gdef_classes.ttf", "GDEF");
  const auto clones = fixture_clones("gdef_classes.ttf");
  // Byte 0 is the major version, 4 the offset of the glyph class definition and 10 that of the
  // mark attachment classes.
  std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages{
      {"unknown major version", [](Bytes& b) { store_u16(b, 0, 2); }},
      {"class definition past the end", [](Bytes& b) { store_u16(b, 4, 0xFFF0); }},
      {"mark attachment classes past the end", [](Bytes& b) { store_u16(b, 10, 0xFFF0); }},
  };
  for (auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    Bytes b = gdef;
    damage(b);
    EXPECT_EQ(clone_in_gdef(b, clones), std::nullopt);
  }
}

// A clone whose id sorts before the glyphs around it (.notdef here) must land
// in order in coverage, pair sets and class definitions; fontTools reports
// what it reads, OTS checks the order too.
TEST(GposTable, LowCloneIdsKeepCoverageAndPairSetsSorted) {
  if (!fonttools_available() || !ots_available())
    GTEST_SKIP() << "fontTools or OTS missing";
  TempDir dir;
  Font font = Font::open(FIXTURES / "gpos_pairs_marks.ttf");
  // Glyph 0 is the lowest possible id, so its entries have to be inserted at the front of each
  // sorted list; appending them would break the order.
  const std::vector<GlyphClone> clones{{0, *font.glyph_id("C")}};
  // The names of the replaced tables come back in this order, and a mismatch in the list or its
  // order fails the test.
  EXPECT_EQ(clone_glyph_layout(font, clones), (std::vector<std::string>{"GPOS", "GDEF"}));
  const auto path = dir.path() / "low.ttf";
  font.save(path);
  const auto facts = run_fonttools_script(R"PY(
import json, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
gid = font.getGlyphID
gpos = font["GPOS"].table
sorted_ok = True
facts = {}
for lookup in gpos.LookupList.Lookup:
    for st in lookup.SubTable:
        covs = [st.Coverage] if hasattr(st, "Coverage") else [st.MarkCoverage, st.BaseCoverage]
        for cov in covs:
            ids = [gid(g) for g in cov.glyphs]
            sorted_ok &= ids == sorted(set(ids))
        if lookup.LookupType == 2 and st.Format == 1:
            for ps in st.PairSet:
                ids = [gid(r.SecondGlyph) for r in ps.PairValueRecord]
                sorted_ok &= ids == sorted(set(ids))
            sets = {g: [(r.SecondGlyph, r.Value1.XAdvance) for r in ps.PairValueRecord]
                    for g, ps in zip(st.Coverage.glyphs, st.PairSet)}
            facts["pairs_equal"] = sets[".notdef"] == sets["C"]
            facts["second"] = [v for g, v in sets["A"] if g == ".notdef"] == [v for g, v in sets["A"] if g == "C"]
        if lookup.LookupType == 2 and st.Format == 2:
            facts["class2"] = st.ClassDef2.classDefs.get(".notdef") == st.ClassDef2.classDefs.get("C")
            facts["class1"] = st.ClassDef1.classDefs.get(".notdef") == st.ClassDef1.classDefs.get("C")
        if lookup.LookupType == 4:
            bases = dict(zip(st.BaseCoverage.glyphs, st.BaseArray.BaseRecord))
            a, b = bases[".notdef"].BaseAnchor[0], bases["C"].BaseAnchor[0]
            facts["anchor"] = (a.XCoordinate, a.YCoordinate) == (b.XCoordinate, b.YCoordinate)
facts["sorted"] = sorted_ok
facts["gdef"] = font["GDEF"].table.GlyphClassDef.classDefs.get(".notdef")
print(json.dumps(facts))
)PY",
                                          {path.string()});
  // A fact the script did not set counts as false, so a lookup that has vanished from the saved
  // font fails here instead of passing unnoticed.
  for (const char* fact : {"pairs_equal", "second", "class1", "class2", "anchor", "sorted"})
    EXPECT_EQ(facts.value(fact, false), true) << fact << " in " << facts.dump();
  // Class 1 is a base glyph. The default of 0 stands for a clone that got no class at all.
  EXPECT_EQ(facts.value("gdef", 0), 1) << facts.dump();
  std::string ots_output;
  EXPECT_TRUE(ots_accepts(path, &ots_output)) << ots_output;
}

} // namespace
} // namespace sfnt::testing
