/*
 * Checks how a font's names are read, given a suffix and written back. The pure renaming rules are
 * tested on plain strings first, then the lookup of one name among several languages and
 * platforms, and last the patching of a whole font. Patching changes the font in place, so those
 * tests read the records back from the same object.
 */
#include <gtest/gtest.h>

#include "names.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using testing::FontBuilder;

// The text of the record with these numbers, or none.
std::optional<std::string> record_text(const sfnt::Font& font, std::uint16_t name_id,
                                       std::uint16_t platform, std::uint16_t encoding,
                                       std::uint16_t language) {
  for (const sfnt::NameRecord& r : font.name_records()) {
    if (r.name_id == name_id && r.platform_id == platform && r.encoding_id == encoding &&
        r.language_id == language) {
      return r.decode();
    }
  }
  // An empty optional never equals an expected text, so a record that was not written fails the
  // comparison.
  return std::nullopt;
}

// The suffix is sought without its outer spaces and with case respected: "Astro" gets it, while
// "ASTRO Sans" and "TRex" already hold "TR" and stay. A full name that holds it is not given it
// twice. The PostScript name loses its spaces, gets "TR" even when the suffix is " X ", and is cut
// at 63 characters, so 62 letters leave room for the "T" alone. A blank suffix changes nothing,
// not even the spaces in the PostScript name.
TEST(PatchedNames, AppendsTheSuffixUnlessTheFamilyHoldsIt) {
  const std::string ps62(62, 'P');
  const std::string ps63(63, 'P');
  const struct {
    FamilyNames old_names;
    std::string suffix;
    FamilyNames expected;
  } cases[] = {
      {{"Foo", "Foo Bold", "Foo-Bold"}, " TR", {"Foo TR", "Foo Bold TR", "Foo-BoldTR"}},
      {{"Astro", "Astro", "Astro"}, " TR", {"Astro TR", "Astro TR", "AstroTR"}},
      {{"ASTRO Sans", "ASTRO Sans", "ASTRO Sans"},
       " TR",
       {"ASTRO Sans", "ASTRO Sans", "ASTRO Sans"}},
      {{"TRex", "TRex", "TRex"}, " TR", {"TRex", "TRex", "TRex"}},
      {{"Foo TR", "Foo TR", "FooTR"}, " TR", {"Foo TR", "Foo TR", "FooTR"}},
      {{"Foo", "Foo Book TR", "Foo-Book"}, " TR", {"Foo TR", "Foo Book TR", "Foo-BookTR"}},
      {{"Foo", "Foo", "Foo Sans Bold"}, " TR", {"Foo TR", "Foo TR", "FooSansBoldTR"}},
      {{"Foo", "Foo", ps62}, " TR", {"Foo TR", "Foo TR", ps62 + "T"}},
      {{"Foo", "Foo", ps63}, " TR", {"Foo TR", "Foo TR", ps63}},
      {{"Foo", "Foo", "Foo Sans"}, "  ", {"Foo", "Foo", "Foo Sans"}},
      {{"Foo", "Foo", "Foo"}, " X ", {"Foo X ", "Foo X ", "FooTR"}},
  };
  for (const auto& c : cases) {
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
  // With no English record for the name, one in another language is taken.
  EXPECT_EQ(_name_string(font, 4), "Nur Deutsch");
  EXPECT_EQ(_name_string(font, 6), "");
}

TEST(NameString, GivesEmptyForAnUndecodableFirstMatch) {
  FontBuilder b;
  b.raw_name(1, {0x00, 0x41, 0x00}, 3, 1, 0x0409); // odd-length UTF-16
  b.name(1, "Later", 3, 1, 0x0407);
  const sfnt::Font font = b.open();
  // The English record is chosen before it is decoded, so its failure gives an empty string and
  // the search does not go on to "Later".
  EXPECT_EQ(_name_string(font, 1), "");
}

TEST(NameString, GivesEmptyWithoutANamingTable) {
  FontBuilder b;
  b.no_name_table();
  EXPECT_EQ(_name_string(b.open(), 1), "");
}

TEST(PatchNames, WritesWindowsAndMacintoshRecordsOfTheFourNames) {
  FontBuilder b;
  b.name(1, "Foo Light").name(4, "Foo Light").name(6, "Foo-Light").name(16, "Foo");
  sfnt::Font font = b.open();
  _patch_names(font);
  const struct {
    std::uint16_t id;
    // Name 16 follows the patched name 1, not its own old text: "Foo" becomes "Foo Light TR".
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
  _patch_names(font);
  EXPECT_EQ(record_text(font, 1, 1, 0, 0), "Foo TR");
  EXPECT_EQ(record_text(font, 6, 3, 1, 1033), "FooTR");
  // The builder was given no name 16, so patching adds one from the family even when the suffix is
  // already there.
  EXPECT_EQ(record_text(font, 16, 3, 1, 1033), "Foo TR");
  EXPECT_EQ(record_text(font, 16, 1, 0, 0), "Foo TR");
}

TEST(PatchNames, FallsBackToFontWhenNoNameCanBeRead) {
  FontBuilder b;
  b.name(2, "Regular");
  sfnt::Font font = b.open();
  _patch_names(font);
  // "Font" stands in for the unreadable family and then gets the suffix like a real name.
  EXPECT_EQ(record_text(font, 1, 3, 1, 1033), "Font TR");
  EXPECT_EQ(record_text(font, 4, 3, 1, 1033), "Font TR");
  EXPECT_EQ(record_text(font, 6, 3, 1, 1033), "FontTR");
}

TEST(PatchNames, KeepsOtherLanguagesAndFailsWithoutANamingTable) {
  FontBuilder b;
  b.name(1, "Foo").name(1, "Foo Deutsch", 3, 1, 0x0407);
  sfnt::Font font = b.open();
  _patch_names(font);
  EXPECT_EQ(record_text(font, 1, 3, 1, 0x0407), "Foo Deutsch");

  FontBuilder none;
  none.no_name_table();
  sfnt::Font nameless = none.open();
  // Reading a name without a naming table gives an empty string, but patching has nowhere to write
  // and must throw.
  EXPECT_THROW(_patch_names(nameless), sfnt::Error);
}

} // namespace
} // namespace turkify
