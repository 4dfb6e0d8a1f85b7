/*
 * Checks how a font copy gets its new names. The tests build small fonts in memory with
 * FontBuilder, rename them and read the naming table back. patched_names is tested alone, as a
 * function from three old names and a suffix to three new ones; _name_string reads one old name,
 * and _patch_names changes an open font's records in place. Results are read after that call,
 * through record_text for a single record or records_of for the whole table in sorted order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "identity/names.h"
#include "sfnt/error.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using testing::FontBuilder;

// The text of the record with these numbers, or none.
std::optional<std::string> record_text(const sfnt::Font& font, std::uint16_t name_id,
                                       std::uint16_t platform, std::uint16_t encoding,
                                       std::uint16_t language) {
  // The first match in table order wins. An error from decode() is not caught here, unlike in
  // records_of, so an undecodable match ends the test as a failure.
  for (const sfnt::NameRecord& r : font.name_records()) {
    // The name ID alone is not enough: after a renaming, ID 1 stands at least under 3/1/1033 and
    // under 1/0/0, and the tests check the two apart.
    if (r.name_id == name_id && r.platform_id == platform && r.encoding_id == encoding &&
        r.language_id == language) {
      return r.decode();
    }
  }
  // A missing record stays distinct from an empty one: nullopt equals no text, so EXPECT_EQ
  // against a string fails when the record was not written.
  return std::nullopt;
}

TEST(PatchedNames, AppendsTheSuffixUnlessTheFamilyIsConverted) {
  // These two lengths bracket the limit of 63 characters on a PostScript name. 62 letters and "TR"
  // make 64, so the last letter is cut and "T" remains; 63 letters leave no room and come back
  // unchanged.
  const std::string ps62(62, 'P');
  const std::string ps63(63, 'P');
  // Names stand in the order family, full name, PostScript name. A family ending in a separate
  // "TR", or being just "TR", keeps its names. Otherwise each name is judged by itself: "Foo Book
  // TR" stays while its family becomes "Foo TR". A blank suffix changes nothing, so even the space
  // in the PostScript name "Foo Sans" survives; with " TR" that space is dropped. The PostScript
  // name ends in "TR" even for the suffix " X ", and "Font" stands in when no character of it can
  // be kept.
  const struct {
    FamilyNames old_names;
    std::string suffix;
    FamilyNames expected;
  } cases[] = {
      {{"Foo", "Foo Bold", "Foo-Bold"}, " TR", {"Foo TR", "Foo Bold TR", "Foo-BoldTR"}},
      {{"Astro", "Astro", "Astro"}, " TR", {"Astro TR", "Astro TR", "AstroTR"}},
      // "TR" inside a word is no mark of a converted font.
      {{"ASTRO Sans", "ASTRO Sans", "ASTRO-Sans"},
       " TR",
       {"ASTRO Sans TR", "ASTRO Sans TR", "ASTRO-SansTR"}},
      {{"TRex", "TRex", "TRex"}, " TR", {"TRex TR", "TRex TR", "TRexTR"}},
      {{"Cleaved TTR BRK", "Cleaved TTR BRK", "CleavedTTRBRK"},
       " TR",
       {"Cleaved TTR BRK TR", "Cleaved TTR BRK TR", "CleavedTTRBRKTR"}},
      // A name that merely ends in the suffix's letters is not converted: the
      // full name too gets the suffix, or the copy would clash with its source.
      {{"FooTR", "FooTR", "FooTR"}, " TR", {"FooTR TR", "FooTR TR", "FooTRTR"}},
      {{"ASTR", "ASTR", "ASTR"}, " TR", {"ASTR TR", "ASTR TR", "ASTRTR"}},
      {{"Astra", "Astra ASTR", "Astra-ASTR"}, " TR", {"Astra TR", "Astra ASTR TR", "Astra-ASTRTR"}},
      {{"TR", "TR", "TR"}, " TR", {"TR", "TR", "TR"}},
      {{"Foo TR", "Foo TR", "FooTR"}, " TR", {"Foo TR", "Foo TR", "FooTR"}},
      {{"Foo", "Foo Book TR", "Foo-Book"}, " TR", {"Foo TR", "Foo Book TR", "Foo-BookTR"}},
      {{"Foo", "Foo", "Foo Sans Bold"}, " TR", {"Foo TR", "Foo TR", "FooSansBoldTR"}},
      {{"Foo", "Foo", ps62}, " TR", {"Foo TR", "Foo TR", ps62 + "T"}},
      {{"Foo", "Foo", ps63}, " TR", {"Foo TR", "Foo TR", ps63}},
      {{"Foo", "Foo", "Foo Sans"}, "  ", {"Foo", "Foo", "Foo Sans"}},
      {{"Foo", "Foo", "Foo Sans"}, "", {"Foo", "Foo", "Foo Sans"}},
      {{"Foo", "Foo", "Foo"}, " X ", {"Foo X ", "Foo X ", "FooTR"}},
      // A PostScript name holds printable ASCII only, without delimiters:
      // letters with marks lose them, anything else is left out.
      {{"Çizgi Sans", "Çizgi Sans", "ÇizgiSans"},
       " TR",
       {"Çizgi Sans TR", "Çizgi Sans TR", "CizgiSansTR"}},
      {{"Ağır", "Ağır İtalik", "Ağır-İtalik"},
       " TR",
       {"Ağır TR", "Ağır İtalik TR", "Agir-ItalikTR"}},
      {{"Foo", "Foo", "Foo (Beta) [2]/Æsir%"}, " TR", {"Foo TR", "Foo TR", "FooBeta2AEsirTR"}},
      {{"字体", "字体", "字体"}, " TR", {"字体 TR", "字体 TR", "FontTR"}},
      {{"Foo", "Foo", "Foo×Bar€ſ"}, " TR", {"Foo TR", "Foo TR", "FooBarsTR"}},
  };
  for (const auto& c : cases) {
    // Many rows share the family "Foo", so the PostScript name is added to help find the failing
    // one.
    SCOPED_TRACE(c.old_names.family + " / " + c.old_names.postscript);
    EXPECT_EQ(patched_names(c.old_names, c.suffix), c.expected);
  }
}

TEST(NameString, PrefersEnglishRecordsInTableOrder) {
  FontBuilder b;
  b.name(1, "Deutsch", 3, 1, 0x0407);
  b.name(1, "Mac Family", 1, 0, 0);
  b.name(1, "Win Family", 3, 1, 0x0409);
  b.name(4, "Nur Deutsch", 3, 1, 0x0407);
  const sfnt::Font font = b.open();
  // The builder sorts records as OpenType requires: the Macintosh one comes first.
  EXPECT_EQ(_name_string(font, 1), "Mac Family");
  // With no English record for ID 4, the German one is taken rather than nothing; an ID without
  // records, like 6 below, gives an empty string.
  EXPECT_EQ(_name_string(font, 4), "Nur Deutsch");
  EXPECT_EQ(_name_string(font, 6), "");
}

TEST(NameString, GivesEmptyForAnUndecodableFirstMatch) {
  FontBuilder b;
  // The bytes 00 41 are "A" and the third is half a code unit. Language 0x0409 is English, so this
  // record is preferred although the German one, 0x0407, sorts before it.
  b.raw_name(1, {0x00, 0x41, 0x00}, 3, 1, 0x0409); // odd-length UTF-16
  b.name(1, "Later", 3, 1, 0x0407);
  const sfnt::Font font = b.open();
  // The record is chosen before it is decoded: a failure gives an empty string and does not move
  // on to the readable "Later".
  EXPECT_EQ(_name_string(font, 1), "");
}

TEST(NameString, GivesEmptyWithoutANamingTable) {
  FontBuilder b;
  b.no_name_table();
  // Reading tolerates a font without the table, whereas _patch_names throws on one.
  EXPECT_EQ(_name_string(b.open(), 1), "");
}

TEST(PatchNames, WritesWindowsAndMacintoshRecordsOfTheFourNames) {
  FontBuilder b;
  b.name(1, "Foo Light").name(4, "Foo Light").name(6, "Foo-Light");
  sfnt::Font font = b.open();
  // Called without a suffix, it uses " TR". The source has no ID 16, so that record is made from
  // the new family name.
  _patch_names(font);
  const struct {
    std::uint16_t id;
    const char* text;
  } expected[] = {
      {1, "Foo Light TR"}, {4, "Foo Light TR"}, {6, "Foo-LightTR"}, {16, "Foo Light TR"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(record_text(font, e.id, 3, 1, 1033), e.text);
    EXPECT_EQ(record_text(font, e.id, 1, 0, 0), e.text);
  }
}

TEST(PatchNames, WritesTheNamesOfAConvertedFontBackUnchanged) {
  FontBuilder b;
  b.name(1, "Foo TR").name(4, "Foo TR").name(6, "FooTR");
  sfnt::Font font = b.open();
  // Renaming twice must not give "Foo TR TR". The names stay as they are, but missing records,
  // such as ID 16 and the Macintosh ones, are still added.
  _patch_names(font);
  EXPECT_EQ(record_text(font, 1, 1, 0, 0), "Foo TR");
  EXPECT_EQ(record_text(font, 6, 3, 1, 1033), "FooTR");
  EXPECT_EQ(record_text(font, 16, 3, 1, 1033), "Foo TR");
  EXPECT_EQ(record_text(font, 16, 1, 0, 0), "Foo TR");
}

TEST(PatchNames, FallsBackToFontWhenNoNameCanBeRead) {
  FontBuilder b;
  // ID 2 is not one of the names read, so family, full and PostScript name start out empty. "Font"
  // takes their place first and is then given the suffix like a real name.
  b.name(2, "Regular");
  sfnt::Font font = b.open();
  _patch_names(font);
  EXPECT_EQ(record_text(font, 1, 3, 1, 1033), "Font TR");
  EXPECT_EQ(record_text(font, 4, 3, 1, 1033), "Font TR");
  EXPECT_EQ(record_text(font, 6, 3, 1, 1033), "FontTR");
}

TEST(PatchNames, FailsWithoutANamingTable) {
  FontBuilder none;
  none.no_name_table();
  sfnt::Font nameless = none.open();
  EXPECT_THROW(_patch_names(nameless), sfnt::Error);
}

// Records of a font's naming table: (name ID, platform, encoding, language,
// text).
using Record = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::string>;

std::vector<Record> records_of(const sfnt::Font& font) {
  std::vector<Record> out;
  for (const sfnt::NameRecord& r : font.name_records()) {
    std::string text;
    // A marker replaces text that cannot be decoded, so one bad record does not stop the rest of
    // the table from being compared.
    try {
      text = r.decode();
    } catch (const sfnt::Error&) {
      text = "<undecodable>";
    }
    out.emplace_back(r.name_id, r.platform_id, r.encoding_id, r.language_id, text);
  }
  // Tuples sort by name ID, then platform, encoding, language and text. Expected lists must be
  // written in that order: German 0x0407 is 1031 and so comes before 1033.
  std::sort(out.begin(), out.end());
  return out;
}

// Every record that names the source names the copy, so that the copy
// installs beside it; the styles of one typographic family stay one family.
TEST(PatchNames, GivesEveryRecordOfTheNamesTheSuffix) {
  // The German-only family is renamed in place and also copied to the English Windows and
  // Macintosh records; its missing PostScript name comes from the family, not from the longer full
  // name. An existing ID 16 keeps its own family, "Foo" becoming "Foo TR" and not "Foo Light TR",
  // while ID 21 is renamed where present but not created. In the font converted before, even "Foo
  // Leicht" stays without a suffix, because the family already carries it. An empty suffix still
  // fills in missing records.
  const struct {
    const char* what;
    std::vector<Record> before;
    std::string suffix;
    std::vector<Record> after;
  } cases[] = {
      {"ASTRO Sans",
       {{1, 3, 1, 1033, "ASTRO Sans"}, {4, 3, 1, 1033, "ASTRO Sans"}, {6, 3, 1, 1033, "ASTROSans"}},
       " TR",
       {{1, 1, 0, 0, "ASTRO Sans TR"},
        {1, 3, 1, 1033, "ASTRO Sans TR"},
        {4, 1, 0, 0, "ASTRO Sans TR"},
        {4, 3, 1, 1033, "ASTRO Sans TR"},
        {6, 1, 0, 0, "ASTROSansTR"},
        {6, 3, 1, 1033, "ASTROSansTR"},
        {16, 1, 0, 0, "ASTRO Sans TR"},
        {16, 3, 1, 1033, "ASTRO Sans TR"}}},
      {"a family that merely ends in the suffix's letters, its full name in German too",
       {{1, 3, 1, 1033, "ASTR"}, {4, 3, 1, 1033, "ASTR"}, {4, 3, 1, 0x0407, "ASTR Fett"}},
       " TR",
       {{1, 1, 0, 0, "ASTR TR"},
        {1, 3, 1, 1033, "ASTR TR"},
        {4, 1, 0, 0, "ASTR TR"},
        {4, 3, 1, 0x0407, "ASTR Fett TR"},
        {4, 3, 1, 1033, "ASTR TR"},
        {6, 1, 0, 0, "ASTRTR"},
        {6, 3, 1, 1033, "ASTRTR"},
        {16, 1, 0, 0, "ASTR TR"},
        {16, 3, 1, 1033, "ASTR TR"}}},
      {"a family named only in German",
       {{1, 3, 1, 0x0407, "Foo Deutsch"}, {4, 3, 1, 0x0407, "Foo Deutsch Fett"}},
       " TR",
       {{1, 1, 0, 0, "Foo Deutsch TR"},
        {1, 3, 1, 0x0407, "Foo Deutsch TR"},
        {1, 3, 1, 1033, "Foo Deutsch TR"},
        {4, 1, 0, 0, "Foo Deutsch Fett TR"},
        {4, 3, 1, 0x0407, "Foo Deutsch Fett TR"},
        {4, 3, 1, 1033, "Foo Deutsch Fett TR"},
        {6, 1, 0, 0, "FooDeutschTR"},
        {6, 3, 1, 1033, "FooDeutschTR"},
        {16, 1, 0, 0, "Foo Deutsch TR"},
        {16, 3, 1, 1033, "Foo Deutsch TR"}}},
      {"a typographic family of its own, in Unicode, Korean and WWS records too",
       {{1, 3, 1, 1033, "Foo Light"},
        {1, 0, 3, 0, "Foo Light"},
        {1, 3, 1, 0x0412, "푸 라이트"},
        {4, 3, 1, 1033, "Foo Light"},
        {6, 3, 1, 1033, "Foo-Light"},
        {6, 0, 3, 0, "Foo-Light"},
        {16, 3, 1, 1033, "Foo"},
        {16, 3, 1, 0x0412, "푸"},
        {21, 3, 1, 1033, "Foo"}},
       " TR",
       {{1, 0, 3, 0, "Foo Light TR"},
        {1, 1, 0, 0, "Foo Light TR"},
        {1, 3, 1, 1033, "Foo Light TR"},
        {1, 3, 1, 0x0412, "푸 라이트 TR"},
        {4, 1, 0, 0, "Foo Light TR"},
        {4, 3, 1, 1033, "Foo Light TR"},
        {6, 0, 3, 0, "Foo-LightTR"},
        {6, 1, 0, 0, "Foo-LightTR"},
        {6, 3, 1, 1033, "Foo-LightTR"},
        {16, 1, 0, 0, "Foo TR"},
        {16, 3, 1, 1033, "Foo TR"},
        {16, 3, 1, 0x0412, "푸 TR"},
        {21, 3, 1, 1033, "Foo TR"}}},
      {"converted before",
       {{1, 3, 1, 1033, "Foo Light TR"},
        {1, 3, 1, 0x0407, "Foo Leicht"},
        {4, 3, 1, 1033, "Foo Light TR"},
        {6, 3, 1, 1033, "FooLightTR"},
        {16, 3, 1, 1033, "Foo TR"}},
       " TR",
       {{1, 1, 0, 0, "Foo Light TR"},
        {1, 3, 1, 0x0407, "Foo Leicht"},
        {1, 3, 1, 1033, "Foo Light TR"},
        {4, 1, 0, 0, "Foo Light TR"},
        {4, 3, 1, 1033, "Foo Light TR"},
        {6, 1, 0, 0, "FooLightTR"},
        {6, 3, 1, 1033, "FooLightTR"},
        {16, 1, 0, 0, "Foo TR"},
        {16, 3, 1, 1033, "Foo TR"}}},
      {"an empty suffix",
       {{1, 3, 1, 1033, "Foo"}, {1, 3, 1, 0x0407, "Foo"}, {16, 3, 1, 1033, "Foo Family"}},
       "",
       {{1, 1, 0, 0, "Foo"},
        {1, 3, 1, 0x0407, "Foo"},
        {1, 3, 1, 1033, "Foo"},
        {4, 1, 0, 0, "Foo"},
        {4, 3, 1, 1033, "Foo"},
        {6, 1, 0, 0, "Foo"},
        {6, 3, 1, 1033, "Foo"},
        {16, 1, 0, 0, "Foo Family"},
        {16, 3, 1, 1033, "Foo Family"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder b;
    for (const auto& [id, platform, encoding, language, text] : c.before) {
      // The text is the second argument here but the last field of a Record. The order of the rows
      // in `before` does not matter, since the builder sorts them.
      b.name(id, text, platform, encoding, language);
    }
    sfnt::Font font = b.open();
    _patch_names(font, c.suffix);
    // Comparing whole tables also catches a record that was lost, doubled or added without need.
    EXPECT_EQ(records_of(font), c.after);
  }
}

// A record that does not decode, or whose platform cannot hold a new text,
// is left as it was; the others are renamed.
TEST(PatchNames, LeavesARecordItCannotDecodeOrEncode) {
  FontBuilder b;
  b.name(1, "Foo");
  b.raw_name(1, {0x00, 0x41, 0x00}, 3, 1, 0x0407); // odd-length UTF-16
  b.raw_name(4, {'F', 'o', 'o'}, 2, 0, 0);         // ISO ASCII: decodes, cannot be written
  sfnt::Font font = b.open();
  // The call must get past both odd records without throwing, and still rename the readable
  // family.
  _patch_names(font);
  const auto records = records_of(font);
  // Finding the marker shows that the German record is still present and was not replaced by
  // readable text.
  EXPECT_NE(std::find(records.begin(), records.end(), Record{1, 3, 1, 0x0407, "<undecodable>"}),
            records.end());
  // Platform 2 decodes to "Foo", so only the missing suffix shows that the record was left alone.
  EXPECT_NE(std::find(records.begin(), records.end(), Record{4, 2, 0, 0, "Foo"}), records.end());
  EXPECT_EQ(record_text(font, 1, 3, 1, 1033), "Foo TR");
}

} // namespace
} // namespace turkify
