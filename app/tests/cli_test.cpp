// ketrilo-cli, run as the real program.

#include <gtest/gtest.h>

#include "app/api.h"
#include "font_builder.h"
#include "sfnt/substitution_table.h"
#include "support.h"
#include "turkify/convert.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::TempFolder;

// A folder with a TrueType font that converts (a.ttf) and a CFF one (b.otf).
class Cli : public ::testing::Test {
protected:
  // Both fonts lie directly in the temporary folder, so a conversion without -o leaves its -TR
  // file right beside them. The tests look there for files that should, or should not, have been
  // written.
  void SetUp() override {
    testing::copy_testdata_font("AtariSmall.ttf", m_temp / "a.ttf");
    testing::copy_testdata_font("Prociono.otf", m_temp / "b.otf");
  }
  // The program is run on the temporary folder, which is why the tests can name fonts as plain
  // "a.ttf" and find the folder "out" as m_temp / "out". A test that keeps the result in a local
  // called run has to write this->run, because the local already hides this method in its own
  // initializer.
  ProgramRun run(const std::vector<std::string>& args) const {
    return testing::run_cli(args, m_temp.path());
  }

  TempFolder m_temp;
};

// What follows the method name is JSON text, one per parameter, so the folder is passed with its
// quotes as "\"out\"". A bare word is refused, as the next test shows.
TEST_F(Cli, CallPrintsTheBatchResultAsOneLineOfJson) {
  const ProgramRun run =
      this->run({"call", "convert_fonts", R"(["a.ttf","missing.ttf","b.otf"])", R"("out")"});
  // The status is 0 although two of the three fonts fail: call answers for the call itself and
  // leaves the fonts to the JSON, whereas analyze and convert return 1 for a font that failed.
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // The first newline found is the last character, so the JSON takes one line and that line is
  // ended.
  ASSERT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  const Json batch = Json::parse(run.out);
  EXPECT_EQ(batch["success"], true);
  EXPECT_EQ(batch["converted"], 1);
  EXPECT_EQ(batch["total"], 3);
  EXPECT_EQ(batch["message"], "1/3 font dönüştürüldü.");
  // Parsing turns an escape and a plain letter into the same string, so the check on the parsed
  // message cannot tell them apart and the raw output is searched.
  EXPECT_NE(run.out.find("1/3 font dönüştürüldü."), std::string::npos); // not \u-escaped
  const Json& results = batch["results"];
  EXPECT_EQ(results[0]["path"], "a.ttf");
  // The output stays relative, as the folder was given. It is joined through fs::path so that the
  // expected separator is the platform's own.
  EXPECT_EQ(results[0]["output"], (fs::path("out") / "a-TR.ttf").string());
  EXPECT_EQ(results[1]["path"], "missing.ttf");
  EXPECT_EQ(results[1]["success"], false);
  // Without options the bridge takes TrueType only. The convert command hands on wider defaults,
  // so the same b.otf is converted there.
  EXPECT_EQ(results[2]["error"], "Yalnızca TrueType (.ttf) desteklenir.");

  std::string report;
  EXPECT_TRUE(testing::ots_accepts(m_temp / "out" / "a-TR.ttf", &report)) << report;
  // The rename flag was left out of the call, and its default adds " TR" to the family name.
  EXPECT_EQ(testing::family_of(m_temp / "out" / "a-TR.ttf"),
            testing::family_of(m_temp / "a.ttf") + " TR");
}

TEST_F(Cli, RefusesWrongUseWithStatusTwo) {
  // Each list is wrong in one way: no command, an unknown command, method or option, a missing
  // value, or a missing or malformed argument. select_fonts and select_output_folder are refused
  // from the command line just like a name that does not exist, and --all belongs to convert, so
  // analyze rejects it.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"translate", "a.ttf"},
      {"call"},
      {"call", "no_such_method"},
      {"call", "select_fonts"},
      {"call", "select_output_folder"},
      {"call", "analyze_font", "a.ttf"}, // not JSON: the quotes are missing
      {"call", "analyze_font"},          // required argument missing
      {"analyze"},
      {"analyze", "--all", "a.ttf"},
      {"convert", "a.ttf", "-o"},
      {"convert", "--frobnicate", "a.ttf"},
  };
  for (const auto& args : cases) {
    const ProgramRun run = this->run(args);
    EXPECT_EQ(run.exit_status, 2) << ::testing::PrintToString(args);
    // The complaint goes to the error stream alone, so a caller that parses standard output gets
    // no stray text from it.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(run.err.starts_with("ketrilo-cli: ")) << run.err;
  }
  // Some of the cases name a real font next to the mistake. Its output would land here, so its
  // absence shows that the arguments are refused before any conversion starts.
  EXPECT_FALSE(fs::exists(m_temp / "a-TR.ttf"));
}

TEST_F(Cli, ShowsHelpAndVersion) {
  const ProgramRun help = run({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("ketrilo-cli convert FONT... [-o KLASÖR] [--all] [--no-rename]"),
            std::string::npos);
  // The names come from the Api itself, so a method added to that list has to appear in the help
  // as well or this loop fails.
  for (const std::string& method : Api::method_names()) {
    EXPECT_NE(help.out.find(method), std::string::npos) << method;
  }
  const ProgramRun version = run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // The whole output is compared, so the version line must stay alone and end with a newline.
  EXPECT_EQ(version.out, std::string("ketrilo-cli ") + KETRILO_VERSION + "\n");
}

TEST_F(Cli, AnalyzePrintsABlockPerFontAndFailsForAnUnreadableOne) {
  const ProgramRun run = this->run({"analyze", "a.ttf", "missing.ttf", "b.otf"});
  // One unreadable font is enough for status 1, yet the fonts after it are still analyzed.
  EXPECT_EQ(run.exit_status, 1);
  const auto a = run.out.find("a.ttf — ");
  const auto missing = run.out.find("missing.ttf\n  Font açılamadı: ");
  const auto b = run.out.find("b.otf — ");
  // npos is the largest value of its type, so a missing b would pass the order check below by
  // being "after" everything. The three positions are therefore asserted first.
  ASSERT_NE(a, std::string::npos) << run.out;
  ASSERT_NE(missing, std::string::npos) << run.out;
  ASSERT_NE(b, std::string::npos) << run.out;
  EXPECT_LT(a, missing);
  EXPECT_LT(missing, b);
  // CFF outlines are taken as in the window; --truetype-only leaves them out.
  EXPECT_NE(run.out.find("b.otf — Prociono, CFF"), std::string::npos) << run.out;
  // All three arguments count as examined, a.ttf and b.otf as convertible, and missing.ttf as
  // unreadable. The last part is printed only when there is such a font, as the run below without
  // one shows.
  EXPECT_TRUE(run.out.ends_with("3 font incelendi; 2 font dönüştürülebilir; 1 font okunamadı.\n"))
      << run.out;
  const ProgramRun truetype = this->run({"analyze", "--truetype-only", "a.ttf", "b.otf"});
  // With CFF outlines left out, b.otf gets all twelve letters listed as unsupported, and the count
  // of convertible fonts falls from 2 to 1.
  EXPECT_NE(truetype.out.find("Desteklenmiyor: Ç ç Ğ ğ İ ı Ö ö Ş ş Ü ü"), std::string::npos);
  EXPECT_TRUE(truetype.out.ends_with("2 font incelendi; 1 font dönüştürülebilir.\n"))
      << truetype.out;

  // The counterpart to the status 1 above: with readable fonts only, the command succeeds.
  const ProgramRun good = this->run({"analyze", "a.ttf"});
  EXPECT_EQ(good.exit_status, 0) << good.out;
}

TEST_F(Cli, AnalyzeJsonIsTheBatchAnalysisWithTheWindowsDefaults) {
  // The direct call runs in the test's own process, not in the temporary folder, so it needs full
  // paths. The program gets the short names, which is why the path fields are not compared below.
  const Json paths = Json::array({(m_temp / "a.ttf").string(), (m_temp / "b.otf").string()});
  // Each entry claims that these arguments amount to these options. The first gives no flags and
  // spells out the defaults that the command fills in. The second turns all six settings the other
  // way and must then match a bridge call with null, so the two sets of defaults are opposites.
  const struct {
    std::vector<std::string> args;
    Json options;
  } cases[] = {
      {{"analyze", "--json", "a.ttf", "b.otf"},
       Json{{"placement", "font"},
            {"derive_marks", true},
            {"outlines", "any"},
            {"layout", "designer"},
            {"containers", "all"},
            {"circumflex", true}}},
      {{"analyze", "--json", "--placement", "rules", "--no-derive", "--truetype-only", "--layout",
        "base", "--sfnt-only", "--no-circumflex", "a.ttf", "b.otf"},
       nullptr},
  };
  for (const auto& c : cases) {
    const ProgramRun run = this->run(c.args);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const Json direct = Api().analyze_fonts(paths, c.options);
    const Json printed = Json::parse(run.out);
    // The count is settled before the loop indexes into the items.
    ASSERT_EQ(printed["items"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(printed["items"][i]["chars"], direct["items"][i]["chars"]);
      EXPECT_EQ(printed["items"][i]["format"], direct["items"][i]["format"]);
    }
  }
}

TEST_F(Cli, ConvertPrintsEachFontThenTheSummary) {
  const ProgramRun run = this->run({"convert", "a.ttf", "-o", "out"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The arrow line names the source as it was typed and the output below the given folder; the
  // added letters follow, indented.
  EXPECT_TRUE(
      run.out.starts_with("a.ttf → " + (fs::path("out") / "a-TR.ttf").string() + "\n  Eklendi: "))
      << run.out;
  EXPECT_TRUE(run.out.ends_with("1/1 font dönüştürüldü.\n")) << run.out;
  EXPECT_TRUE(fs::is_regular_file(m_temp / "out" / "a-TR.ttf"));

  // The font that fails comes first on purpose: the run has to go on to a.ttf, write it, and still
  // report the failure through status 1.
  const ProgramRun mixed = this->run({"convert", "--truetype-only", "b.otf", "a.ttf"});
  EXPECT_EQ(mixed.exit_status, 1);
  EXPECT_TRUE(mixed.out.starts_with("b.otf\n  Hata: Yalnızca TrueType (.ttf) desteklenir.\n"))
      << mixed.out;
  EXPECT_TRUE(fs::is_regular_file(m_temp / "a-TR.ttf"));
  EXPECT_FALSE(fs::exists(m_temp / "b-TR.otf"));

  // By default the .otf is converted too, its extension kept.
  const ProgramRun both = this->run({"convert", "b.otf", "a.ttf"});
  EXPECT_EQ(both.exit_status, 0) << both.out;
  // The blocks follow the order of the arguments, so b.otf is at the very start of the output.
  EXPECT_TRUE(both.out.starts_with("b.otf → b-TR.otf\n  Eklendi: Ş  Scedilla")) << both.out;
  EXPECT_TRUE(fs::is_regular_file(m_temp / "b-TR.otf"));
}

// A font with every letter needs nothing: no failure, in either printout,
// though the bridge's result for it stays the empty form.
TEST_F(Cli, ConvertCountsAFontThatNeedsNothingAsDone) {
  testing::write_bytes(m_temp / "full.ttf", testing::complete_font());
  // The circumflexed letters it cannot get (no circumflex) are no failure.
  const ProgramRun with_circumflex = this->run({"convert", "full.ttf"});
  EXPECT_EQ(with_circumflex.exit_status, 0) << with_circumflex.out;
  EXPECT_NE(with_circumflex.out.find("Tüm Türkçe karakterler zaten mevcut"), std::string::npos)
      << with_circumflex.out;
  // full.ttf leads to no file and a.ttf to one, so the summary says 1/2, and a second line
  // accounts for the font that lacked nothing. Status 0 shows that the gap between the two numbers
  // is not taken for a failure.
  const ProgramRun run = this->run({"convert", "--no-circumflex", "full.ttf", "a.ttf"});
  EXPECT_EQ(run.exit_status, 0) << run.out;
  EXPECT_TRUE(run.out.starts_with("full.ttf\n  Tüm Türkçe karakterler zaten mevcut\n  Zaten var: "))
      << run.out;
  EXPECT_EQ(run.out.find("Hata:"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("1/2 font dönüştürüldü.\n1 fontta eksik harf yoktu.\n")) << run.out;
  EXPECT_FALSE(fs::exists(m_temp / "full-TR.ttf"));

  // In JSON the entry still says success false and carries an error text, although the status is
  // 0. A script that wants to know whether something went wrong has to go by the status, not by
  // this field.
  const ProgramRun json = this->run({"convert", "--json", "--no-circumflex", "full.ttf"});
  EXPECT_EQ(json.exit_status, 0) << json.out;
  const Json entry = Json::parse(json.out)["results"][0];
  EXPECT_EQ(entry["success"], false);
  EXPECT_EQ(entry["error"], "Hiçbir karakter oluşturulamadı.");

  // A font that needs nothing must not hide a real failure in the same run: b.otf is refused here,
  // so the status is 1.
  const ProgramRun refused = this->run({"convert", "--truetype-only", "full.ttf", "b.otf"});
  EXPECT_EQ(refused.exit_status, 1) << refused.out;
}

TEST_F(Cli, ConvertPassesItsOptionsOn) {
  const ProgramRun run = this->run({"convert", "--json", "--all", "--no-rename", "a.ttf"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const Json batch = Json::parse(run.out);
  // Without --all, letters that the font already has are listed as skipped. An empty list means
  // that they were made again too.
  EXPECT_EQ(batch["results"][0]["skipped"], Json::array());
  // With --no-rename the family name gets no " TR"; only the file name does.
  EXPECT_EQ(testing::family_of(m_temp / "a-TR.ttf"), testing::family_of(m_temp / "a.ttf"));
}

TEST_F(Cli, PrintsFileNamesThatAreNotUtf8AsValidJson) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16: a name cannot be bytes that are no UTF-8";
#endif
  // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so this name cannot be put into JSON as
  // it is.
  const std::string name = "\xff\xfe.ttf";
  const ProgramRun run = this->run({"analyze", "--json", name});
  // There is no such file, so the analysis fails with status 1. The test is about the name, which
  // has to come back in valid JSON all the same.
  EXPECT_EQ(run.exit_status, 1);
  const Json printed = Json::parse(run.out); // throws on invalid UTF-8
  // Each bad byte becomes one U+FFFD, which is EF BF BD in UTF-8, so two bytes turn into six and
  // the rest of the name stays.
  EXPECT_EQ(printed["items"][0]["path"], "\xEF\xBF\xBD\xEF\xBF\xBD.ttf");
}

} // namespace
} // namespace app

namespace app {
namespace {

// The developers' whole font set through one batch call, when it is there.
TEST(CliSharedFonts, ConvertsTheWholeSetIntoValidFonts) {
  const fs::path shared = KETRILO_SHARED_FONTS_DIR;
  // The set is optional: without the folder the test is skipped, not failed.
  if (!fs::is_directory(shared)) {
    GTEST_SKIP() << "the developers' font set is not beside the project: " << shared;
  }
  Json paths = Json::array();
  for (const auto& entry : fs::directory_iterator(shared)) {
    // The comparison is case-sensitive, so a name ending in ".TTF" is not picked up.
    const std::string extension = entry.path().extension().string();
    if (extension == ".ttf" || extension == ".otf") {
      paths.push_back(entry.path().string());
    }
  }
  TempFolder out;
  // dump() supplies the JSON text that call expects, including the quotes around the folder and
  // any escapes that a path needs.
  const ProgramRun run = testing::run_cli(
      {"call", "convert_fonts", paths.dump(), Json(out.path().string()).dump()}, out.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const Json batch = Json::parse(run.out);
  ASSERT_EQ(batch["total"], paths.size());
  int converted = 0;
  for (const Json& entry : batch["results"]) {
    // A font of the set may be refused, but then it must leave nothing under the name its output
    // would have had.
    if (entry["success"] != true) {
      const std::string source = fs::path(entry["path"].get<std::string>()).filename().string();
      EXPECT_FALSE(fs::exists(out / turkify::tr_file_name(source))) << source;
      continue;
    }
    ++converted;
    const fs::path output = entry["output"].get<std::string>();
    std::string report;
    EXPECT_TRUE(testing::ots_accepts(output, &report)) << output << "\n" << report;
  }
  // The program's own count has to agree with the successes counted here.
  EXPECT_EQ(batch["converted"], converted);
  // If every font were refused, or the folder held none, the loop above would have no output to
  // check and the test would prove nothing.
  EXPECT_GT(converted, 0);
}

TEST_F(Cli, ConvertPlacesMarksAsTheFontWouldUnlessAskedForRules) {
  testing::copy_testdata_font("DejaVuSans-latin-marks.ttf", m_temp / "d.ttf");
  // Leaving the option out and asking for "font" have to give the same line, which pins the
  // command's default placement.
  for (const std::vector<std::string>& by_font :
       {std::vector<std::string>{"convert", "d.ttf", "-o", "font"},
        std::vector<std::string>{"convert", "--placement", "font", "d.ttf", "-o", "font"}}) {
    const ProgramRun run = this->run(by_font);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The CLI's designer layout notes the hinting written for Ğ before the anchored ending.
    EXPECT_NE(run.out.find("Eklendi: Ğ  Gbreve  G+Breve @(1372,373) (ipucu yazıldı) (çapa)"),
              std::string::npos)
        << run.out;
  }
  // Its analysis foretells it, and i's program kept for ı; not under the
  // base layout.
  const ProgramRun analysis = this->run({"analyze", "d.ttf"});
  ASSERT_EQ(analysis.exit_status, 0) << analysis.err;
  EXPECT_NE(
      analysis.out.find("  Ğ  oluşturulacak  işaret: Breve (aralık ölçülecek) (ipucu yazılacak)\n"),
      std::string::npos)
      << analysis.out;
  EXPECT_NE(
      analysis.out.find("  ı  oluşturulacak  i'den üretilecek (aralık ölçülecek) (i'nin ipucu)\n"),
      std::string::npos)
      << analysis.out;
  // The base layout neither measures spacing nor writes hinting, so neither word may appear
  // anywhere in its analysis.
  const ProgramRun base_analysis = this->run({"analyze", "--layout", "base", "d.ttf"});
  EXPECT_EQ(base_analysis.out.find("ölçülecek"), std::string::npos) << base_analysis.out;
  EXPECT_EQ(base_analysis.out.find("ipucu"), std::string::npos) << base_analysis.out;

  // The option stands after the font's name here: options and fonts may be mixed in any order the
  // parser meets them. With placement by rules no letter ends in the anchor mark.
  const ProgramRun rules = this->run({"convert", "d.ttf", "--placement", "rules", "-o", "rules"});
  ASSERT_EQ(rules.exit_status, 0) << rules.err;
  EXPECT_EQ(rules.out.find("(çapa)"), std::string::npos) << rules.out;

  // Both options are tried with an unknown value and with none at all, and both mistakes must
  // count as wrong use, like those tested further up.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"convert", "--placement", "anchors", "d.ttf"},
        std::vector<std::string>{"convert", "d.ttf", "--placement"},
        std::vector<std::string>{"convert", "--layout", "fancy", "d.ttf"},
        std::vector<std::string>{"analyze", "d.ttf", "--layout"}}) {
    const ProgramRun run = this->run(wrong);
    EXPECT_EQ(run.exit_status, 2) << ::testing::PrintToString(wrong);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(run.err.starts_with("ketrilo-cli: ")) << run.err;
  }
  EXPECT_NE(this->run({"convert", "--placement", "anchors", "d.ttf"})
                .err.find("Geçersiz yerleşim: anchors"),
            std::string::npos);
  // The successful conversions above wrote into the folders "font" and "rules", so a file in this
  // place could only come from one of the refused commands.
  EXPECT_FALSE(fs::exists(m_temp / "d-TR.ttf"));
}

} // namespace
} // namespace app

namespace app {
namespace {

// All twelve letters, and a locl meant for Romanian that the font gives
// Turkish too: Ş ş become Ș ș.
std::vector<std::uint8_t> romanian_locl_font() {
  sfnt::testing::FontBuilder b;
  const std::pair<std::uint32_t, const char*> letters[] = {
      {0xC7, "Ccedilla"},      {0xE7, "ccedilla"},     {0x11E, "Gbreve"},   {0x11F, "gbreve"},
      {0x130, "Idotaccent"},   {0x131, "dotlessi"},    {0xD6, "Odieresis"}, {0xF6, "odieresis"},
      {0x15E, "Scedilla"},     {0x15F, "scedilla"},    {0xDC, "Udieresis"}, {0xFC, "udieresis"},
      {0x218, "Scommaaccent"}, {0x219, "scommaaccent"}};
  // The height grows by 7 with each glyph, from 507 for the first to 598 for the fourteenth, so no
  // two glyphs share an outline.
  int height = 500;
  for (const auto& [cp, name] : letters) {
    b.rect_glyph(name, 0, 0, 100, height += 7).map(cp, name);
  }
  // The font is opened once without the table, just to learn the glyph ids that the mapping needs.
  // The builder then receives the table and builds the final font.
  const sfnt::Font font = b.open();
  sfnt::gsub::SingleSubst comma;
  comma.mapping = {{*font.glyph_id("Scedilla"), *font.glyph_id("Scommaaccent")},
                   {*font.glyph_id("scedilla"), *font.glyph_id("scommaaccent")}};
  sfnt::gsub::SubstitutionTable table;
  // The tables refer to each other by index: this is lookup 0, the locl feature below lists lookup
  // 0, and the language systems list feature 0. Inserting an entry before any of them means
  // renumbering the references.
  table.lookups.push_back({sfnt::gsub::SINGLE, 0, std::nullopt, false, {comma}});
  table.features.push_back({"locl", {}, {0}});
  // The default language system is empty, so the letters change only in text marked as Romanian or
  // Turkish. OpenType tags have four characters, hence the trailing spaces, and 0xFFFF says that
  // the language system has no required feature.
  table.scripts.push_back(
      {"latn", sfnt::gsub::LangSys{}, {{"ROM ", {0xFFFF, {0}}}, {"TRK ", {0xFFFF, {0}}}}});
  b.raw_table("GSUB", sfnt::gsub::write_substitution_table(table).value());
  return b.build();
}

TEST_F(Cli, SaysWhereTheFontsOwnShapingBreaksTurkishAndWhatTheConversionSetRight) {
  testing::write_bytes(m_temp / "r.ttf", romanian_locl_font());
  const ProgramRun analysis = this->run({"analyze", "r.ttf"});
  EXPECT_EQ(analysis.exit_status, 0) << analysis.err;
  EXPECT_NE(analysis.out.find("  Türkçe metin: Font Türkçe metinde Ş ş yerine Ș ș gösteriyor; "
                              "dönüştürme bunu düzeltir.\n"),
            std::string::npos)
      << analysis.out;
  // The font has all twelve letters, yet it counts as convertible because its shaping needs
  // mending.
  EXPECT_NE(analysis.out.find("1 font dönüştürülebilir"), std::string::npos) << analysis.out;
  // The base layout says nothing about the shaping, so the line on Turkish text must be missing
  // there.
  const ProgramRun base = this->run({"analyze", "--layout", "base", "r.ttf"});
  EXPECT_EQ(base.out.find("Türkçe metin"), std::string::npos) << base.out;

  const ProgramRun conversion = this->run({"convert", "r.ttf", "-o", "out"});
  EXPECT_EQ(conversion.exit_status, 0) << conversion.err;
  // No letter is added to this font. Ş is reported as corrected instead, and the conversion
  // succeeds and writes a file.
  EXPECT_NE(conversion.out.find("  Düzeltildi: Ş  Scedilla  Türkçe dil sistemlerinde"),
            std::string::npos)
      << conversion.out;
  EXPECT_NE(conversion.out.find("Türkçe metin düzeltildi: r-TR.ttf"), std::string::npos)
      << conversion.out;
  std::string report;
  EXPECT_TRUE(testing::ots_accepts(m_temp / "out" / "r-TR.ttf", &report)) << report;
}

} // namespace
} // namespace app
