// Opening fonts, glyph names, the best Unicode map, metrics, the glyph order
// and the table accessors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "external_tools.h"
#include "font_builder.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using testing::FontBuilder;
using Bytes = std::vector<std::uint8_t>;

// Builds fonts in memory, breaks or edits them, and checks what Font reports. open_error turns
// opening into a string, the Error text or "" when the font opens, so one comparison covers both
// outcomes. The opening tests damage a copy of good bytes at offsets taken from the builder's
// layout or from the table directory. The later ones read names, character maps, metrics and
// tables, or change them through the setters and read them back, some after writing the font
// again.
std::string open_error(const Bytes& bytes) {
  try {
    Font::from_bytes(bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// Font files store numbers high byte first: the shifts are 24, 16, 8 and 0, so 3 becomes 00 00 00
// 03.
void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Replaces the first occurrence of `from` inside table `tag` by `to` (same size).
void patch_in_table(Bytes& font, const FontBuilder& builder, const std::string& tag,
                    const std::string& from, const std::string& to) {
  const auto [offset, length] = builder.table_layout().at(tag);
  const auto begin = font.begin() + offset;
  const auto found = std::search(begin, begin + length, from.begin(), from.end());
  // ASSERT_NE returns from this helper only, so the calling test goes on with the font unpatched.
  ASSERT_NE(found, begin + length) << from;
  std::copy(to.begin(), to.end(), found);
}

TEST(FontOpening, NamesWhatKindOfFileItRefuses) {
  const Bytes font = FontBuilder().build();
  auto with_tag = [&](const char* tag) {
    Bytes b = font;
    std::memcpy(b.data(), tag, 4);
    return b;
  };
  EXPECT_EQ(open_error(with_tag("ttcf")), "TrueType koleksiyonları (.ttc) desteklenmiyor");
  EXPECT_EQ(open_error(with_tag("wOFF")), "WOFF/WOFF2 sıkıştırılmış fontlar desteklenmiyor");
  EXPECT_EQ(open_error(with_tag("wOF2")), "WOFF/WOFF2 sıkıştırılmış fontlar desteklenmiyor");
  EXPECT_EQ(open_error(with_tag("%PDF")), "Bu dosya bir font değil");
  EXPECT_EQ(open_error({}), "Bu dosya bir font değil");
  // A good signature and a count of 3 tables, but the 12-byte header is cut after 6 bytes.
  EXPECT_EQ(open_error({0, 1, 0, 0, 0, 3}), "Font dosyası bozuk: tablo dizini eksik");
  EXPECT_EQ(open_error(with_tag("true")), "");
  EXPECT_EQ(open_error(with_tag("OTTO")), "");
}

TEST(FontOpening, ReportsMissingAndUnreadableFiles) {
  testing::TempDir dir;
  try {
    Font::open(dir.path() / "yok.ttf");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Dosya bulunamadı");
  }
  try {
    Font::open(dir.path());
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Dosya okunamadı: bu bir klasör");
  }
  const Bytes font = FontBuilder().rect_glyph("a", 0, 0, 1, 1).build();
  EXPECT_EQ(Font::open(dir.write("a.ttf", font)).glyph_count(), 2);
}

TEST(FontOpening, ChecksTheDirectoryAndCoreTables) {
  FontBuilder builder;
  builder.rect_glyph("a", 0, 0, 100, 100);
  const Bytes font = builder.build();
  const auto layout = builder.table_layout();
  // The directory record of each table: find it by tag.
  auto record_of = [&](const std::string& tag) {
    // Searches the undamaged font, whose offsets hold for its copies too. The tag must be present,
    // as the loop has no other end.
    for (std::size_t at = 12;; at += 16)
      if (std::equal(tag.begin(), tag.end(), font.begin() + at))
        return at;
  };
  Bytes past_end = font;
  // The offset field is 8 bytes into the record. A table starting at the file size has its first
  // byte outside.
  put_u32(past_end, record_of("glyf") + 8, static_cast<std::uint32_t>(font.size()));
  EXPECT_EQ(open_error(past_end), "Font dosyası bozuk: glyf tablosu dosyanın dışına taşıyor");

  Bytes huge_length = font;
  // The length field is 12 bytes in. Offset plus length passes 32 bits here: 0x100 + 0xFFFFFFF0
  // would wrap to 0xF0 and look like a place inside the file, so the check must not wrap.
  put_u32(huge_length, record_of("cmap") + 12, 0xFFFFFFF0);
  EXPECT_EQ(open_error(huge_length), "Font dosyası bozuk: cmap tablosu dosyanın dışına taşıyor");

  Bytes twice = font;
  std::memcpy(twice.data() + record_of("post"), "name", 4);
  EXPECT_NE(open_error(twice).find("iki kez"), std::string::npos);

  Bytes zero_glyphs = font;
  zero_glyphs[layout.at("maxp").first + 4] = 0;
  zero_glyphs[layout.at("maxp").first + 5] = 0;
  EXPECT_EQ(open_error(zero_glyphs), "maxp tablosu bozuk: glif sayısı 0");

  Bytes no_head = font;
  // Renaming the record leaves the directory well formed and takes away just the required table.
  std::memcpy(no_head.data() + record_of("head"), "hexd", 4);
  EXPECT_EQ(open_error(no_head), "Font dosyası bozuk: head tablosu yok");

  // loca: glyph 1 starts before glyph 0 does.
  Bytes backwards = font;
  // Entry 1 is the two bytes at loca + 2. As 0xFFFF it is above entry 2, so glyph 1 would end
  // before it starts.
  const std::size_t loca = layout.at("loca").first;
  backwards[loca + 2] = 0xFF;
  backwards[loca + 3] = 0xFF;
  EXPECT_NE(open_error(backwards).find("loca tablosu bozuk"), std::string::npos);

  Bytes bad_format = font;
  // Low byte of the two-byte field at 50, for which only 0 and 1 are defined.
  bad_format[layout.at("head").first + 51] = 7;
  EXPECT_NE(open_error(bad_format).find("indexToLocFormat"), std::string::npos);

  Bytes short_hmtx = font;
  // A single pair of advance and bearing takes 4 bytes, so 3 cannot hold even one.
  put_u32(short_hmtx, record_of("hmtx") + 12, 3);
  EXPECT_NE(open_error(short_hmtx).find("hmtx tablosu bozuk"), std::string::npos);
}

TEST(GlyphNames, ComeFromPostWithRepeatedNamesMadeUnique) {
  FontBuilder builder;
  builder.rect_glyph("foo1", 0, 0, 1, 1).rect_glyph("foo2", 0, 0, 1, 1);
  builder.rect_glyph("foo3", 0, 0, 1, 1).rect_glyph("A", 0, 0, 1, 1);
  Bytes font = builder.build();
  // post stores each name after its length byte. The literals are split because "\x04f" would be
  // read as one escape, f being a hex digit; equal lengths keep the later names in place.
  patch_in_table(font, builder, "post",
                 "\x04"
                 "foo2",
                 "\x04"
                 "foo1");
  patch_in_table(font, builder, "post",
                 "\x04"
                 "foo3",
                 "\x04"
                 "foo1");
  const Font f = Font::from_bytes(font);
  EXPECT_EQ(f.glyph_order(),
            (std::vector<std::string>{".notdef", "foo1", "foo1#1", "foo1#2", "A"}));
  EXPECT_EQ(f.glyph_id("foo1#2"), 3);
  EXPECT_EQ(f.glyph_id("foo3"), std::nullopt);
}

TEST(GlyphNames, AreMadeFromTheCharacterMapWhenPostHasNone) {
  FontBuilder builder;
  // Format 3 stores no names, so builder names such as x1E08 and smile must not show up below. The
  // 3/10 subtable is there for 0x1F600, which does not fit the 16-bit codes of format 4.
  builder.post_format(3)
      .rect_glyph("A", 0, 0, 1, 1)
      .rect_glyph("Gbreve", 0, 0, 1, 1)
      .rect_glyph("x1E08", 0, 0, 1, 1)
      .rect_glyph("smile", 0, 0, 1, 1)
      .rect_glyph("unmapped", 0, 0, 1, 1)
      .cmap_subtables({{3, 1, 4}, {3, 10, 12}})
      .map(0x0391, "A") // Alpha: the lower A wins
      .map(0x0041, "A")
      .map(0x011E, "Gbreve")
      .map(0x1E08, "x1E08")
      .map(0x1F600, "smile");
  // Known characters get their usual name, others uni with four digits or u with more, and an
  // unmapped glyph its id padded to five digits.
  const std::vector<std::string> expected = {".notdef", "A",      "Gbreve",
                                             "uni1E08", "u1F600", "glyph00005"};
  EXPECT_EQ(builder.open().glyph_order(), expected);

  // No post table, or one whose names cannot be read, names glyphs alike.
  builder.post_format(2);
  Bytes unreadable = builder.build();
  // post has a 32-byte header and a 2-byte count, then two bytes per glyph, so the index of glyph
  // 1 is at 34 + 2. A high byte of 0x7F makes it at least 0x7F00 = 32512.
  const auto [post, length] = builder.table_layout().at("post");
  // Point glyph 1's name past the stored strings.
  unreadable[post + 34 + 2] = 0x7F;
  // One bad index discards all the stored names, readable ones such as smile included.
  EXPECT_EQ(Font::from_bytes(unreadable).glyph_order(), expected);
  builder.without_table("post");
  EXPECT_EQ(builder.open().glyph_order(), expected);
}

TEST(BestUnicodeMap, TakesTheFirstPresentOfThePreferredSubtables) {
  using Tables = std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>>;
  struct Case {
    Tables tables;
    std::uint16_t platform, encoding;
  };
  // Platform, encoding and format of each subtable, then the pair that must win. Neither file
  // order nor platform decides: 3/1 beats 0/3, but 0/6 beats 3/1.
  const std::vector<Case> cases = {
      {{{0, 3, 4}, {3, 1, 4}, {3, 10, 12}}, 3, 10},
      {{{0, 3, 4}, {3, 1, 4}}, 3, 1},
      {{{0, 3, 4}, {0, 4, 12}}, 0, 4},
      {{{1, 0, 0}, {0, 3, 4}}, 0, 3},
      {{{0, 6, 12}, {3, 1, 4}}, 0, 6},
  };
  for (const Case& c : cases) {
    const Font font = FontBuilder()
                          .rect_glyph("a", 0, 0, 1, 1)
                          .rect_glyph("b", 0, 0, 1, 1)
                          .cmap_subtables(c.tables)
                          .map('a', "a")
                          .open();
    // Tell the subtables apart by an entry set in the expected one only.
    Font edited = FontBuilder()
                      .rect_glyph("a", 0, 0, 1, 1)
                      .rect_glyph("b", 0, 0, 1, 1)
                      .cmap_subtables(c.tables)
                      .map('a', "a")
                      .open();
    const auto subtables = edited.cmap_subtables();
    // The entry for 'b' goes into the expected subtable alone, so it shows up in the best map just
    // when that subtable was chosen.
    for (std::size_t i = 0; i < subtables.size(); ++i)
      if (subtables[i].platform_id == c.platform && subtables[i].encoding_id == c.encoding)
        edited.set_cmap_entry(i, 'b', "b");
    EXPECT_EQ(font.best_unicode_map(), (CodepointMap{{'a', "a"}}));
    EXPECT_EQ(edited.best_unicode_map(), (CodepointMap{{'a', "a"}, {'b', "b"}}))
        << c.platform << "/" << c.encoding;
  }
}

TEST(BestUnicodeMap, IsNoneWithoutAUnicodeSubtableAndLeavesGlyphZeroOut) {
  // 1/0 is Macintosh Roman and 3/0 the Windows symbol encoding, so neither counts as Unicode; the
  // result is none, not an empty map.
  const Font symbol = FontBuilder()
                          .rect_glyph("a", 0, 0, 1, 1)
                          .cmap_subtables({{1, 0, 0}, {3, 0, 4}})
                          .map('a', "a")
                          .open();
  EXPECT_EQ(symbol.best_unicode_map(), std::nullopt);
  const auto infos = symbol.cmap_subtables();
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_FALSE(infos[0].is_unicode);
  EXPECT_FALSE(infos[1].is_unicode);

  EXPECT_EQ(FontBuilder().no_cmap().open().best_unicode_map(), std::nullopt);
  EXPECT_THROW(FontBuilder().no_cmap().open().cmap_subtables(), Error);

  const Font font =
      FontBuilder().rect_glyph("a", 0, 0, 1, 1).map('a', "a").map('z', ".notdef").open();
  EXPECT_EQ(font.best_unicode_map(), (CodepointMap{{'a', "a"}}));
  for (const CmapSubtableInfo& info : font.cmap_subtables())
    EXPECT_TRUE(info.is_unicode);
}

TEST(CharacterMap, EntriesSetAreSeenAndCheckedAgainstTheTable) {
  Font font = FontBuilder().rect_glyph("a", 0, 0, 1, 1).map('a', "a").open();
  font.set_cmap_entry(1, 0x11E, "Gbreve");
  font.set_cmap_entry(1, 'a', "Gbreve");
  EXPECT_EQ(font.cmap_subtable_map(1), (CodepointMap{{'a', "Gbreve"}, {0x11E, "Gbreve"}}));
  EXPECT_EQ(font.cmap_subtable_map(0), (CodepointMap{{'a', "a"}}));
  EXPECT_THROW(font.set_cmap_entry(2, 'b', "a"), Error);
  EXPECT_THROW(font.cmap_subtable_map(2), Error);
  // One past 0x10FFFF, the last Unicode code point.
  EXPECT_THROW(font.set_cmap_entry(0, 0x110000, "a"), Error);
  // The name must be in the glyph order by the time the font is written.
  EXPECT_THROW(font.to_bytes(), Error);
}

TEST(Metrics, ReadSetAndMissing) {
  Font font = FontBuilder()
                  .rect_glyph("a", 10, 0, 100, 100, 600)
                  .rect_glyph("b", 20, 0, 100, 100, 600)
                  .open();
  EXPECT_EQ(font.metrics("a"), (HorizontalMetrics{600, 10}));
  EXPECT_EQ(font.metrics("b"), (HorizontalMetrics{600, 20}));
  EXPECT_THROW(font.metrics("c"), Error);
  font.set_metrics("c", {300, -5});
  EXPECT_EQ(font.metrics("c"), (HorizontalMetrics{300, -5}));
  font.set_metrics("a", {700, 10});
  EXPECT_EQ(font.metrics("a"), (HorizontalMetrics{700, 10}));
}

TEST(GlyphOrder, TakesAppendedNamesOnly) {
  Font font = FontBuilder().rect_glyph("a", 0, 0, 1, 1).open();
  std::vector<std::string> order = font.glyph_order();
  // Refused in turn: one of the font's names missing, the order changed, a font name repeated, a
  // new name repeated, an empty name.
  EXPECT_THROW(font.set_glyph_order({".notdef"}), Error);
  EXPECT_THROW(font.set_glyph_order({"a", ".notdef"}), Error);
  EXPECT_THROW(font.set_glyph_order({".notdef", "a", "a"}), Error);
  EXPECT_THROW(font.set_glyph_order({".notdef", "a", "new", "new"}), Error);
  EXPECT_THROW(font.set_glyph_order({".notdef", "a", ""}), Error);
  EXPECT_EQ(font.glyph_count(), 2);

  order.push_back("new");
  font.set_glyph_order(order);
  EXPECT_EQ(font.glyph_count(), 3);
  EXPECT_EQ(font.glyph_id("new"), 2);
  // An appended name may be taken out again; the font's own may not.
  order.pop_back();
  font.set_glyph_order(order);
  EXPECT_EQ(font.glyph_id("new"), std::nullopt);
  EXPECT_EQ(font.glyph_count(), 2);
}

TEST(Tables, AreListedReadReplacedAndRemoved) {
  FontBuilder builder;
  builder.rect_glyph("a", 0, 0, 1, 1).raw_table("GPOS", {0, 1, 0, 0}).italic_angle(-12.5);
  const Bytes bytes = builder.build();
  Font font = Font::from_bytes(bytes);
  EXPECT_TRUE(font.has_table("GPOS"));
  EXPECT_FALSE(font.has_table("CFF "));
  const auto tags = font.table_tags();
  EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
  EXPECT_NE(std::find(tags.begin(), tags.end(), "glyf"), tags.end());
  const auto [offset, length] = builder.table_layout().at("GPOS");
  const auto gpos = font.table_bytes("GPOS");
  EXPECT_TRUE(std::equal(gpos.begin(), gpos.end(), bytes.begin() + offset,
                         bytes.begin() + offset + length));
  EXPECT_THROW(font.table_bytes("kern"), Error);
  EXPECT_EQ(font.units_per_em(), 1000);
  EXPECT_DOUBLE_EQ(font.italic_angle(), -12.5);

  font.set_table_bytes("GPOS", {9, 9});
  // The range takes begin and end from two calls, so table_bytes has to return a view of the same
  // stored bytes each time; a fresh copy per call would break it.
  EXPECT_EQ(
      std::vector<std::uint8_t>(font.table_bytes("GPOS").begin(), font.table_bytes("GPOS").end()),
      (Bytes{9, 9}));
  font.remove_table("GPOS");
  EXPECT_FALSE(font.has_table("GPOS"));
  font.set_table_bytes("kern", {0, 0, 0, 0});
  EXPECT_TRUE(font.has_table("kern"));
  // Not every table takes raw edits: glyf cannot be replaced this way nor head removed, and a tag
  // longer than four characters is refused.
  EXPECT_THROW(font.set_table_bytes("glyf", {}), Error);
  EXPECT_THROW(font.set_table_bytes("toolong", {}), Error);
  EXPECT_THROW(font.remove_table("head"), Error);

  const Font reopened = Font::from_bytes(font.to_bytes());
  EXPECT_FALSE(reopened.has_table("GPOS"));
  EXPECT_TRUE(reopened.has_table("kern"));
}

} // namespace
} // namespace sfnt
