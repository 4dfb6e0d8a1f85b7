/*
 * Checks how converted copies are named and runs whole conversions on disk: a small font is built
 * in memory, written to a temporary folder, converted, and the result record and the written font
 * are compared with what is expected. The third argument of convert, when false, rebuilds letters
 * the font already has; the fourth, when false, leaves the name texts alone. Letters are handled
 * in the order ÇçĞğİıÖöŞşÜü and an earlier one can lend its mark to a later one, so the indexes
 * and the "via" texts below depend on that order.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "conversion.h"
#include "external_tools.h"
#include "repertoire.h"
#include "result_print.h"
#include "sfnt/path_text.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using sfnt::testing::TempDir;
using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;
using testing::letters_of;
using testing::rect;
using Form = ConversionResult::Form;

// Latin letters and one stand-alone cedilla whose top stands 60 above the
// baseline; no accented letter.
FontBuilder cedilla_font() {
  FontBuilder b = latin_font();
  // The box spans x 100 to 200, so its centre is 150. An offset of (170,-78), as expected for Ç
  // below, moves the centre to 320 and the top from 60 to -18, under the baseline.
  b.rect_glyph("cedilla", 100, -140, 200, 60, 300).map(0x00B8, "cedilla");
  return b;
}

// The marks are needed although every letter is already there: a forced rebuild draws its accents
// from them and would otherwise report most letters as failed.
FontBuilder all_twelve_font() {
  FontBuilder b = latin_font();
  add_marks(b);
  // A plain box is enough for a letter to count as present, since it has ink. A mapped glyph
  // without ink does not count.
  for (const TurkishChar& letter : TURKISH_CHARS) {
    b.rect_glyph(std::string(letter.glyph_name), 0, 0, 100, 100)
        .map(letter.cp, std::string(letter.glyph_name));
  }
  return b;
}

// Gives one "name id/platform id: text" string per record, in the font's own order, so two equal
// lists mean the same texts in the same order. Language and encoding are not part of the string.
std::vector<std::string> name_texts(const sfnt::Font& font) {
  std::vector<std::string> texts;
  for (const sfnt::NameRecord& r : font.name_records()) {
    texts.push_back(std::to_string(r.name_id) + "/" + std::to_string(r.platform_id) + ": " +
                    r.decode());
  }
  return texts;
}

// A dot splits the name only with text on both sides of it. The leading dot of ".hidden" and the
// trailing one of "Font." stay in the stem, so "-TR" goes at the very end.
TEST(FileNames, SplitStemAndExtensionAtTheLastInnerDot) {
  const struct {
    const char* name;
    const char* stem;
    const char* extension;
    const char* tr;
  } cases[] = {
      {"Sample.ttf", "Sample", ".ttf", "Sample-TR.ttf"},
      {"my.font.ttf", "my.font", ".ttf", "my.font-TR.ttf"},
      {"Font", "Font", "", "Font-TR"},
      {".hidden", ".hidden", "", ".hidden-TR"},
      {"Font.", "Font.", "", "Font.-TR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_stem(c.name), c.stem);
    EXPECT_EQ(file_extension(c.name), c.extension);
    EXPECT_EQ(tr_file_name(c.name), c.tr);
  }
}

// The suffix must be "-TR", or "-TR-" and digits, right before the extension, with some stem left
// in front. "Sample-TR-2b.ttf" fails on the b and "-TR.ttf" on the empty stem; both give nullopt.
TEST(FileNames, ACopysNameLeadsBackToItsSource) {
  const struct {
    const char* copy;
    std::optional<std::string> source;
  } cases[] = {
      {"Sample-TR.ttf", "Sample.ttf"},
      {"Sample-TR-2.ttf", "Sample.ttf"},
      {"my.font-TR-12.otf", "my.font.otf"},
      {"Font-TR", "Font"},
      {"Sample.ttf", std::nullopt},
      {"Sample-TR-.ttf", std::nullopt},
      {"Sample-TRx.ttf", std::nullopt},
      {"Sample-TR-2b.ttf", std::nullopt},
      {"-TR.ttf", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    EXPECT_EQ(source_file_name_of(c.copy), c.source);
  }
  // Round trip: whatever name the two makers produce must be recognised again, also for names
  // without an extension.
  for (const char* name : {"Sample.ttf", "my.font.otf", "Font", ".hidden"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(source_file_name_of(tr_file_name(name)), name);
    EXPECT_EQ(source_file_name_of(numbered_tr_file_name(name, 3)), name);
  }
}

TEST(DefaultDestination, LiesBesideTheSourceAndNeedsAFileName) {
  EXPECT_EQ(default_destination("/fonts/my.font.ttf"),
            std::filesystem::path("/fonts/my.font-TR.ttf"));
  EXPECT_EQ(default_destination("Font"), std::filesystem::path("Font-TR"));
  // The trailing slash leaves the path without a file name to put the suffix on.
  EXPECT_THROW(default_destination("/fonts/"), std::runtime_error);
}

TEST(Convert, BuildsChainsMapsRenamesAndSaves) {
  TempDir dir;
  const auto source = dir.write("Test.ttf", cedilla_font().build());
  // The "out" folder does not exist yet; convert has to create it.
  const auto destination = dir.path() / "out" / "Test-TR.ttf";
  // ç, Ş and ş take the cedilla and its height from the Ç and ç built before them.
  const ConversionResult expected{Form::success,
                                  sfnt::utf8_of(destination),
                                  {{"Ç", "Ccedilla", "C+cedilla @(170,-78)"},
                                   {"ç", "ccedilla", "c+cedilla @(90,-78) via C"},
                                   {"ı", "dotlessi", "i konturundan nokta çıkarıldı"},
                                   {"Ş", "Scedilla", "S+cedilla @(140,-78) via C"},
                                   {"ş", "scedilla", "s+cedilla @(92,-78) via c"}},
                                  {},
                                  {{"Ğ", "breve işareti yok"},
                                   {"ğ", "breve işareti yok"},
                                   {"İ", "dotaccent işareti yok"},
                                   {"Ö", "dieresis işareti yok"},
                                   {"ö", "dieresis işareti yok"},
                                   {"Ü", "dieresis işareti yok"},
                                   {"ü", "dieresis işareti yok"}},
                                  "5 karakter eklendi: Test-TR.ttf",
                                  {}};
  // Compares the whole record, order included: five letters created and seven failed account for
  // all twelve, so none is skipped.
  EXPECT_EQ(convert(source, destination), expected);

  const sfnt::Font font = sfnt::Font::open(destination);
  const sfnt::Glyph& ccedilla = font.glyph("Ccedilla");
  // Fatal on a mismatch, because the next lines index both components.
  ASSERT_EQ(ccedilla.components.size(), 2u);
  EXPECT_EQ(ccedilla.components[0].glyph_name, "C");
  EXPECT_EQ(ccedilla.components[1].glyph_name, "cedilla");
  EXPECT_EQ(ccedilla.components[1].x, 170);
  EXPECT_EQ(ccedilla.components[1].y, -78);
  // A built letter keeps the advance of the letter it comes from, so it takes the same room in a
  // line.
  EXPECT_EQ(font.metrics("Ccedilla"), font.metrics("C"));
  EXPECT_EQ(font.metrics("dotlessi"), font.metrics("i"));
  // Programs differ in which cmap subtable they read, so the new letters must be in each of them.
  for (std::size_t i = 0; i < font.cmap_subtables().size(); ++i) {
    EXPECT_EQ(font.cmap_subtable_map(i).at(0x015F), "scedilla");
    EXPECT_EQ(font.cmap_subtable_map(i).at(0x0131), "dotlessi");
  }
  // ş is the last letter built here, and its glyph ends the order: new glyphs are appended behind
  // the existing ones.
  EXPECT_EQ(font.glyph_order().back(), "scedilla");
  EXPECT_EQ(font.best_unicode_map()->at(0x00C7), "Ccedilla");
  const auto names = name_texts(font);
  // The family name (1) gains " TR" with a space; the PostScript name (6) gains it without one, as
  // such names may not contain spaces.
  EXPECT_NE(std::find(names.begin(), names.end(), "1/3: Test Sans TR"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "6/1: TestSansTR"), names.end());
}

TEST(Convert, KeepsTheNamesWhenRenameIsOff) {
  TempDir dir;
  const auto source = dir.write("Test.ttf", cedilla_font().build());
  const auto destination = dir.path() / "Test-TR.ttf";
  // Fatal, since without success there is no output file to open in the next line.
  ASSERT_EQ(convert(source, destination, true, false).form, Form::success);
  EXPECT_EQ(name_texts(sfnt::Font::open(destination)), name_texts(sfnt::Font::open(source)));
}

TEST(Convert, ChangesNoNameTextOfAConvertedFont) {
  TempDir dir;
  const auto source = dir.write("Test.ttf", cedilla_font().build());
  const auto once = dir.path() / "Test-TR.ttf";
  const auto twice = dir.path() / "Test-TR-TR.ttf";
  ASSERT_EQ(convert(source, once).form, Form::success);
  // The rebuild must be forced: five letters are present by now and the other seven still lack
  // marks, so a default run would have nothing to build. Renaming stays on, which shows that the
  // suffix is not added a second time.
  ASSERT_EQ(convert(once, twice, false).form, Form::success);
  EXPECT_EQ(name_texts(sfnt::Font::open(twice)), name_texts(sfnt::Font::open(once)));
}

TEST(Convert, SkipsAllTwelveLettersOfAFontThatHasThemAndWritesNothing) {
  TempDir dir;
  const auto source = dir.write("Full.ttf", all_twelve_font().build());
  const auto destination = dir.path() / "Full-TR.ttf";
  ConversionResult expected{Form::empty, "", {}, {}, {}, "Hiçbir karakter oluşturulamadı.", {}};
  // Skipped letters are expected in the order of the repertoire.
  for (const TurkishChar& letter : TURKISH_CHARS) {
    expected.skipped.push_back({std::string(letter.letter), "zaten var"});
  }
  EXPECT_EQ(convert(source, destination), expected);
  EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST(Convert, RebuildsPresentLettersUnderFreeNamesWhenAskedForAll) {
  TempDir dir;
  const auto source = dir.write("Full.ttf", all_twelve_font().build());
  const auto destination = dir.path() / "Full-TR.ttf";
  const ConversionResult result = convert(source, destination, false);
  ASSERT_EQ(result.form, Form::success) << ::testing::PrintToString(result);
  EXPECT_TRUE(result.skipped.empty());
  EXPECT_EQ(letters_of(result.created), "ÇçĞğİıÖöŞşÜü");
  // "Ccedilla" is taken, so the new glyph gets ".1". Index 5 below is ı, the sixth letter of the
  // order.
  EXPECT_EQ(result.created[0].glyph, "Ccedilla.1");
  EXPECT_EQ(result.created[5].glyph, "dotlessi.1");
  const sfnt::Font font = sfnt::Font::open(destination);
  EXPECT_TRUE(font.glyph_id("Ccedilla").has_value()); // the old glyph stays, unmapped
  // No subtable may keep pointing at the old glyph, or the letter's look would depend on the
  // reader.
  for (std::size_t i = 0; i < font.cmap_subtables().size(); ++i) {
    EXPECT_EQ(font.cmap_subtable_map(i).at(0x00C7), "Ccedilla.1");
  }
}

// The default run skips letters that are present, but an empty glyph shows nothing and so counts
// as missing. Its name is still occupied, hence the ".1".
TEST(Convert, BuildsALetterMappedToAnEmptyGlyphBesideIt) {
  FontBuilder b = cedilla_font();
  b.empty_glyph("Ccedilla").map(0x00C7, "Ccedilla");
  TempDir dir;
  const ConversionResult result = convert(dir.write("T.ttf", b.build()), dir.path() / "T-TR.ttf");
  ASSERT_FALSE(result.created.empty()) << ::testing::PrintToString(result);
  EXPECT_EQ(result.created[0].glyph, "Ccedilla.1");
}

TEST(Convert, ReportsEachLetterThatCannotBeBuilt) {
  FontBuilder b = cedilla_font();
  // Reusing a name replaces the glyph that latin_font defined.
  b.empty_glyph("C");                                 // no usable base for Ç
  b.simple_glyph("i", {rect(100, 0, 200, 700)}, 300); // an i of one contour
  TempDir dir;
  const ConversionResult result = convert(dir.write("T.ttf", b.build()), dir.path() / "T-TR.ttf");
  ASSERT_EQ(result.form, Form::success) << ::testing::PrintToString(result);
  // Guards the index 4 below. The failures begin Ç, Ğ, ğ, İ, ı: the middle three lack marks, and ç
  // is absent because it can be built.
  ASSERT_GE(result.failed.size(), 5u) << ::testing::PrintToString(result);
  EXPECT_EQ(result.failed[0], (FailedEntry{"Ç", "taban harf yok"}));
  EXPECT_EQ(result.failed[4], (FailedEntry{"ı", "ı üretilemedi (i'den nokta ayrılamadı)"}));
  EXPECT_EQ(letters_of(result.created), "çŞş");
  // With no Ç before it, ç takes the stand-alone cedilla directly, so the text has no "via C". The
  // offset is the same as in the chained case.
  EXPECT_EQ(result.created[0].how, "c+cedilla @(90,-78)"); // no Ç to lend
}

// An unsupported outline format is reported as a refusal in the result, not thrown.
TEST(Convert, RefusesAFontWithoutGlyfAndWritesNothing) {
  FontBuilder b = latin_font();
  b.without_table("glyf").without_table("loca").raw_table("CFF ", {1, 0, 4, 1});
  TempDir dir;
  const auto destination = dir.path() / "T-TR.ttf";
  EXPECT_EQ(convert(dir.write("T.otf", b.build()), destination),
            (ConversionResult{
                Form::refusal, "", {}, {}, {}, "Yalnızca TrueType (.ttf) desteklenir.", {}}));
  EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST(Convert, WritesBesideTheSourceByDefaultAndReplacesAnOldFile) {
  TempDir dir;
  const auto source = dir.write("my.font.ttf", cedilla_font().build());
  const auto expected = dir.path() / "my.font-TR.ttf";
  // The old content is no font, so the opening at the end succeeds only if the file was really
  // replaced.
  dir.write("my.font-TR.ttf", std::string("old"));
  const ConversionResult result = convert(source);
  EXPECT_EQ(result.output, sfnt::utf8_of(expected));
  EXPECT_EQ(result.message, "5 karakter eklendi: my.font-TR.ttf");
  EXPECT_NO_THROW(sfnt::Font::open(expected));
}

TEST(Convert, LetsOpeningAndFolderErrorsPass) {
  TempDir dir;
  EXPECT_THROW(convert(dir.path() / "missing.ttf", dir.path() / "out.ttf"), sfnt::Error);
  const auto source = dir.write("T.ttf", cedilla_font().build());
  dir.write("file", std::string("x"));
  // "file" is a regular file, so no folder can be made at that path. Only some standard exception
  // is required, not a particular type.
  EXPECT_THROW(convert(source, dir.path() / "file" / "T-TR.ttf"), std::exception);
}

// The real fonts whose mark-first donors would give Ş the letter C as its
// "cedilla": the converted letters carry the cedilla, placed at the donor's
// height.
TEST(Convert, BuildsTheCedillaLettersOfMarkFirstFonts) {
  const struct {
    const char* file;
    std::string created;
    std::string s_how_prefix; // how Ş was built
  } cases[] = {
      {"DejaVuSansMono-latin1.ttf", "ıŞş", "S+uni0327 @("},
      {"Century-Catalogue.ttf", "İŞş", "S+cedilla @("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const ConversionResult result = convert(testing::testdata_font(c.file), dir.path() / "out.ttf");
    ASSERT_EQ(result.form, Form::success) << ::testing::PrintToString(result);
    EXPECT_EQ(letters_of(result.created), c.created);
    // The check of the created letters above makes sure that Ş is in the list, so this loop cannot
    // pass without testing it.
    for (const CreatedEntry& entry : result.created) {
      if (entry.char_ == "Ş") {
        // rfind from position 0 matches only at the start. Together with the ending below it fixes
        // the base, the mark, the height 0 and the donor, and leaves only the x offset open.
        EXPECT_EQ(entry.how.rfind(c.s_how_prefix, 0), 0u) << entry.how;
        EXPECT_TRUE(entry.how.ends_with(",0) via C")) << entry.how;
      }
    }
  }
}

} // namespace
} // namespace turkify
