// The new letters in the font's substitution features (the designer
// layout), shaped by HarfBuzz: counterparts in single, alternate and
// Extension lookups, contexts by class and by coverage, the Turkish i and
// its locl, and the mend of lookups that show other letters in Turkish.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>

#include "external_tools.h"
#include "mark_lookup.h"
#include "repertoire.h"
#include "sfnt/layout.h"
#include "sfnt/substitution_table.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

namespace gsub = sfnt::gsub;
using sfnt::testing::TempDir;
using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

// The tiny Latin font with small capitals, alternates, f and its
// ligature, and the marks' small-capital cedilla.
FontBuilder featured_glyphs() {
  FontBuilder b = latin_font();
  add_marks(b);
  for (const char* name : {"c.sc", "g.sc", "s.sc", "o.sc", "u.sc"}) {
    b.rect_glyph(name, 40, 0, 400, 550, 450);
  }
  b.rect_glyph("i.sc", 100, 0, 180, 550, 280); // a small capital I: no dot
  b.rect_glyph("g.alt1", 40, -180, 420, 500, 700);
  b.rect_glyph("g.alt2", 40, -160, 400, 500, 700);
  b.rect_glyph("g.ss01", 40, -220, 460, 500, 700);
  b.rect_glyph("s.alt", 60, -14, 440, 514, 700);
  b.rect_glyph("cedilla.sc", 110, -150, 190, 0, 300);
  b.rect_glyph("f", 50, 0, 300, 720, 350).map('f', "f");
  b.rect_glyph("f_i", 50, 0, 600, 720, 650);
  b.rect_glyph("f.hook", 50, 0, 340, 720, 350);
  return b;
}

// GSUB of the features, on the glyph ids of the font `b` builds.
using TableMaker = std::function<void(gsub::SubstitutionTable&, const sfnt::Font&)>;

std::vector<std::uint8_t> with_gsub(FontBuilder b, const TableMaker& make) {
  const sfnt::Font font = b.open();
  gsub::SubstitutionTable table;
  make(table, font);
  b.raw_table("GSUB", gsub::write_substitution_table(table).value());
  return b.build();
}

gsub::GlyphId id(const sfnt::Font& font, const std::string& name) {
  return font.glyph_id(name).value();
}

std::uint16_t add_lookup(gsub::SubstitutionTable& table, gsub::Lookup lookup) {
  table.lookups.push_back(std::move(lookup));
  return static_cast<std::uint16_t>(table.lookups.size() - 1);
}

gsub::Lookup single(const sfnt::Font& font,
                    const std::vector<std::pair<std::string, std::string>>& pairs,
                    bool extension = false) {
  gsub::SingleSubst subst;
  for (const auto& [from, to] : pairs) {
    subst.mapping.emplace(id(font, from), id(font, to));
  }
  return gsub::Lookup{gsub::SINGLE, 0, std::nullopt, extension, {subst}};
}

// Every feature under latn's default language system.
void latin_script(gsub::SubstitutionTable& table) {
  gsub::LangSys all;
  for (std::uint16_t i = 0; i < table.features.size(); ++i) {
    all.features.push_back(i);
  }
  table.scripts = {{"latn", all, {}}};
}

void featured_table(gsub::SubstitutionTable& table, const sfnt::Font& font) {
  const auto smcp = add_lookup(table, single(font, {{"c", "c.sc"},
                                                    {"g", "g.sc"},
                                                    {"i", "i.sc"},
                                                    {"o", "o.sc"},
                                                    {"s", "s.sc"},
                                                    {"u", "u.sc"}}));
  const auto c2sc = add_lookup(table, single(font, {{"C", "c.sc"},
                                                    {"G", "g.sc"},
                                                    {"I", "i.sc"},
                                                    {"O", "o.sc"},
                                                    {"S", "s.sc"},
                                                    {"U", "u.sc"}}));
  gsub::SequenceSubst alternates;
  alternates.sequences[id(font, "g")] = {id(font, "g.alt1"), id(font, "g.alt2")};
  const auto salt =
      add_lookup(table, gsub::Lookup{gsub::ALTERNATE, 0, std::nullopt, false, {alternates}});
  const auto ss01 = add_lookup(table, single(font, {{"g", "g.ss01"}}, true));
  gsub::LigatureSubst ligatures;
  ligatures.ligatures[id(font, "f")] = {gsub::Ligature{id(font, "f_i"), {id(font, "i")}}};
  const auto liga =
      add_lookup(table, gsub::Lookup{gsub::LIGATURE, 0, std::nullopt, false, {ligatures}});
  // calt: g before o by classes, s before u by coverages.
  const auto g_alt = add_lookup(table, single(font, {{"g", "g.alt1"}}));
  const auto s_alt = add_lookup(table, single(font, {{"s", "s.alt"}}));
  gsub::ContextSubst by_class;
  by_class.format = 2;
  by_class.coverage = {id(font, "g")};
  by_class.input_classes = {{id(font, "g"), 1}};
  by_class.lookahead_classes = {{id(font, "o"), 1}};
  by_class.rules = {{}, {gsub::ContextRule{{}, {}, {1}, {{0, g_alt}}}}};
  gsub::ContextSubst by_coverage;
  by_coverage.input = {{id(font, "s")}};
  by_coverage.lookahead = {{id(font, "u")}};
  by_coverage.records = {{0, s_alt}};
  const auto calt = add_lookup(
      table, gsub::Lookup{gsub::CHAINED_CONTEXT, 0, std::nullopt, false, {by_class, by_coverage}});
  // dlig: a ligature made by a context, f before i.
  const auto f_hook = add_lookup(table, single(font, {{"f", "f.hook"}}));
  gsub::ContextSubst f_before_i;
  f_before_i.input = {{id(font, "f")}};
  f_before_i.lookahead = {{id(font, "i")}};
  f_before_i.records = {{0, f_hook}};
  const auto dlig =
      add_lookup(table, gsub::Lookup{gsub::CHAINED_CONTEXT, 0, std::nullopt, false, {f_before_i}});
  table.features = {{"c2sc", {}, {c2sc}}, {"calt", {}, {calt}}, {"dlig", {}, {dlig}},
                    {"liga", {}, {liga}}, {"salt", {}, {salt}}, {"smcp", {}, {smcp}},
                    {"ss01", {}, {ss01}}};
  latin_script(table);
}

Options designer() {
  Options options;
  options.layout = Layout::designer;
  return options;
}

// What each glyph HarfBuzz sets is made of: "base+mark" for a composite, its
// name for a simple glyph.
std::string set_as(const std::filesystem::path& path, const std::string& features,
                   const std::string& language, const std::string& text) {
  const auto run = sfnt::testing::run_program(
      "/usr/bin/hb-shape", {"--no-positions", "--no-clusters", "--features=" + features,
                            "--language=" + language, path.string(), text});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  const sfnt::Font font = sfnt::Font::open(path);
  std::string output = run.output.substr(1, run.output.find(']') - 1);
  std::istringstream names(output);
  std::string name, described;
  while (std::getline(names, name, '|')) {
    std::string part = name;
    const sfnt::Glyph& glyph = font.glyph(name);
    if (glyph.is_composite()) {
      part.clear();
      for (const sfnt::Component& c : glyph.components) {
        part += (part.empty() ? "" : "+") + c.glyph_name;
      }
    }
    described += (described.empty() ? "" : " ") + part;
  }
  return described;
}

bool hb_shape_available() {
#ifdef _WIN32
  return false; // a Linux program, which a Windows test cannot start
#else
  return std::filesystem::exists("/usr/bin/hb-shape");
#endif
}

class Features : public ::testing::Test {
protected:
  void SetUp() override {
    if (!hb_shape_available()) {
      GTEST_SKIP() << "hb-shape is not installed";
    }
  }
  // The font converted with the designer layout, written to the folder.
  std::filesystem::path converted(const std::vector<std::uint8_t>& font,
                                  const Options& options = designer()) {
    const auto source = m_dir.write("F.ttf", font);
    const auto result = convert(source, m_dir.path() / "F-TR.ttf", true, true, " TR", options);
    EXPECT_EQ(result.form, ConversionResult::Form::success) << result.message;
    return m_dir.path() / "F-TR.ttf";
  }
  TempDir m_dir;
};

TEST_F(Features, NewLettersTakeTheFormsTheirBasesTake) {
  const auto font = converted(with_gsub(featured_glyphs(), featured_table));
  const struct {
    const char* features;
    const char* language;
    const char* text;
    const char* set;
  } cases[] = {
      // single substitution; the mark's own small-capital form where there is one
      {"smcp", "tr", "çğş", "c.sc+cedilla.sc g.sc+breve s.sc+cedilla.sc"},
      {"smcp", "tr", "öü", "o.sc+dieresis u.sc+dieresis"},
      // ı takes i's small capital, already dotless; the Turkish i a dotted one
      {"smcp", "tr", "ı", "i.sc"},
      {"smcp", "tr", "i", "i.sc+dotaccent"},
      {"smcp", "en", "i", "i.sc"},
      // capitals to small capitals take the small letters' forms
      {"c2sc", "tr", "ÇĞİŞ", "c.sc+cedilla.sc g.sc+breve i.sc+dotaccent s.sc+cedilla.sc"},
      // alternates, each in its place; a single substitution behind Extension
      {"salt=1", "tr", "ğ", "g.alt1+breve"},
      {"salt=2", "tr", "ğ", "g.alt2+breve"},
      {"ss01", "tr", "ğ", "g.ss01+breve"},
      // contexts by class and by coverage name the new letters as their bases
      {"calt", "tr", "ğo", "g.alt1+breve o"},
      {"calt", "tr", "şu", "s.alt+cedilla u"},
      {"calt", "tr", "ğuşo", "g+breve u s+cedilla o"},
      // the Turkish i forms no ligature; other languages keep it
      {"", "tr", "fi", "f i"},
      {"", "en", "fi", "f_i"},
      {"dlig,-liga", "tr", "fi", "f i"},
      {"dlig,-liga", "en", "fi", "f.hook i"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.features) + " " + c.language + " " + c.text);
    EXPECT_EQ(set_as(font, c.features, c.language, c.text), c.set);
  }
  if (sfnt::testing::ots_available()) {
    EXPECT_TRUE(sfnt::testing::ots_accepts(font));
  }
}

TEST_F(Features, EnglishTextIsSetAsBefore) {
  const auto source = m_dir.write("Before.ttf", with_gsub(featured_glyphs(), featured_table));
  const auto after = converted(with_gsub(featured_glyphs(), featured_table));
  const std::string text = "fig cog sou gous officious Ci GO";
  for (const char* features : {"", "smcp", "c2sc", "salt=2", "ss01", "calt"}) {
    SCOPED_TRACE(features);
    const auto run = [&](const std::filesystem::path& path) {
      return sfnt::testing::run_program("/usr/bin/hb-shape", {"--features=" + std::string(features),
                                                              "--language=en", path.string(), text})
          .output;
    };
    EXPECT_EQ(run(after), run(source));
  }
}

TEST_F(Features, BaseLayoutAndFontsWithoutGsubKeepTheirSubstitutions) {
  const std::vector<std::uint8_t> bytes = with_gsub(featured_glyphs(), featured_table);
  const sfnt::Font source = sfnt::Font::from_bytes(bytes);
  const auto base = sfnt::Font::open(converted(bytes, Options{}));
  EXPECT_TRUE(std::ranges::equal(base.table_bytes("GSUB"), source.table_bytes("GSUB")));
  const auto without = sfnt::Font::open(converted(featured_glyphs().build()));
  EXPECT_FALSE(without.has_table("GSUB"));
  // A table that cannot be read is kept as it is; the letters are built.
  const std::vector<std::uint8_t> damaged{0, 1, 0, 0, 0, 10, 0, 200, 0, 220, 0, 3};
  const auto kept =
      sfnt::Font::open(converted(featured_glyphs().raw_table("GSUB", damaged).build()));
  EXPECT_TRUE(std::ranges::equal(kept.table_bytes("GSUB"), damaged));
}

// A locl for Romanian that the font also gives Turkish: Ş ş become Ș ș.
void romanian_locl_table(gsub::SubstitutionTable& table, const sfnt::Font& font) {
  const auto locl =
      add_lookup(table, single(font, {{"Scedilla", "Scommaaccent"}, {"scedilla", "scommaaccent"}}));
  table.features = {{"locl", {}, {locl}}};
  table.scripts = {{"latn", gsub::LangSys{}, {{"ROM ", {0xFFFF, {0}}}, {"TRK ", {0xFFFF, {0}}}}}};
}

FontBuilder with_every_letter() {
  FontBuilder b = latin_font();
  add_marks(b);
  for (const TurkishChar& letter : TURKISH_CHARS) {
    b.rect_glyph(std::string(letter.glyph_name), 0, 0, 100, 100 + letter.cp % 50)
        .map(letter.cp, std::string(letter.glyph_name));
  }
  b.rect_glyph("Scommaaccent", 0, -50, 100, 700).map(0x218, "Scommaaccent");
  b.rect_glyph("scommaaccent", 0, -50, 100, 500).map(0x219, "scommaaccent");
  return b;
}

TEST_F(Features, LookupsShowingOtherLettersLeaveTheTurkishLanguagesOnly) {
  const auto bytes = with_gsub(with_every_letter(), romanian_locl_table);
  const auto source = m_dir.write("R.ttf", bytes);
  const Analysis analysis = analyze(source, designer());
  ASSERT_EQ(analysis.shaping.size(), 1u);
  EXPECT_EQ(analysis.shaping[0],
            "Font Türkçe metinde Ş ş yerine Ș ș gösteriyor; dönüştürme bunu düzeltir.");
  EXPECT_TRUE(analysis.can_convert);
  EXPECT_TRUE(analyze(source, Options{}).shaping.empty());

  // Nothing else to build: the mend alone is the conversion.
  const auto result = convert(source, m_dir.path() / "R-TR.ttf", true, true, " TR", designer());
  ASSERT_EQ(result.form, ConversionResult::Form::success) << result.message;
  EXPECT_TRUE(result.created.empty());
  ASSERT_EQ(result.mended.size(), 2u);
  EXPECT_EQ(result.mended[0].char_, "Ş");
  const auto font = m_dir.path() / "R-TR.ttf";
  EXPECT_EQ(set_as(font, "", "tr", "Şş"), "Scedilla scedilla");
  EXPECT_EQ(set_as(font, "", "az", "Şş"), "Scedilla scedilla");
  EXPECT_EQ(set_as(font, "", "ro", "Şş"), "Scommaaccent scommaaccent");
  EXPECT_TRUE(analyze(font, designer()).shaping.empty());
  // No feature of the font touches i: Turkish needs no i of its own.
  EXPECT_FALSE(sfnt::Font::open(font).glyph_id("i.loclTRK").has_value());
  // Every letter built anew (--all): the rebuilt Ş ş keep the old glyphs'
  // substitutions, the Romanian ones too, and Turkish text is mended alike.
  const auto all = convert(source, m_dir.path() / "A-TR.ttf", false, true, " TR", designer());
  ASSERT_EQ(all.form, ConversionResult::Form::success) << all.message;
  EXPECT_EQ(all.mended.size(), 2u);
  const auto rebuilt = m_dir.path() / "A-TR.ttf";
  EXPECT_EQ(set_as(rebuilt, "", "tr", "Şş"), set_as(rebuilt, "", "en", "Şş"));
  EXPECT_EQ(set_as(rebuilt, "", "ro", "Şş"), "Scommaaccent scommaaccent");
  if (sfnt::testing::ots_available()) {
    EXPECT_TRUE(sfnt::testing::ots_accepts(font));
  }
}

// The designer's own Turkish i, under TRK only, first of the lookups.
void turkish_i_table(gsub::SubstitutionTable& table, const sfnt::Font& font) {
  featured_table(table, font);
  gsub::insert_lookup(table, 0, single(font, {{"i", "i.trk"}}));
  const auto feature = gsub::add_feature(table, gsub::Feature{"locl", {}, {0}});
  gsub::LangSys turkish = *table.scripts[0].default_lang_sys;
  turkish.features.push_back(feature);
  gsub::add_language(table.scripts[0], "TRK ", turkish);
}

TEST_F(Features, TheFontsOwnTurkishLoclIsKeptAndTheOthersGainOne) {
  FontBuilder b = featured_glyphs();
  b.simple_glyph("i.trk", {rect(100, 0, 200, 500), rect(100, 620, 200, 720)}, 300);
  const auto font = converted(with_gsub(b, turkish_i_table));
  EXPECT_EQ(set_as(font, "", "tr", "fi"), "f i.trk");
  EXPECT_EQ(set_as(font, "", "tr", "ı"), "dotlessi"); // the Turkish i's form is none of ı's
  EXPECT_EQ(set_as(font, "", "az", "fi"), "f i");
  EXPECT_EQ(set_as(font, "smcp", "az", "i"), "i.sc+dotaccent");
  EXPECT_EQ(set_as(font, "", "en", "fi"), "f_i");
  const auto table =
      gsub::read_substitution_table(sfnt::Font::open(font).table_bytes("GSUB")).value();
  const auto& languages = table.scripts[0].languages;
  ASSERT_EQ(languages.size(), 3u); // AZE and CRT added beside TRK
  EXPECT_EQ(languages[0].tag, "AZE ");
  EXPECT_EQ(languages[1].tag, "CRT ");
  EXPECT_EQ(languages[2].tag, "TRK ");
  EXPECT_EQ(gsub::lookups_of(table, languages[2].lang_sys, "locl").size(), 1u);
}

} // namespace
} // namespace turkify

namespace turkify {
namespace {

// Small capitals of the letters the font has, as its designer drew them.
void own_small_caps_table(gsub::SubstitutionTable& table, const sfnt::Font& font) {
  const auto smcp = add_lookup(table, single(font, {{"ccedilla", "ccedilla.sc"}}));
  table.features = {{"smcp", {}, {smcp}}};
  latin_script(table);
}

TEST_F(Features, RebuiltLettersKeepTheSubstitutionsTheOldGlyphsHad) {
  FontBuilder b = with_every_letter();
  b.rect_glyph("ccedilla.sc", 40, -150, 400, 550, 450);
  const auto source = m_dir.write("A.ttf", with_gsub(b, own_small_caps_table));
  const auto result = convert(source, m_dir.path() / "A-TR.ttf", false, true, " TR", designer());
  ASSERT_EQ(result.form, ConversionResult::Form::success) << result.message;
  const auto font = m_dir.path() / "A-TR.ttf";
  EXPECT_EQ(set_as(font, "smcp", "tr", "ç"), "ccedilla.sc");
  EXPECT_EQ(set_as(font, "", "tr", "ç"), "c+cedilla");
}

} // namespace
} // namespace turkify

namespace turkify {
namespace {

// A GPOS of no lookups: the font says it positions marks.
std::vector<std::uint8_t> empty_gpos() {
  return {0, 1, 0, 0, 0, 10, 0, 12, 0, 14, 0, 0, 0, 0, 0, 0};
}

TEST_F(Features, IBeforeAMarkAboveLosesItsDot) {
  FontBuilder b = featured_glyphs();
  b.rect_glyph("dotcomb", -200, 600, -100, 700, 0).map(0x0307, "dotcomb");
  b.rect_glyph("dieresiscomb", -250, 600, -50, 700, 0).map(0x0308, "dieresiscomb");
  b.rect_glyph("cedillacomb", -200, -200, -100, 0, 0).map(0x0327, "cedillacomb");
  b.raw_table("GPOS", empty_gpos());
  const auto font = converted(with_gsub(b, featured_table));
  for (const char* language : {"tr", "en"}) {
    SCOPED_TRACE(language);
    EXPECT_EQ(set_as(font, "", language, "i\u0307"), "dotlessi dotcomb");
    EXPECT_EQ(set_as(font, "", language, "i\u0308"), "dotlessi dieresiscomb");
    // a mark below leaves the dot (the Turkish i is a composite of i)
    EXPECT_EQ(set_as(font, "", language, "i\u0327"), "i cedillacomb");
  }
  // A font with a rule of its own keeps it; the Turkish i follows it.
  b.rect_glyph("i.formarks", 100, 0, 200, 480, 300);
  const auto own = converted(with_gsub(b, [](gsub::SubstitutionTable& table, const sfnt::Font& f) {
    featured_table(table, f);
    const auto dotless = add_lookup(table, single(f, {{"i", "i.formarks"}}));
    gsub::ContextSubst before_mark;
    before_mark.input = {{id(f, "i")}};
    before_mark.lookahead = {{id(f, "dotcomb")}};
    before_mark.records = {{0, static_cast<std::uint16_t>(dotless + 1)}}; // after the insertion
    gsub::insert_lookup(table, 0,
                        gsub::Lookup{gsub::CHAINED_CONTEXT, 0, std::nullopt, false, {before_mark}});
    table.features.push_back({"ccmp", {}, {0}});
    latin_script(table);
  }));
  for (const char* language : {"tr", "en"}) {
    EXPECT_EQ(set_as(own, "", language, "i\u0307"), "i.formarks dotcomb") << language;
  }
  // Without mark positioning the font is left without the rule.
  const auto without = converted(with_gsub(
      featured_glyphs().rect_glyph("dotcomb", -200, 600, -100, 700, 0).map(0x0307, "dotcomb"),
      featured_table));
  EXPECT_EQ(set_as(without, "", "en", "i\u0307"), "i dotcomb");
}

// The tiny font with n and a combining acute whose mark lookup puts i's
// anchor at the dot's height (760, its ink top 700), and the x-height
// letters' anchors at `letters` (n and u flat at 500 as ı; c and o
// overshooting to 510).
using Anchors = std::vector<testing::GlyphAnchor>;
const Anchors FLAT_AND_ROUND{{"n", 250, 560}, {"u", 250, 560}, {"c", 240, 510}, {"o", 250, 520}};

FontBuilder marked_glyphs(const Anchors& letters = FLAT_AND_ROUND) {
  FontBuilder b = featured_glyphs();
  b.rect_glyph("n", 50, 0, 450, 500, 500).map('n', "n");
  b.rect_glyph("acutecomb", -150, 600, -50, 700, 0).map(0x0301, "acutecomb");
  Anchors bases = letters;
  bases.push_back({"i", 150, 760});
  testing::with_mark_lookup(b, {{"acutecomb", -100, 600}}, bases);
  return b;
}

// The mark's offset from where the shaper sets `text`'s second glyph, its
// x and y, from hb-shape's glyph run.
std::pair<int, int> second_glyph_offset(const std::filesystem::path& path,
                                        const std::string& text) {
  const auto run = sfnt::testing::run_program(
      "/usr/bin/hb-shape", {"--no-clusters", "--no-glyph-names", path.string(), text});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  const std::size_t at = run.output.find('@', run.output.find('|'));
  if (at == std::string::npos) {
    ADD_FAILURE() << "no offset in " << run.output;
    return {0, 0};
  }
  int x = 0, y = 0;
  std::istringstream(run.output.substr(at + 1)) >> x;
  std::istringstream(run.output.substr(run.output.find(',', at) + 1)) >> y;
  return {x, y};
}

// ı's mark above sits as high over its ink as on the x-height letters whose
// top is flat as its own (60 over 500), else as on all of them (the
// median), at i's x; the base layout keeps i's anchor.
TEST_F(Features, DotlessITakesMarksAtTheXHeightLettersHeight) {
  const struct {
    Options options;
    Anchors letters;
    std::int16_t dotless_y;
  } cases[] = {
      {designer(), FLAT_AND_ROUND, 560},
      {designer(), {{"c", 240, 510}, {"o", 250, 520}, {"s", 250, 554}}, 510}, // none flat: +10
      {Options{}, FLAT_AND_ROUND, 760},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dotless_y);
    const auto source = m_dir.write("F.ttf", with_gsub(marked_glyphs(c.letters), featured_table));
    const auto result = convert(source, m_dir.path() / "F-TR.ttf", true, true, " TR", c.options);
    const auto made = std::find_if(result.created.begin(), result.created.end(),
                                   [](const CreatedEntry& e) { return e.glyph == "dotlessi"; });
    ASSERT_NE(made, result.created.end());
    // The letter's "how" says so where its anchor is its own.
    EXPECT_EQ(made->how.find(" (işaret yeri ölçüldü)") != std::string::npos,
              c.options.layout == Layout::designer)
        << made->how;
    const sfnt::Font font = sfnt::Font::open(m_dir.path() / "F-TR.ttf");
    const auto dotless = font.glyph_id("dotlessi");
    ASSERT_TRUE(dotless);
    EXPECT_EQ(
        sfnt::mark_to_base_anchors(font.table_bytes("GPOS"), *dotless, *font.glyph_id("acutecomb")),
        (sfnt::MarkAnchors{150, c.dotless_y, -100, 600}));
    EXPECT_EQ(sfnt::mark_to_base_anchors(font.table_bytes("GPOS"), *font.glyph_id("i"),
                                         *font.glyph_id("acutecomb")),
              (sfnt::MarkAnchors{150, 760, -100, 600}));
  }
  // Shaped: the acute on ı (typed, or i before it) stands as high as on n.
  const auto font = converted(with_gsub(marked_glyphs(), featured_table));
  EXPECT_EQ(set_as(font, "", "en", "i\u0301"), "dotlessi acutecomb");
  const auto on_n = second_glyph_offset(font, "n\u0301");
  EXPECT_EQ(on_n.second, -40);
  EXPECT_EQ(second_glyph_offset(font, "\u0131\u0301").second, on_n.second);
  EXPECT_EQ(second_glyph_offset(font, "i\u0301"), second_glyph_offset(font, "\u0131\u0301"));
  if (sfnt::testing::ots_available()) {
    EXPECT_TRUE(sfnt::testing::ots_accepts(font));
  }
}

} // namespace
} // namespace turkify

namespace turkify {
namespace {

// The body of the small capitals: 450 high.
sfnt::testing::Contour small_cap_body() {
  return rect(40, 0, 400, 450);
}

// Small capitals whose own accented letters carry their marks higher over
// them than over the letters: the dieresis 150 over the small capitals'
// top (450), 40 over the small letters' and 60 over the capitals'; the
// acute 60 over them, 20 and 30. No breve or dot among them.
FontBuilder small_caps_with_accents() {
  FontBuilder b = featured_glyphs();
  for (const char* name : {"c.sc", "g.sc", "s.sc", "o.sc", "u.sc", "a.sc", "e.sc", "y.sc"}) {
    b.simple_glyph(name, {small_cap_body()}, 450);
  }
  b.rect_glyph("i.sc", 100, 0, 180, 450, 280);
  const auto dieresis = [](int bottom) {
    return std::vector<sfnt::testing::Contour>{rect(100, bottom, 180, bottom + 80),
                                               rect(260, bottom, 340, bottom + 80)};
  };
  const auto acute = [](int bottom) {
    return std::vector<sfnt::testing::Contour>{rect(200, bottom, 300, bottom + 130)};
  };
  const struct {
    std::uint32_t cp;
    const char* name;
    int top;
    std::vector<sfnt::testing::Contour> mark;
  } letters[] = {
      {'a', "a", 500, {}},
      {'e', "e", 500, {}},
      {'y', "y", 500, {}},
      {'A', "A", 700, {}},
      {'E', "E", 700, {}},
      {'Y', "Y", 700, {}},
      {0xE4, "adieresis", 500, dieresis(540)},
      {0xEB, "edieresis", 500, dieresis(540)},
      {0xE1, "aacute", 500, acute(520)},
      {0xE9, "eacute", 500, acute(520)},
      {0xFD, "yacute", 500, acute(520)},
      {0xC4, "Adieresis", 700, dieresis(760)},
      {0xCB, "Edieresis", 700, dieresis(760)},
      {0xC1, "Aacute", 700, acute(730)},
      {0xC9, "Eacute", 700, acute(730)},
      {0xDD, "Yacute", 700, acute(730)},
  };
  for (const auto& l : letters) {
    std::vector<sfnt::testing::Contour> contours{rect(40, 0, 440, l.top)};
    contours.insert(contours.end(), l.mark.begin(), l.mark.end());
    b.simple_glyph(l.name, contours).map(l.cp, l.name);
  }
  for (const char* name : {"adieresis.sc", "edieresis.sc"}) {
    auto contours = dieresis(600);
    contours.insert(contours.begin(), small_cap_body());
    b.simple_glyph(name, contours, 450);
  }
  for (const char* name : {"aacute.sc", "eacute.sc", "yacute.sc"}) {
    b.simple_glyph(name, {small_cap_body(), rect(200, 510, 300, 640)}, 450);
  }
  return b;
}

void small_caps_with_accents_table(gsub::SubstitutionTable& table, const sfnt::Font& font) {
  std::vector<std::pair<std::string, std::string>> lower, upper;
  for (const char* base : {"c", "g", "i", "o", "s", "u", "a", "e", "y"}) {
    lower.emplace_back(base, std::string(base) + ".sc");
    upper.emplace_back(std::string(1, static_cast<char>(std::toupper(base[0]))),
                       std::string(base) + ".sc");
  }
  for (const char* accented : {"adieresis", "edieresis", "aacute", "eacute", "yacute"}) {
    std::string capital = accented;
    capital[0] = static_cast<char>(std::toupper(capital[0]));
    lower.emplace_back(accented, std::string(accented) + ".sc");
    upper.emplace_back(capital, std::string(accented) + ".sc");
  }
  const auto smcp = add_lookup(table, single(font, lower));
  const auto c2sc = add_lookup(table, single(font, upper));
  const auto ss01 = add_lookup(table, single(font, {{"g", "g.ss01"}}));
  table.features = {{"c2sc", {}, {c2sc}}, {"smcp", {}, {smcp}}, {"ss01", {}, {ss01}}};
  latin_script(table);
}

// The y offset of the mark in the one glyph HarfBuzz sets for `text`.
int mark_height(const std::filesystem::path& path, const std::string& features,
                const std::string& text) {
  const std::string set = set_as(path, features, "tr", text);
  const auto run = sfnt::testing::run_program(
      "/usr/bin/hb-shape", {"--no-positions", "--no-clusters", "--features=" + features,
                            "--language=tr", path.string(), text});
  const std::string name = run.output.substr(1, run.output.find(']') - 1);
  const sfnt::Font font = sfnt::Font::open(path);
  const sfnt::Glyph& glyph = font.glyph(name);
  if (!glyph.is_composite() || glyph.components.size() != 2) {
    ADD_FAILURE() << text << " is set as " << set;
    return 0;
  }
  return glyph.components[1].y;
}

TEST_F(Features, MarksOnFormsSitAsTheFontsOwnAccentedFormsCarryTheirs) {
  Options as_font = designer();
  as_font.placement = Placement::font;
  const auto font =
      converted(with_gsub(small_caps_with_accents(), small_caps_with_accents_table), as_font);
  // The dieresis's bottom 150 over the small capital's top (450), as on
  // ä and ë. The breve and the dot, which no letter shows, as far over it
  // as over the letter's base (ğ's breve 40 over g, Ğ's 60 over G, İ's dot
  // 60 over I) and higher by as much as the form raises the other marks
  // (the median: 40 over the small letters, 30 over the capitals).
  const struct {
    const char* features;
    const char* text;
    int y;
  } cases[] = {
      {"smcp", "ü", 600 - 560}, {"smcp", "ö", 600 - 560}, {"smcp", "ğ", 530 - 520},
      {"c2sc", "Ü", 600 - 560}, {"c2sc", "Ğ", 540 - 520}, {"c2sc", "İ", 540 - 560},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.features) + " " + c.text);
    EXPECT_EQ(mark_height(font, c.features, c.text), c.y);
  }
  // A form no accented letter of the font takes keeps the letter's height.
  EXPECT_EQ(mark_height(font, "ss01", "ğ"), mark_height(font, "", "ğ"));
  // The fixed rules give the form the height of the letter's donor (ö), as
  // they give the letter.
  const auto by_rules =
      converted(with_gsub(small_caps_with_accents(), small_caps_with_accents_table));
  EXPECT_EQ(mark_height(by_rules, "smcp", "ü"), mark_height(by_rules, "", "ü"));
  if (sfnt::testing::ots_available()) {
    EXPECT_TRUE(sfnt::testing::ots_accepts(font));
  }
}

} // namespace
} // namespace turkify

namespace turkify {
namespace {

// The new glyphs of a converted variable font, instanced by fontTools at each
// location, against the same font instanced first and converted then; the
// first of the counterparts' y offsets at each location.
constexpr const char* COMPARE_INSTANCES = R"(
import json, sys
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
mode, source, converted, folder = sys.argv[1:5]
locations = [{"wght": w} for w in (400, 500, 550, 700)]
if mode == "instances":
    paths = []
    for n, location in enumerate(locations):
        path = f"{folder}/source-{n}.ttf"
        instancer.instantiateVariableFont(TTFont(source), location).save(path)
        paths.append(path)
    print(json.dumps(paths))
    sys.exit()
added = [g for g in TTFont(converted).getGlyphOrder() if g not in TTFont(source).getGlyphOrder()]

def shape(font, name):
    glyf = font["glyf"]
    if glyf[name].isComposite():
        return [[c.glyphName, c.x, c.y] for c in glyf[name].components]
    return [["", x, y] for x, y in glyf[name].getCoordinates(glyf)[0]]

def alike(a, b):
    return len(a) == len(b) and all(p[0] == q[0] and abs(p[1] - q[1]) <= 1 and
                                    abs(p[2] - q[2]) <= 1 for p, q in zip(a, b))

mismatches, heights = [], []
for n, location in enumerate(locations):
    path = f"{folder}/converted-{n}.ttf"
    instancer.instantiateVariableFont(TTFont(converted), location).save(path)
    mine, theirs = TTFont(path), TTFont(f"{folder}/expected-{n}.ttf")
    for name in added:
        if name not in theirs.getGlyphOrder() or not alike(shape(mine, name), shape(theirs, name)):
            mismatches.append(f"{location}: {name} {shape(mine, name)}")
    heights.append(shape(mine, "udieresis.sc")[1][2])
print(json.dumps({"added": added, "mismatches": mismatches, "heights": heights}))
)";

TEST_F(Features, FormsVaryWithTheAxesAsTheirBases) {
  if (!sfnt::testing::fonttools_available())
    GTEST_SKIP() << "fontTools (Debian's python3-fonttools) is not installed";
  const std::string source = testing::testdata_font("SmallCaps-VF.ttf").string();
  const std::string folder = m_dir.path().string();
  for (const Placement placement : {Placement::font, Placement::rules}) {
    SCOPED_TRACE(placement == Placement::font ? "font" : "rules");
    Options options = designer();
    options.placement = placement;
    const auto converted = m_dir.path() / "converted.ttf";
    ASSERT_EQ(convert(source, converted, true, false, " TR", options).form,
              ConversionResult::Form::success);
    const auto instances = sfnt::testing::run_fonttools_script(
        COMPARE_INSTANCES, {"instances", source, converted.string(), folder});
    for (std::size_t n = 0; n < instances.size(); ++n) {
      const auto expected = m_dir.path() / ("expected-" + std::to_string(n) + ".ttf");
      ASSERT_EQ(
          convert(instances[n].get<std::string>(), expected, true, false, " TR", options).form,
          ConversionResult::Form::success);
    }
    const auto report = sfnt::testing::run_fonttools_script(
        COMPARE_INSTANCES, {"compare", source, converted.string(), folder});
    EXPECT_TRUE(report["mismatches"].empty()) << report["mismatches"].dump(1);
    // The small capitals of ü ğ ş ç ö and İ (the Turkish i.s too), and ğ and ı in ss01
    // (ı's cut from a dotted alternate) are among them.
    for (const char* name : {"udieresis.sc", "odieresis.sc", "gbreve.sc", "scedilla.sc",
                             "ccedilla.sc", "Idotaccent.sc", "gbreve.ss01", "dotlessi.ss01"}) {
      EXPECT_NE(std::find(report["added"].begin(), report["added"].end(), name),
                report["added"].end())
          << name;
    }
    // The small capitals grow with the weight: their marks rise with them.
    EXPECT_LT(report["heights"].front().get<int>(), report["heights"].back().get<int>());
  }
}

} // namespace
} // namespace turkify
