// The engine on PostScript-flavoured fonts: without the outlines option
// they stay refused as before; with it, analysis promises and conversion
// builds the letters as new charstrings, ı cut from the font's own i.

#include <gtest/gtest.h>

#include "cff_builder.h"
#include "external_tools.h"
#include "result_print.h"
#include "sfnt/font.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using sfnt::testing::charstring;
using testing::testdata_font;

// Runs the analyzer and the converter on fonts whose outlines are CFF, CFF2 or bitmap strikes,
// with the default options and with any outline format allowed. A font comes from the test data or
// is assembled in memory. After a successful conversion most checks reopen the returned bytes,
// find the new letters through the character map and compare recorded pen steps, so outlines are
// judged by what they draw and not by how they are encoded. Refusals are held to their Turkish
// wording, and the analysis must agree with what the conversion then does.
Options any_outlines() {
  Options options;
  options.outlines = Outlines::any;
  return options;
}

std::vector<sfnt::PenStep> drawn(const sfnt::Font& font, const std::string& name) {
  sfnt::RecordingPen pen;
  font.draw_glyph(name, pen);
  return pen.record();
}

TEST(CffFonts, WithoutTheOptionAnalysisAndConversionAreAsBefore) {
  const Analysis a = analyze(testdata_font("Prociono.otf"));
  EXPECT_EQ(a.format, "CFF");
  // The same font already has most of these letters, as the next test shows, yet without the
  // option even those are reported as unsupported.
  for (const CharStatus& c : a.chars) {
    EXPECT_EQ(c.status, LetterStatus::unsupported) << c.char_;
    EXPECT_EQ(c.detail, "Yalnızca TTF (glyf)");
  }
  EXPECT_FALSE(a.can_convert);
  EXPECT_EQ(a.message,
            "Bu sürüm yalnızca TrueType (.ttf) destekler. OTF için dönüştürüp tekrar deneyin.");
  const ConvertedFont refused =
      convert(sfnt::Font::open(testdata_font("Prociono.otf")), "Prociono-TR.otf");
  // The whole result is compared, so a refusal that also listed created or failed letters would
  // fail here. Its text is deliberately not the analysis message checked above: the two are worded
  // separately.
  EXPECT_EQ(refused.result, (ConversionResult{ConversionResult::Form::refusal,
                                              "",
                                              {},
                                              {},
                                              {},
                                              "Yalnızca TrueType (.ttf) desteklenir.",
                                              {}}));
  EXPECT_TRUE(refused.bytes.empty());
}

TEST(CffFonts, WithTheOptionTheAnalysisPromisesWhatTheConversionBuilds) {
  const Analysis a = analyze(testdata_font("Prociono.otf"), any_outlines());
  EXPECT_TRUE(a.can_convert);
  EXPECT_EQ(a.message, "");
  // Collected in the order the analysis lists them, and the comparison below is order-sensitive: Ş
  // has to come before ş.
  std::vector<std::string> will_create;
  for (const CharStatus& c : a.chars) {
    if (c.status == LetterStatus::will_create)
      will_create.push_back(c.char_);
    else
      EXPECT_EQ(c.status, LetterStatus::present) << c.char_;
  }
  EXPECT_EQ(will_create, (std::vector<std::string>{"Ş", "ş"}));

  const ConvertedFont converted = convert(sfnt::Font::open(testdata_font("Prociono.otf")),
                                          "Prociono-TR.otf", true, true, " TR", any_outlines());
  ASSERT_EQ(converted.result.form, ConversionResult::Form::success)
      << ::testing::PrintToString(converted.result);
  EXPECT_EQ(converted.result.message, "2 karakter eklendi: Prociono-TR.otf");
  const sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
  ASSERT_TRUE(font.has_outlines());
  // The converted font stays a CFF font: it has outlines, but no glyf table was added to carry the
  // new letters.
  EXPECT_FALSE(font.has_glyf());
  const auto cmap = font.best_unicode_map().value();
  // Ş is S and the cedilla at the offset the result names.
  ASSERT_FALSE(converted.result.created.empty());
  // The first created entry is taken to be Ş, which holds because Ş comes before ş in the list.
  const std::string how = converted.result.created[0].how;
  // With a start position of 0, rfind can only match at index 0, so this tests that the text
  // begins with the recipe.
  EXPECT_EQ(how.rfind("S+cedilla @(", 0), 0u) << how;
  int dx = 0, dy = 0;
  // Both numbers must be read before going on. Otherwise dx and dy would keep their zeros and the
  // comparison below would fail for a misleading reason.
  ASSERT_EQ(std::sscanf(how.c_str(), "S+cedilla @(%d,%d)", &dx, &dy), 2);
  // The base comes first and the mark after it, which is the order the new charstring must draw
  // them in. With an offset of (30,0), a cedilla point at (100,-20) would be expected at
  // (130,-20).
  std::vector<sfnt::PenStep> expected = drawn(font, "S");
  // Each step is a copy, so its points can be moved in place. A step without points goes in
  // unchanged.
  for (sfnt::PenStep step : drawn(font, "cedilla")) {
    for (sfnt::Point& p : step.points)
      p = {p.x + dx, p.y + dy};
    expected.push_back(step);
  }
  EXPECT_EQ(drawn(font, cmap.at(0x015E)), expected);
  // The mark adds no width: Ş advances exactly as far as S.
  EXPECT_EQ(font.metrics(cmap.at(0x015E)).advance_width, font.metrics("S").advance_width);
  EXPECT_EQ(tr_file_name("Prociono.otf"), "Prociono-TR.otf");
}

// What a PDF embeds a font under: the CFF's FontName, FullName and
// FamilyName, which must be the converted copy's names, not the source's.
TEST(CffFonts, TheCffTableNamesTheConvertedCopyAsItsNamingTableDoes) {
  if (!sfnt::testing::fonttools_available())
    GTEST_SKIP() << "fontTools (Debian's python3-fonttools) is not installed";
  const sfnt::testing::TempDir dir;
  std::vector<std::string> paths;
  // The renamed copy is written first, so it is report[0] below and the copy with its names kept
  // is report[1].
  for (const bool rename : {true, false}) {
    const ConvertedFont converted = convert(sfnt::Font::open(testdata_font("Prociono.otf")),
                                            "Prociono-TR.otf", true, rename, " TR", any_outlines());
    ASSERT_EQ(converted.result.form, ConversionResult::Form::success);
    paths.push_back(dir.write(rename ? "renamed.otf" : "kept.otf", converted.bytes).string());
  }
  // Prints one row per path: the CFF's FontName, FullName and FamilyName, then naming table
  // entries 6, 4 and 1, which hold the same three names. In each row, columns 0 to 2 must
  // therefore equal columns 3 to 5.
  const auto report = sfnt::testing::run_fonttools_script(R"(
import json, sys
from fontTools.ttLib import TTFont
out = []
for path in sys.argv[1:]:
    font = TTFont(path)
    top = font["CFF "].cff.topDictIndex[0]
    out.append([font["CFF "].cff.fontNames[0], top.FullName, top.FamilyName,
                font["name"].getDebugName(6), font["name"].getDebugName(4),
                font["name"].getDebugName(1)])
print(json.dumps(out))
)",
                                                          paths);
  // The suffix " TR" loses its space in the PostScript name, which may not contain one, but keeps
  // it in the full and family names.
  EXPECT_EQ(report[0], nlohmann::ordered_json({"ProcionoTR", "Prociono TR", "Prociono TR",
                                               "ProcionoTR", "Prociono TR", "Prociono TR"}));
  EXPECT_EQ(report[1], nlohmann::ordered_json({"Prociono", "Prociono", "Prociono", "Prociono",
                                               "Prociono", "Prociono"}));
}

// A tiny CFF font with an i of two curved contours and a dieresis.
sfnt::testing::FontBuilder cff_latin_font() {
  sfnt::testing::FontBuilder b;
  b.empty_glyph("i", 300).map('i', "i").empty_glyph("o", 500).map('o', "o");
  b.empty_glyph("dieresis", 300).map(0xA8, "dieresis");
  sfnt::testing::CffSpec cff;
  // The charstrings below are listed in this same order, since a charstring belongs to a glyph
  // only by its position.
  cff.names = {".notdef", "i", "o", "dieresis"};
  // One contour: a relative move by (x, y), then a single curve bulging 40 units to the right and
  // ending 40 units above its start. The closing line runs straight back down.
  const auto blob = [](double x, double y) {
    return std::vector<sfnt::testing::CharStringItem>{x,   y,    "rmoveto", 40.0, 0.0,
                                                      0.0, 40.0, -40.0,     0.0,  "rrcurveto"};
  };
  // The stem is a box from (100,0) to (200,500), drawn as three alternating lines that end at
  // (100,500). The dot's move of (100,600) counts from there, so the dot starts at (200,1100),
  // well clear of the stem.
  std::vector<sfnt::testing::CharStringItem> i = {100.0, 0.0,    "rmoveto", 100.0,
                                                  500.0, -100.0, "hlineto"};
  for (const auto& item : blob(100, 600))
    i.push_back(item);
  i.push_back("endchar");
  // The second dot's move is from where the first dot's curve ends.
  std::vector<sfnt::testing::CharStringItem> dieresis = blob(20, 560);
  // The first dot starts at (20,560) and ends at (20,600). Moving by (180,-40) starts the second
  // at (200,560), level with the first.
  for (const auto& item : blob(180, -40))
    dieresis.push_back(item);
  dieresis.push_back("endchar");
  cff.charstrings = {
      charstring({0.0, 0.0, "rmoveto", 400.0, 700.0, -400.0, "hlineto", "endchar"}),
      charstring(i),
      charstring({40.0, -10.0, "rmoveto", 0.0, 260.0, 420.0, 260.0, "hvcurveto", 0.0, -260.0,
                  -420.0, -260.0, "hvcurveto", "endchar"}),
      charstring(dieresis),
  };
  // None of the charstrings gives a width before its first move, so in the CFF table each takes
  // this default.
  cff.default_width = 300;
  return sfnt::testing::cff_font(b, cff);
}

TEST(CffFonts, DotlessIIsTheCffIWithoutItsDotAndOWithDieresisIsBuilt) {
  const ConvertedFont converted =
      convert(cff_latin_font().open(), "t.otf", true, true, " TR", any_outlines());
  ASSERT_EQ(converted.result.form, ConversionResult::Form::success)
      << ::testing::PrintToString(converted.result);
  const sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
  const auto cmap = font.best_unicode_map().value();
  // Checked first because the lookups below would throw if ı were missing.
  ASSERT_TRUE(cmap.contains(0x0131));
  const std::vector<sfnt::PenStep> i = drawn(font, "i");
  const std::vector<sfnt::PenStep> dotless = drawn(font, cmap.at(0x0131));
  // The stem's contour, as i draws it (its first three steps and the close).
  ASSERT_GE(i.size(), 5u);
  // Five steps are the move, the three lines of the stem and the close. Equality also proves that
  // nothing of the dot is left over and that the stem was not shifted.
  EXPECT_EQ(dotless, (std::vector<sfnt::PenStep>(i.begin(), i.begin() + 5)));
  EXPECT_EQ(font.metrics(cmap.at(0x0131)).advance_width, 300);
  EXPECT_TRUE(cmap.contains(0x00F6)) << ::testing::PrintToString(converted.result);
}

TEST(CffFonts, Cff2IsRefusedWithTheOptionSaying) {
  sfnt::testing::FontBuilder b = testing::latin_font();
  // Replaces the TrueType outlines with a CFF2 table of a few bytes. That is enough here, since
  // the font only has to be refused.
  b.without_table("glyf").without_table("loca").raw_table("CFF2", {2, 0, 5, 0, 0});
  const Analysis a = analyze(b.open(), "v.otf", any_outlines());
  // CFF2 is reported under the same format name as CFF, so the format alone does not tell whether
  // the font can be converted.
  EXPECT_EQ(a.format, "CFF");
  EXPECT_FALSE(a.can_convert);
  for (const CharStatus& c : a.chars) {
    EXPECT_EQ(c.status, LetterStatus::unsupported);
    EXPECT_EQ(c.detail, "Yalnızca TTF (glyf) ve OTF (CFF)");
  }
  // Only the mention of CFF2 is fixed, here and in the conversion's refusal, so the rest of the
  // wording may change.
  EXPECT_NE(a.message.find("CFF2"), std::string::npos) << a.message;
  const ConvertedFont refused = convert(b.open(), "v-TR.otf", true, true, " TR", any_outlines());
  EXPECT_EQ(refused.result.form, ConversionResult::Form::refusal);
  EXPECT_NE(refused.result.message.find("CFF2"), std::string::npos) << refused.result.message;
}

// A font whose glyphs are only bitmap pictures (colour emoji, a bitmap-only
// .ttf) is told so in its own words, not as an outline format it lacks; the
// truetype-only form keeps its text.
TEST(CffFonts, ABitmapOnlyFontIsToldItHasNoOutlines) {
  for (const char* strikes : {"CBDT", "EBDT", "sbix"}) {
    SCOPED_TRACE(strikes);
    sfnt::testing::FontBuilder b = testing::latin_font();
    // Without glyf and loca the strike table is the only sign of glyph pictures left. Its content
    // is a stub, since nothing is drawn from it.
    b.without_table("glyf").without_table("loca").raw_table(strikes, {0, 3, 0, 0});
    const Analysis a = analyze(b.open(), "emoji.ttf", any_outlines());
    EXPECT_FALSE(a.can_convert);
    EXPECT_EQ(a.message,
              "Bu fontta çizim yok, yalnızca bitmap resimler var; harf eklenebilmesi için "
              "fontun çizimleri (TrueType ya da CFF) olmalı.");
    for (const CharStatus& c : a.chars) {
      EXPECT_EQ(c.status, LetterStatus::unsupported);
      EXPECT_EQ(c.detail, "Fontta çizim yok, yalnızca bitmap resimler var");
    }
    const ConvertedFont refused =
        convert(b.open(), "emoji-TR.ttf", true, true, " TR", any_outlines());
    EXPECT_EQ(refused.result.form, ConversionResult::Form::refusal);
    EXPECT_EQ(refused.result.message, "Bu fontta çizim yok, yalnızca bitmap resimler var; harf "
                                      "yalnızca çizimli fontlara eklenebilir.");

    // With default options the very same font gets the truetype-only detail, so the bitmap wording
    // depends on the option.
    EXPECT_EQ(analyze(b.open(), "emoji.ttf", Options()).chars.front().detail,
              "Yalnızca TTF (glyf)");
  }
}

// Bitmap strikes in a TrueType file whose glyf holds only empty glyphs (and
// a .notdef box) are still a bitmap-only font; strikes beside real outlines,
// as many hinted fonts carry for small sizes, change nothing.
TEST(CffFonts, EmptyOutlinesBesideStrikesAreABitmapOnlyFont) {
  sfnt::testing::FontBuilder empty;
  // These are base letters of the Turkish set, mapped but drawn with nothing. The glyf table
  // therefore exists, and only the emptiness of its glyphs can reveal a bitmap-only font.
  for (const auto& [cp, name] : std::vector<std::pair<char, std::string>>{
           {'C', "C"}, {'c', "c"}, {'G', "G"}, {'g', "g"}, {'I', "I"}, {'i', "i"}}) {
    empty.empty_glyph(name).map(static_cast<std::uint32_t>(cp), name);
  }
  empty.raw_table("EBDT", {0, 2, 0, 0});
  const Analysis a = analyze(empty.open(), "courier.ttf", any_outlines());
  EXPECT_FALSE(a.can_convert);
  EXPECT_EQ(a.chars.front().detail, "Fontta çizim yok, yalnızca bitmap resimler var");
  EXPECT_EQ(
      convert(empty.open(), "courier-TR.ttf", true, true, " TR", any_outlines()).result.message,
      "Bu fontta çizim yok, yalnızca bitmap resimler var; harf yalnızca çizimli fontlara "
      "eklenebilir.");
  // The truetype-only form reads such a font as before: letters without bases.
  EXPECT_EQ(analyze(empty.open(), "courier.ttf", Options()).chars.front().status,
            LetterStatus::missing_deps);

  // The counterpart: the same strike table beside real letters and marks must not stop the
  // conversion.
  sfnt::testing::FontBuilder outlined = testing::latin_font();
  testing::add_marks(outlined).raw_table("EBDT", {0, 2, 0, 0});
  EXPECT_TRUE(analyze(outlined.open(), "hinted.ttf", any_outlines()).can_convert);
}

} // namespace
} // namespace turkify
