/*
 * Tests what analyze reports: the status and detail of each of the twelve Turkish letters, and the
 * font's family, format, counts and message. Small fonts are put together with FontBuilder, mostly
 * written to a temporary folder and analysed from there, while a few real fonts come from the test
 * data. The expected Turkish texts are spelled out here instead of taken from the engine's
 * constants, so a change of wording shows up as a failure. The last test also converts the
 * analysed font, to hold the analysis to what is then built.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>

#include "analysis.h"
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

// The temporary folder goes out of scope only after analyze has returned. The file name matters
// for a font that names no family, as the family is then taken from it.
Analysis analyze_built(const FontBuilder& b, const std::string& file = "Test.ttf") {
  TempDir dir;
  return analyze(dir.write(file, b.build()));
}

// Puts all letters in one string, so a mismatch shows the whole picture at once. Each entry ends
// in a space, the last one too, and expected strings must do the same.
std::string statuses(const Analysis& a) {
  std::string out;
  for (const CharStatus& c : a.chars) {
    out += c.char_ + ":" + ::testing::PrintToString(c.status) + " ";
  }
  return out;
}

// The result refers into `a`, so `a` must outlive it; do not pass a temporary and keep the
// reference. A letter that is not in the record throws, which fails the test.
const CharStatus& status_of(const Analysis& a, std::uint32_t cp) {
  for (const CharStatus& c : a.chars) {
    if (c.cp == cp) {
      return c;
    }
  }
  throw std::logic_error("no such letter");
}

// Every letter with an outline of its own, mapped under a name of the font's.
FontBuilder all_twelve_font() {
  FontBuilder b = latin_font();
  for (const TurkishChar& letter : TURKISH_CHARS) {
    // The ".own" ending sets these names apart from the standard ones in TURKISH_CHARS, so a test
    // can tell which of the two the analysis reported.
    const std::string name = std::string(letter.glyph_name) + ".own";
    b.rect_glyph(name, 0, 0, 100, 100).map(letter.cp, name);
  }
  return b;
}

TEST(Analyze, ReportsAFileThatCannotBeOpened) {
  TempDir dir;
  const auto not_a_font = dir.write("not-a-font.ttf", std::string(64, 'x'));
  // One path is a file that is no font, the other does not exist. Both must come back as a record
  // with a message, not as an exception.
  for (const auto& path : {not_a_font, dir.path() / "missing.ttf"}) {
    SCOPED_TRACE(path.string());
    const Analysis a = analyze(path);
    EXPECT_EQ(a.path, path.string());
    EXPECT_EQ(a.family, "");
    EXPECT_EQ(a.format, "");
    EXPECT_EQ(a.glyph_count, 0);
    EXPECT_TRUE(a.chars.empty());
    EXPECT_FALSE(a.can_convert);
    // rfind from position 0 can match only at the start, so this checks the prefix; the size check
    // after it asks for an error text behind the prefix.
    EXPECT_EQ(a.message.rfind("Font açılamadı: ", 0), 0u) << a.message;
    EXPECT_GT(a.message.size(), std::string("Font açılamadı: ").size());
  }
}

TEST(Analyze, ReportsEveryLetterOfAFontWithoutGlyfAsUnsupported) {
  const struct {
    const char* what;
    bool cff;
    const char* format;
  } cases[] = {{"CFF-flavoured", true, "CFF"}, {"no outline table", false, "Diğer"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All twelve letters are mapped, so they would count as present if the outline format were not
    // checked first.
    FontBuilder b = all_twelve_font();
    b.without_table("glyf").without_table("loca");
    if (c.cff) {
      // These four bytes are the whole table: its presence is enough for the format to read "CFF".
      b.raw_table("CFF ", {1, 0, 4, 1});
    }
    const Analysis a = analyze_built(b);
    EXPECT_EQ(a.format, c.format);
    // An ASSERT, because the loop uses the same index on TURKISH_CHARS and must not run past its
    // end.
    ASSERT_EQ(a.chars.size(), 12u);
    for (std::size_t i = 0; i < a.chars.size(); ++i) {
      EXPECT_EQ(a.chars[i].status, LetterStatus::unsupported);
      EXPECT_EQ(a.chars[i].detail, "Yalnızca TTF (glyf)");
      EXPECT_EQ(a.chars[i].glyph_name, TURKISH_CHARS[i].glyph_name);
    }
    EXPECT_FALSE(a.can_convert);
    EXPECT_EQ(a.message,
              "Bu sürüm yalnızca TrueType (.ttf) destekler. OTF için dönüştürüp tekrar deneyin.");
  }
}

TEST(Analyze, NamesAFontWithGlyfAndCffTrueType) {
  FontBuilder b = latin_font();
  // With both outline tables in the font, glyf decides the format.
  b.raw_table("CFF ", {1, 0, 4, 1});
  EXPECT_EQ(analyze_built(b).format, "TrueType");
}

TEST(Analyze, FallsBackToTheFileStemForTheFamily) {
  FontBuilder b = latin_font();
  // Name ID 2 is the subfamily, so the family has to come from elsewhere.
  b.name(2, "Regular");
  // Only the last extension is dropped, so the first dot stays in the name.
  EXPECT_EQ(analyze_built(b, "My.Font.ttf").family, "My.Font");
}

TEST(Analyze, ReportsTheBaseOfEveryLetterOfAFontWithAnEmptyMap) {
  // A symbol map with nothing at U+F020-F0FF gives no Unicode reading.
  FontBuilder b = latin_font();
  b.cmap_subtables({{3, 0, 4}});
  const Analysis a = analyze_built(b);
  // Zero although the glyphs are still in the font: the count goes by what the character map
  // reaches.
  EXPECT_EQ(a.glyph_count, 0);
  for (std::size_t i = 0; i < a.chars.size(); ++i) {
    EXPECT_EQ(a.chars[i].status, LetterStatus::missing_deps);
  }
  // No mark can be looked up through the empty map either, yet the detail names the base, so a
  // missing base is reported ahead of a missing mark.
  EXPECT_EQ(status_of(a, 0x00C7).detail, "Taban harf yok (U+0043)");
  EXPECT_EQ(status_of(a, 0x0131).detail, "Taban harf yok (U+0069)");
  EXPECT_EQ(status_of(a, 0x00FC).detail, "Taban harf yok (U+0075)");
  EXPECT_FALSE(a.can_convert);
  EXPECT_EQ(a.message, "Eksik karakterler için gerekli işaret/taban glifleri bulunamadı.");
}

TEST(Analyze, ReportsAFontWithAllTwelveLettersUnderItsOwnNames) {
  const Analysis a = analyze_built(all_twelve_font());
  for (const CharStatus& c : a.chars) {
    EXPECT_EQ(c.status, LetterStatus::present);
    EXPECT_EQ(c.detail, "Zaten var");
    // A present letter is reported under the font's glyph name, not under the standard one.
    EXPECT_TRUE(c.glyph_name.ends_with(".own")) << c.glyph_name;
  }
  EXPECT_FALSE(a.can_convert);
  EXPECT_EQ(a.message, "Tüm Türkçe karakterler zaten mevcut.");
}

TEST(Analyze, CountsALetterMappedToAnEmptyGlyphAsMissing) {
  FontBuilder b = all_twelve_font();
  add_marks(b);
  // Only the outline goes; U+011E stays mapped to this glyph. The letter is then to be made under
  // the standard name Gbreve, and this single buildable letter is enough for can_convert.
  b.empty_glyph("Gbreve.own");
  const Analysis a = analyze_built(b);
  EXPECT_EQ(status_of(a, 0x011E).status, LetterStatus::will_create);
  EXPECT_EQ(status_of(a, 0x011E).glyph_name, "Gbreve");
  EXPECT_EQ(status_of(a, 0x011E).detail, "işaret: breve");
  EXPECT_TRUE(a.can_convert);
  EXPECT_EQ(a.message, "");
}

TEST(Analyze, GivesEachMissingPieceItsText) {
  const struct {
    const char* what;
    std::uint32_t cp;
    std::string emptied; // a base or mark glyph left without outline
    LetterStatus status;
    std::string detail;
  } cases[] = {
      {"cedilla missing", 0x015E, "cedilla", LetterStatus::missing_deps, "Sedil bulunamadı"},
      {"breve missing", 0x011F, "breve", LetterStatus::missing_deps,
       "Breve (˘) bulunamadı — ă/ŭ veya ˘ gerekli"},
      {"dot missing", 0x0130, "dotaccent", LetterStatus::missing_deps,
       "Nokta (dotaccent) bulunamadı"},
      {"dieresis missing", 0x00D6, "dieresis", LetterStatus::missing_deps,
       "Umlaut (¨) bulunamadı — ä/ö/ü gerekli"},
      {"base missing, mark there", 0x011E, "G", LetterStatus::missing_deps,
       "Taban harf yok (U+0047)"},
      {"i missing", 0x0131, "i", LetterStatus::missing_deps, "Taban harf yok (U+0069)"},
      {"i there", 0x0131, "", LetterStatus::will_create, "i'den üretilecek"},
      {"all there", 0x00E7, "", LetterStatus::will_create, "işaret: cedilla"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder b = latin_font();
    // Every base and mark is there at first, so a glyph emptied below is the sole cause of the
    // detail its row expects.
    add_marks(b);
    if (!c.emptied.empty()) {
      b.empty_glyph(c.emptied);
    }
    const Analysis a = analyze_built(b);
    EXPECT_EQ(status_of(a, c.cp).status, c.status);
    EXPECT_EQ(status_of(a, c.cp).detail, c.detail);
  }
}

TEST(Analyze, GivesTheWholeRecord) {
  FontBuilder b = latin_font();
  // The cedilla is a glyph of its own and can serve Ç, Ş and ş. O.umlaut is one plain outline that
  // yields no dieresis, so ö, Ü and ü stay missing although Ö is present.
  b.rect_glyph("cedilla", 100, -200, 200, 0, 300).map(0x00B8, "cedilla");
  b.composite("ccedilla", {{"c", 0, 0}, {"cedilla", 95, 0}}).map(0x00E7, "ccedilla");
  b.rect_glyph("O.umlaut", 40, -10, 640, 900).map(0x00D6, "O.umlaut");
  TempDir dir;
  const auto path = dir.write("Test.ttf", b.build());
  const Analysis a = analyze(path);
  EXPECT_EQ(a.path, sfnt::utf8_of(path));
  EXPECT_EQ(a.family, "Test Sans");
  EXPECT_EQ(a.format, "TrueType");
  EXPECT_EQ(a.glyph_count, 15);
  EXPECT_TRUE(a.can_convert);
  EXPECT_EQ(a.message, "");
  using Row = std::tuple<std::uint32_t, std::string, std::string, LetterStatus, std::string>;
  constexpr auto present = LetterStatus::present;
  constexpr auto will_create = LetterStatus::will_create;
  constexpr auto missing_deps = LetterStatus::missing_deps;
  const std::string no_breve = "Breve (˘) bulunamadı — ă/ŭ veya ˘ gerekli";
  const std::string no_dieresis = "Umlaut (¨) bulunamadı — ä/ö/ü gerekli";
  // Rows follow the order of the alphabet, not of the code points: 304 and 305 come before 214.
  // The code points are decimal here, so 286 is U+011E.
  const std::vector<Row> expected{
      {199, "Ç", "Ccedilla", will_create, "işaret: cedilla"},
      {231, "ç", "ccedilla", present, "Zaten var"},
      {286, "Ğ", "Gbreve", missing_deps, no_breve},
      {287, "ğ", "gbreve", missing_deps, no_breve},
      {304, "İ", "Idotaccent", missing_deps, "Nokta (dotaccent) bulunamadı"},
      {305, "ı", "dotlessi", will_create, "i'den üretilecek"},
      {214, "Ö", "O.umlaut", present, "Zaten var"},
      {246, "ö", "odieresis", missing_deps, no_dieresis},
      {350, "Ş", "Scedilla", will_create, "işaret: cedilla"},
      {351, "ş", "scedilla", will_create, "işaret: cedilla"},
      {220, "Ü", "Udieresis", missing_deps, no_dieresis},
      {252, "ü", "udieresis", missing_deps, no_dieresis}};
  std::vector<Row> rows;
  for (const CharStatus& c : a.chars) {
    rows.emplace_back(c.cp, c.char_, c.glyph_name, c.status, c.detail);
  }
  EXPECT_EQ(rows, expected);
  // The three counts, 2 + 4 + 6, account for all twelve letters.
  EXPECT_EQ(a.count(present), 2);
  EXPECT_EQ(a.count(will_create), 4);
  EXPECT_EQ(a.count(missing_deps), 6);
}

TEST(Analyze, LeavesTheFileUnchangedAndGivesEqualRecordsTwice) {
  TempDir dir;
  FontBuilder b = latin_font();
  const auto path = dir.write("Test.ttf", add_marks(b).build());
  // Binary mode, so that the comparison is of the exact bytes, without line-end translation.
  const auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = read();
  // Two separate runs must agree in the whole record, so nothing in it may depend on the run
  // itself.
  EXPECT_EQ(analyze(path), analyze(path));
  EXPECT_EQ(read(), before);
}

// The mark each missing letter of a real font would take: the marks of
// mark-first donors, not their base letters.
TEST(Analyze, NamesTheMarksOfRealFonts) {
  // `statuses` covers all twelve letters, `details` just a few of them. Marks appear under the
  // font's own glyph names, which is why the cedilla is uni0327 in one font and cedilla in
  // another.
  const struct {
    const char* file;
    std::string statuses;
    std::vector<std::pair<std::uint32_t, std::string>> details;
  } cases[] = {
      {"DejaVuSansMono-latin1.ttf",
       "Ç:present ç:present Ğ:missing_deps ğ:missing_deps İ:missing_deps ı:will_create "
       "Ö:present ö:present Ş:will_create ş:will_create Ü:present ü:present ",
       {{0x015E, "işaret: uni0327"}, {0x015F, "işaret: uni0327"}}},
      {"Century-Catalogue.ttf",
       "Ç:present ç:present Ğ:missing_deps ğ:missing_deps İ:will_create ı:present "
       "Ö:present ö:present Ş:will_create ş:will_create Ü:present ü:present ",
       {{0x015E, "işaret: cedilla"}, {0x015F, "işaret: cedilla"}, {0x0130, "işaret: dotaccent"}}},
      {"GNUTypewriter.ttf",
       "Ç:present ç:present Ğ:missing_deps ğ:missing_deps İ:present ı:present "
       "Ö:present ö:present Ş:present ş:present Ü:present ü:present ",
       {{0x011E, "Breve (˘) bulunamadı — ă/ŭ veya ˘ gerekli"}}},
      {"JetBrainsMono-Regular-latin1.ttf",
       "Ç:present ç:present Ğ:missing_deps ğ:missing_deps İ:will_create ı:will_create "
       "Ö:present ö:present Ş:will_create ş:will_create Ü:present ü:present ",
       {{0x0130, "işaret: uni0307"}, {0x015E, "işaret: cedilla"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Analysis a = analyze(testing::testdata_font(c.file));
    EXPECT_EQ(statuses(a), c.statuses);
    for (const auto& [cp, detail] : c.details) {
      EXPECT_EQ(status_of(a, cp).detail, detail);
    }
  }
  // Ten letters are present and only Ğ and ğ are missing, for want of a breve. Nothing can be
  // built, so the message speaks of missing parts and not of a complete font.
  const Analysis gnu = analyze(testing::testdata_font("GNUTypewriter.ttf"));
  EXPECT_FALSE(gnu.can_convert);
  EXPECT_EQ(gnu.message, "Eksik karakterler için gerekli işaret/taban glifleri bulunamadı.");
}

} // namespace
} // namespace turkify

namespace turkify {
namespace {

// A font filled up to `room` glyphs short of the 65535 a font may hold.
sfnt::Font font_with_room(std::size_t room) {
  FontBuilder b = latin_font();
  add_marks(b).post_format(3); // no room for 65535 stored names
  const std::size_t count = b.open().glyph_count();
  // The fillers are empty and unmapped, so they use up glyph numbers without changing a letter's
  // status. With room 2 the font ends at 65533 glyphs.
  for (std::size_t i = count; i < 65535 - room; ++i) {
    b.empty_glyph("filler" + std::to_string(i));
  }
  return b.open();
}

TEST(Analyze, PromisesNoMoreLettersThanTheFontHasGlyphsLeftFor) {
  // 0 tests the full font with its own message; 2 makes the room run out partway through the
  // letters.
  for (const std::size_t room : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(room);
    sfnt::Font font = font_with_room(room);
    // Has to run before the conversion, which takes the font over by move.
    const Analysis analysis = analyze(font, "Full.ttf");
    const auto promised = analysis.count(LetterStatus::will_create);
    EXPECT_EQ(promised, static_cast<std::int64_t>(room));
    for (const CharStatus& c : analysis.chars) {
      // The bases and marks are all in the font, so room is the one thing a letter can lack here.
      if (c.status == LetterStatus::missing_deps) {
        EXPECT_EQ(c.detail, "Fontta yeni glif için yer yok (en çok 65535 glif)") << c.char_;
      }
    }
    EXPECT_EQ(analysis.can_convert, room > 0);
    if (room == 0) {
      EXPECT_EQ(analysis.message,
                "Fontta yeni harfler için yer yok: bir fontta en çok 65535 glif olabilir.");
    }
    // The conversion builds what the analysis promised, no more.
    const ConvertedFont converted = convert(std::move(font), "Full-TR.ttf");
    // With room 2, the two promised letters must be matched by exactly two created ones; with room
    // 0, none may be created.
    EXPECT_EQ(static_cast<std::int64_t>(converted.result.created.size()), promised);
  }
}

} // namespace
} // namespace turkify
