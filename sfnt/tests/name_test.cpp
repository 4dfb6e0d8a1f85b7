/*
 * Checks the name table code in two layers: turning a single record's bytes into UTF-8 and back,
 * and parsing and rebuilding the whole table. Small records made by hand pin down each platform
 * and encoding, the refusals, and the folding of letters that Mac Roman lacks. The table tests
 * then go through build_name_table and parse_name_table together, and damage a built table to see
 * it refused. Python's mac_roman codec and fontTools serve as independent references, the latter
 * over real fonts; those tests skip when their tool or fonts cannot be had.
 */
#include "tables/name.h"

#include <gtest/gtest.h>

#include <string>

#include "external_tools.h"
#include "font_builder.h"
#include "font_files.h"

namespace sfnt::detail {
namespace {

// The ids default to language 0 and name 1, since the decoding tests depend only on platform,
// encoding and bytes.
NameRecord record(std::uint16_t platform, std::uint16_t encoding, Bytes bytes,
                  std::uint16_t language = 0, std::uint16_t name_id = 1) {
  NameRecord r;
  r.platform_id = platform;
  r.encoding_id = encoding;
  r.language_id = language;
  r.name_id = name_id;
  r.bytes = std::move(bytes);
  return r;
}

Bytes ascii(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

TEST(NameDecoding, DecodesEachPlatformAndEncoding) {
  // The 3/10 case joins two surrogates: D83D and DE00 give 0x10000 + 0x3D * 0x400 + 0x200 =
  // 0x1F600. In the Mac Roman case, bytes above 0x7F go through a table, so 0xDB is the euro sign
  // and 0xF5 the dotless i. Empty bytes are a valid, empty name and not an error.
  const struct {
    std::uint16_t platform, encoding;
    Bytes bytes;
    std::string text;
  } cases[] = {
      {3, 1, {0x00, 0x41, 0x01, 0x5F}, "Aş"},
      {3, 10, {0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x21}, "\U0001F600!"},
      {3, 0, {0xF0, 0x41}, "\uF041"}, // symbol fonts store UTF-16 too
      {0, 3, {0x01, 0x30}, "İ"},
      {0, 6, {0x00, 0x61}, "a"},
      {2, 1, {0x00, 0xE9}, "é"},
      {2, 0, ascii("Plain"), "Plain"},
      {2, 2, {0x47, 0xE9, 0xFF}, "Géÿ"},
      {1, 0, {0x80, 0xDB, 0xF0, 0xF5, 0xC6, 0x41}, "Ä€\uF8FFı∆A"},
      {3, 1, {}, ""},
  };
  for (const auto& c : cases) {
    const NameRecord r = record(c.platform, c.encoding, c.bytes);
    EXPECT_EQ(decode_name_record(r), c.text) << c.platform << "/" << c.encoding;
    // The member function must agree with the free function on the same record.
    EXPECT_EQ(r.decode(), c.text);
  }
}

TEST(NameDecoding, RejectsWhatDoesNotDecode) {
  // Two kinds of refusal are mixed here: encodings the decoder does not support, whatever the
  // bytes, and supported ones whose bytes are malformed, such as an odd length or half a surrogate
  // pair.
  const struct {
    const char* label;
    NameRecord record;
  } cases[] = {
      {"Windows Shift-JIS", record(3, 2, {0x82, 0xA0})},
      {"Windows Big5", record(3, 4, {0x00, 0x41})},
      {"Mac Japanese", record(1, 1, ascii("A"))},
      {"custom platform", record(4, 0, ascii("A"))},
      {"ISO ASCII with a high byte", record(2, 0, {0x41, 0x80})},
      {"ISO unknown encoding", record(2, 3, ascii("A"))},
      {"odd UTF-16 length", record(3, 1, {0x00, 0x41, 0x00})},
      {"high surrogate at the end", record(3, 1, {0x00, 0x41, 0xD8, 0x3D})},
      {"high surrogate before a letter", record(0, 3, {0xD8, 0x3D, 0x00, 0x41})},
      {"low surrogate alone", record(3, 10, {0xDE, 0x00})},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(decode_name_record(c.record), Error) << c.label;
  }
  // The loop above has already shown that this record throws, so this block only pins the message,
  // which names the platform and the encoding.
  try {
    decode_name_record(record(3, 2, {0x82, 0xA0}));
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Ad kaydı çözülemedi (platform 3, kodlama 2)");
  }
}

TEST(NameMacRoman, MatchesApplesTableAsPythonHasIt) {
  const auto result = testing::run_program(
      "/usr/bin/python3",
      {"-c",
       "import json; print(json.dumps([ord(c) for c in bytes(range(256)).decode('mac_roman')]))"});
  if (result.exit_code != 0)
    GTEST_SKIP() << "/usr/bin/python3 did not run";
  const auto expected = nlohmann::json::parse(result.output).get<std::vector<char32_t>>();
  ASSERT_EQ(expected.size(), 256u);

  // All 256 byte values are decoded as one string, so position b in the result belongs to byte b.
  Bytes all(256);
  for (int b = 0; b < 256; ++b)
    all[b] = static_cast<std::uint8_t>(b);
  const std::string text = decode_name_record(record(1, 0, all));
  // Decode as UTF-16 to compare code points: encode for Windows and read back.
  const Bytes utf16 = encode_name_text(text, 3, 1);
  // Two bytes per character holds because each Mac Roman character lies below U+10000. A surrogate
  // pair would make the text longer and shift all the comparisons after it.
  ASSERT_EQ(utf16.size(), 512u);
  for (int b = 0; b < 256; ++b) {
    // Joins the big-endian halves. For byte 0x80 these are at 256 and 257, 00 and C4, which is Ä.
    EXPECT_EQ(char32_t(utf16[2 * b] << 8 | utf16[2 * b + 1]), expected[b]) << "byte " << b;
  }
  // Every byte survives decoding and encoding again.
  EXPECT_EQ(encode_name_text(text, 1, 0), all);
}

TEST(NameEncoding, FoldsWhatMacRomanLacksToBaseLetters) {
  // One character may become several bytes: ½ turns into 1, the fraction slash 0xDA and 2. What
  // has no base letter becomes a single question mark per character, not per UTF-8 byte. The
  // literal with \xFF is split because a following b would be read as part of the hex escape.
  const struct {
    std::string text;
    Bytes mac;
  } cases[] = {
      {"Şişli Ğğ İ", ascii("Sisli Gg I")},
      {"ı", {0xF5}}, // Mac Roman has the dotless i
      {"Çöü", {0x82, 0x9A, 0x9F}},
      {"Łódź Đ Ħ Ŧ Ð þ",
       {'L', 0x97, 'd', 'z', ' ', 'D', ' ', 'H', ' ', 'T', ' ', 'D', ' ', 't', 'h'}},
      {"Ș ț Ǎ ǅ Ĳ", ascii("S t A Dz IJ")},
      {"½", {'1', 0xDA, '2'}},
      {"S\u0327", ascii("S")}, // a combining mark folds with its letter
      {"₺ Ж ¤ 😀", ascii("? ? ? ?")},
      {"\u2126\u0394", {0xBD, 0xC6}}, // look-alikes of Apple's Ω and ∆
      {std::string("a\xFF"
                   "b"),
       ascii("a?b")}, // malformed UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_name_text(c.text, 1, 0), c.mac) << c.text;
  }
}

TEST(NameEncoding, WritesUtf16BigEndianWithSurrogatePairs) {
  const Bytes expected{0x00, 0x41, 0x01, 0x31, 0xD8, 0x3D, 0xDE, 0x00};
  // The five Unicode pairs must give identical bytes. The text covers one ASCII letter, one
  // two-byte UTF-8 letter and one character that needs the surrogates D83D DE00.
  for (auto [platform, encoding] : {std::pair{3, 1}, {3, 10}, {0, 3}, {0, 4}, {3, 0}}) {
    const Bytes got = encode_name_text("Aı\U0001F600", static_cast<std::uint16_t>(platform),
                                       static_cast<std::uint16_t>(encoding));
    EXPECT_EQ(got, expected) << platform << "/" << encoding;
    EXPECT_EQ(decode_name_record(record(static_cast<std::uint16_t>(platform),
                                        static_cast<std::uint16_t>(encoding), got)),
              "Aı\U0001F600");
  }
  // A lone lead byte is malformed UTF-8 and becomes U+FFFD here, where Mac Roman output uses a
  // question mark.
  EXPECT_EQ(encode_name_text(std::string("\xC3"), 3, 1), (Bytes{0xFF, 0xFD}));
}

TEST(NameEncoding, RejectsPlatformsItCannotWrite) {
  // Writing is narrower than reading: 2/0 and 2/1 are decoded by the tests above but refused here.
  // The other three are refused in both directions.
  for (auto [platform, encoding] : {std::pair{1, 1}, {2, 0}, {2, 1}, {3, 2}, {4, 0}}) {
    EXPECT_THROW(encode_name_text("A", static_cast<std::uint16_t>(platform),
                                  static_cast<std::uint16_t>(encoding)),
                 Error)
        << platform << "/" << encoding;
  }
}

// --- The table ---------------------------------------------------------

std::vector<std::tuple<int, int, int, int, Bytes>> keys_of(const NameTable& t) {
  std::vector<std::tuple<int, int, int, int, Bytes>> out;
  for (const auto& r : t.records)
    out.emplace_back(r.platform_id, r.encoding_id, r.language_id, r.name_id, r.bytes);
  return out;
}

TEST(NameTable, ReadsTheBuildersTableInOrder) {
  // The Mac record is added second but expected first, because the records come out ordered by
  // platform.
  const Bytes font = testing::FontBuilder()
                         .name(1, "Deneme")
                         .name(1, "Deneme", 1, 0, 0)
                         .name(4, "Deneme Kalın", 3, 1, 0x41F)
                         .build();
  const auto name = testing::table_of(font, "name");
  ASSERT_TRUE(name);
  const NameTable table = parse_name_table(*name);
  EXPECT_EQ(table.format, 0);
  ASSERT_EQ(table.records.size(), 3u);
  EXPECT_EQ(table.records[0].platform_id, 1);
  EXPECT_EQ(table.records[0].decode(), "Deneme");
  EXPECT_EQ(table.records[1].name_id, 1);
  EXPECT_EQ(table.records[2].language_id, 0x41F);
  EXPECT_EQ(table.records[2].decode(), "Deneme Kalın");
}

TEST(NameTable, BuildSortsRecordsStablyAndSharesStrings) {
  NameTable table;
  // The input is deliberately out of order. The records "first" and "second" agree in all four
  // ids, so only a stable sort keeps them in this order.
  table.records = {record(3, 1, encode_name_text("B", 3, 1), 0x409, 4),
                   record(1, 0, ascii("A"), 0, 1),
                   record(3, 1, encode_name_text("A", 3, 1), 0x409, 1),
                   record(3, 1, encode_name_text("first", 3, 1), 0x409, 2),
                   record(3, 1, encode_name_text("second", 3, 1), 0x409, 2),
                   record(3, 1, encode_name_text("A", 3, 1), 0x41F, 1),
                   record(0, 3, encode_name_text("A", 0, 3), 0, 1)};
  const Bytes built = build_name_table(table);
  const NameTable back = parse_name_table(built);
  std::vector<std::tuple<int, int, int, int, std::string>> got;
  for (const auto& r : back.records)
    got.emplace_back(r.platform_id, r.encoding_id, r.language_id, r.name_id, r.decode());
  const std::vector<std::tuple<int, int, int, int, std::string>> expected{
      {0, 3, 0, 1, "A"},         {1, 0, 0, 1, "A"},          {3, 1, 0x409, 1, "A"},
      {3, 1, 0x409, 2, "first"}, {3, 1, 0x409, 2, "second"}, {3, 1, 0x409, 4, "B"},
      {3, 1, 0x41F, 1, "A"}};
  EXPECT_EQ(got, expected);
  // The UTF-16 "A" is stored once for three records: 2 + 1 + 2 + 10 + 12 bytes.
  EXPECT_EQ(built.size(), 6 + 12 * 7 + 27u);
}

TEST(NameTable, KeepsFormat1LanguageTags) {
  NameTable table;
  table.format = 1;
  // In format 1, language ids from 0x8000 up index the language tags, so 0x8000 refers to the
  // first one, "tr".
  table.records = {record(3, 1, encode_name_text("Deneme", 3, 1), 0x8000, 1)};
  table.lang_tags = {encode_name_text("tr", 3, 1), encode_name_text("en-US", 3, 1)};
  const NameTable back = parse_name_table(build_name_table(table));
  EXPECT_EQ(back.format, 1);
  EXPECT_EQ(back.lang_tags, table.lang_tags);
  EXPECT_EQ(keys_of(back), keys_of(table));
}

TEST(NameTable, RejectsStringsAndRecordsOutsideTheTable) {
  NameTable table;
  table.records = {record(3, 1, encode_name_text("Deneme", 3, 1), 0x409, 1)};
  // The built table is 30 bytes: a 6-byte header, one 12-byte record and 12 bytes of UTF-16 for
  // the six letters. Each damaged case changes one 16-bit field of it.
  const Bytes good = build_name_table(table);
  ASSERT_EQ(parse_name_table(good).records.size(), 1u);

  auto with = [&](std::size_t at, std::uint16_t value) {
    Bytes b = good;
    b[at] = static_cast<std::uint8_t>(value >> 8);
    b[at + 1] = static_cast<std::uint8_t>(value);
    return b;
  };
  // Within the record, 8 is the string length and 10 its offset. Offset 1 with length 12, or
  // length 13 at offset 0, runs one byte past the storage. With a count of 2, the string's own
  // bytes are taken as a second record, whose length word is 0x006D. With format 1, the word at
  // 18, 0x0044, is taken as a count of 68 tags.
  const struct {
    const char* label;
    Bytes bytes;
  } cases[] = {
      {"string offset past the end", with(6 + 10, 1)},
      {"string length past the end", with(6 + 8, 13)},
      {"storage offset past the end", with(4, 200)},
      {"more records than bytes", with(2, 2)},
      {"format 2", with(0, 2)},
      {"format 1 without its tag count", with(0, 1)},
  };
  for (const auto& c : cases)
    EXPECT_THROW(parse_name_table(c.bytes), Error) << c.label;
  // The string ends on the table's last byte, so even the 29-byte prefix loses part of it. The
  // view does not copy, so `good` must outlive the call.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_THROW(parse_name_table(ByteView(good).first(n)), Error) << "prefix " << n;
}

// --- Real fonts against fontTools ----------------------------------------

constexpr const char* NAMES_SCRIPT = R"PY(
import json, sys
from fontTools.ttLib import TTFont
out = []
for path in sys.argv[1:]:
    records = []
    for r in TTFont(path)["name"].names:
        try:
            text = r.toUnicode(errors="strict")
        except Exception:
            text = None
        records.append([r.platformID, r.platEncID, r.langID, r.nameID, text])
    out.append(records)
print(json.dumps(out))
)PY";

TEST(NameRealFonts, DecodeAsFontToolsDoesAndRebuildTheSameRecords) {
  std::vector<std::string> paths;
  std::vector<Bytes> tables;
  for (const auto& font : testing::fonts_in(KETRILO_SHARED_FONTS_DIR)) {
    const auto name = testing::table_of(testing::read_file(font), "name");
    if (!name || font.filename() == "progenisis-truncated.ttf")
      continue;
    // `paths` and `tables` grow together, so index i means the same font in both and in the
    // script's output, which follows the order of its arguments.
    paths.push_back(font.string());
    tables.push_back(*name);
  }
  if (paths.empty())
    GTEST_SKIP() << "the developers' font set is not beside the project";
  if (!testing::fonttools_available())
    GTEST_SKIP() << "fontTools is not installed";
  const auto oracle = testing::run_fonttools_script(NAMES_SCRIPT, paths);
  ASSERT_EQ(oracle.size(), paths.size());

  std::size_t compared = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const NameTable table = parse_name_table(tables[i]);
    const auto& records = oracle[i];
    ASSERT_EQ(records.size(), table.records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
      const NameRecord& r = table.records[k];
      // Records are matched by position, so this checks that both readers are on the same record
      // before their texts are compared.
      ASSERT_EQ(records[k][3], r.name_id);
      // fontTools reads Mac records of other languages in other Mac encodings.
      if (r.platform_id == 1 && r.language_id != 0)
        continue;
      // Stays empty when our decoder refuses the record, so a refusal can be compared like any
      // other result.
      std::optional<std::string> ours;
      try {
        ours = r.decode();
      } catch (const Error&) {
      }
      // Where fontTools cannot decode, we must not produce a text either. The reverse is allowed:
      // a record that only fontTools decodes is passed over and not counted.
      if (records[k][4].is_null()) {
        EXPECT_FALSE(ours) << "record " << k;
      } else if (ours) {
        EXPECT_EQ(*ours, records[k][4].get<std::string>()) << "record " << k;
        ++compared;
      }
    }
    // Parsing the rebuilt table gives the same records, sorted, and the same
    // lang tags.
    auto expected = keys_of(table);
    // The bytes are left out of the sort key, so records with equal ids keep their file order,
    // which is what the builder's stable sort must give as well.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
      return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a)) <
             std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b), std::get<3>(b));
    });
    const NameTable back = parse_name_table(build_name_table(table));
    EXPECT_EQ(keys_of(back), expected);
    EXPECT_EQ(back.lang_tags, table.lang_tags);
  }
  // Skipped and refused records do not count, so this makes sure that the loop really compared a
  // fair number of texts.
  EXPECT_GT(compared, 100u);
}

} // namespace
} // namespace sfnt::detail
