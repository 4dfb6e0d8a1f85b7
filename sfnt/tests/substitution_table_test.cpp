// GSUB as typed records: read and written back, real tables keep what they
// do (HarfBuzz shapes the same glyphs), oversized lookups are promoted to
// Extension lookups, and the edits keep every index right.

#include <gtest/gtest.h>

#include <filesystem>

#include "external_tools.h"
#include "font_builder.h"
#include "layout_shaping.h"
#include "sfnt/font.h"
#include "sfnt/substitution_table.h"

namespace sfnt::gsub {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path TESTDATA_FONTS = fs::path(KETRILO_TESTDATA_DIR) / "fonts";

// A failed write is recorded without stopping the test, and the empty vector stands in for the
// table, so the caller goes on without reading an empty optional.
std::vector<std::uint8_t> written(const SubstitutionTable& table) {
  auto bytes = write_substitution_table(table);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// Leaves positions out, so two runs compare equal when the glyph output is the same, whatever the
// advances. An empty feature string asks for nothing beyond the shaper's defaults.
std::string shaped(const fs::path& font, const std::string& features, const std::string& text) {
  const testing::CommandResult result = testing::run_program(
      "/usr/bin/hb-shape", {"--no-positions", "--features=" + features, font.string(), text});
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  return result.output;
}

TEST(SubstitutionTable, RealTablesReadBackEqualAndShapeTheSame) {
  const char* fonts[] = {
      "DejaVuSans-latin-marks.ttf", "FreeSerif-ascii-marks.ttf", "JetBrainsMono-Regular-latin1.ttf",
      "Karla-VF-latin1.ttf",        "Century-Catalogue.ttf",     "Prociono.otf"};
  // Many of these features are off unless asked for, so without the list their lookups would not
  // take part in the comparison.
  const std::string features = "smcp,c2sc,ss01,ss02,salt,zero,onum,case,frac,dlig,calt";
  const std::string text = "fi ffi office 1/2 0123 Café naïve «Ab» x-y ÀÉ ĳ";
  TempDir dir;
  for (const char* file : fonts) {
    SCOPED_TRACE(file);
    Font font = Font::open(TESTDATA_FONTS / file);
    ASSERT_TRUE(font.has_table("GSUB"));
    const auto table = read_substitution_table(font.table_bytes("GSUB"));
    // A failed ASSERT leaves the whole test, so the fonts after this one are not tried.
    ASSERT_TRUE(table.has_value());
    const std::vector<std::uint8_t> bytes = written(*table);
    // Compares records rather than bytes, which leaves the writer free to place its subtables
    // differently from the font's own table.
    EXPECT_EQ(read_substitution_table(bytes), table);
    // Without hb-shape the round trip above is still checked for each font; the shaping and the
    // OTS check are skipped.
    if (!testing::hb_shape_available())
      continue;
    // Must be saved before the table is replaced, as both files come from the same Font object.
    const fs::path before = dir.write(std::string("before-") + file, font.to_bytes());
    font.set_table_bytes("GSUB", bytes);
    const fs::path after = dir.write(std::string("after-") + file, font.to_bytes());
    EXPECT_EQ(shaped(after, features, text), shaped(before, features, text));
    EXPECT_EQ(shaped(after, "", text), shaped(before, "", text));
    if (testing::ots_available())
      EXPECT_TRUE(testing::ots_accepts(after));
  }
}

// Three lookups of a subtable of 60 kB each: the last lies beyond the reach
// of its lookup's 16-bit offsets.
SubstitutionTable large_lookups() {
  SubstitutionTable table;
  table.scripts.push_back({"DFLT", LangSys{NO_REQUIRED_FEATURE, {0}}, {}});
  table.features.push_back({"salt", {}, {0, 1, 2}});
  for (int l = 0; l < 3; ++l) {
    SingleSubst single;
    // The distance from glyph to substitute keeps changing (for l = 0, 1 gives 7 and 2 gives 14),
    // so no single delta can hold the mapping and each substitute has to be listed: 29,999 entries
    // of 2 bytes, about 60 kB. Adding l makes the three subtables differ.
    for (GlyphId g = 1; g < 30000; g += 1)
      single.mapping.emplace(g, static_cast<GlyphId>((g * 7 + l) % 30000));
    table.lookups.push_back(Lookup{SINGLE, 0, std::nullopt, false, {single}});
  }
  return table;
}

TEST(SubstitutionTable, LookupsOutOfReachArePromotedToExtension) {
  const SubstitutionTable table = large_lookups();
  const std::vector<std::uint8_t> bytes = written(table);
  auto read = read_substitution_table(bytes);
  ASSERT_TRUE(read.has_value());
  // With subtables laid one after another, the third starts some 120,000 bytes in, past the 65,535
  // a 16-bit offset can hold. Lookup 1 lies close to the limit and is not checked.
  EXPECT_FALSE(read->lookups[0].extension);
  EXPECT_TRUE(read->lookups[2].extension);
  // Promotion is the one difference allowed from the input; with the flag cleared, everything else
  // must compare equal.
  for (Lookup& lookup : read->lookups)
    lookup.extension = false;
  EXPECT_EQ(*read, table);
}

TEST(SubstitutionTable, DamagedOrVariedTablesAreNotRead) {
  SubstitutionTable table;
  table.scripts.push_back({"latn", LangSys{NO_REQUIRED_FEATURE, {0}}, {}});
  table.features.push_back({"liga", {}, {0}});
  // Glyph 1 followed by glyph 2 becomes glyph 5; the component list leaves out the first glyph,
  // which is the key.
  table.lookups.push_back(
      Lookup{LIGATURE, 0, std::nullopt, false, {LigatureSubst{{{1, {Ligature{5, {2}}}}}}}});
  std::vector<std::uint8_t> bytes = written(table);
  // Shows that the whole table is readable, so the refusals below come from the cuts.
  ASSERT_TRUE(read_substitution_table(bytes).has_value());
  // Ends the table inside its 10-byte header, halfway, and just two bytes short.
  for (std::size_t cut : {std::size_t{4}, bytes.size() / 2, bytes.size() - 2}) {
    const std::vector<std::uint8_t> short_table(bytes.begin(), bytes.begin() + cut);
    EXPECT_FALSE(read_substitution_table(short_table).has_value()) << cut;
  }
  // Version 1.1 adds a 32-bit offset at bytes 10 to 13 of the header. The version alone does not
  // prevent reading; setting the offset's lowest byte, which makes it non-zero, does.
  table.minor_version = 1;
  bytes = written(table);
  ASSERT_TRUE(read_substitution_table(bytes).has_value());
  bytes[13] = 1; // a FeatureVariations offset
  EXPECT_FALSE(read_substitution_table(bytes).has_value());
}

TEST(SubstitutionTableEdits, InsertedLookupRenumbersFeaturesAndRules) {
  SubstitutionTable table;
  table.features.push_back({"calt", {}, {0, 1}});
  ContextSubst context;
  context.input = {{3}};
  // Each record holds a position in the input and the index of the lookup to apply there; the
  // second number is the one that must follow the insertion.
  context.records = {{0, 0}, {0, 1}};
  table.lookups.push_back(Lookup{SINGLE, 0, std::nullopt, false, {SingleSubst{{{3, 4}}}}});
  table.lookups.push_back(Lookup{CHAINED_CONTEXT, 0, std::nullopt, false, {context}});
  insert_lookup(table, 1, Lookup{});
  EXPECT_EQ(table.features[0].lookups, (std::vector<std::uint16_t>{0, 2}));
  // The context lookup itself has moved from index 1 to 2, and its second record, which named
  // index 1, must now name 2.
  const auto& records = std::get<ContextSubst>(table.lookups[2].subtables[0]).records;
  EXPECT_EQ(records, (std::vector<LookupRecord>{{0, 0}, {0, 2}}));
}

TEST(SubstitutionTableEdits, AddedFeatureKeepsTagOrderAndRenumbersLanguages) {
  SubstitutionTable table;
  table.features = {{"kern", {}, {}}, {"locl", {}, {}}, {"smcp", {}, {}}};
  table.scripts.push_back({"latn", LangSys{2, {0, 1, 2}}, {{"ROM ", LangSys{1, {1, 2}}}}});
  // The new feature goes after the existing one of the same tag, at index 2, which pushes smcp
  // from 2 to 3. Required feature indices move in the same way as listed ones: the default's 2
  // becomes 3, while ROM's 1 stays. No language lists the new feature yet.
  EXPECT_EQ(add_feature(table, Feature{"locl", {}, {7}}), 2);
  EXPECT_EQ(table.features[2].lookups, std::vector<std::uint16_t>{7});
  EXPECT_EQ(table.scripts[0].default_lang_sys, (LangSys{3, {0, 1, 3}}));
  EXPECT_EQ(table.scripts[0].languages[0].lang_sys, (LangSys{1, {1, 3}}));
  // Languages are kept in tag order: AZE goes before the existing ROM, TRK after it.
  add_language(table.scripts[0], "AZE ", LangSys{});
  add_language(table.scripts[0], "TRK ", LangSys{});
  EXPECT_EQ(table.scripts[0].languages[0].tag, "AZE ");
  EXPECT_EQ(table.scripts[0].languages[2].tag, "TRK ");
}

TEST(SubstitutionTableEdits, ClonesAreNamedAsTheirModelsInEveryContextForm) {
  constexpr GlyphId MODEL = 10, CLONE = 50, OTHER = 11;
  ContextSubst by_glyph;
  by_glyph.format = 1;
  by_glyph.coverage = {MODEL, OTHER};
  // Rule sets run parallel to the coverage: the first is for MODEL, the second for OTHER. A rule's
  // input leaves out the first glyph, which the coverage supplies.
  by_glyph.rules = {{ContextRule{{}, {OTHER}, {}, {{0, 0}}}},
                    {ContextRule{{MODEL}, {MODEL}, {}, {{1, 0}}}}};
  ContextSubst by_class;
  by_class.format = 2;
  by_class.coverage = {MODEL};
  by_class.input_classes = {{MODEL, 1}, {OTHER, 2}};
  by_class.lookahead_classes = {{MODEL, 3}};
  ContextSubst by_coverage;
  // Glyph 60 is there to show the order: the clone, 50, must go between 10 and 60, not at the end.
  by_coverage.input = {{OTHER}, {MODEL, 60}};
  ReverseChainSubst reverse{{MODEL}, {{MODEL}}, {}, {OTHER}};
  SubstitutionTable table;
  table.lookups.push_back(
      Lookup{CHAINED_CONTEXT, 0, std::nullopt, false, {by_glyph, by_class, by_coverage}});
  table.lookups.push_back(Lookup{REVERSE_CHAINED, 0, std::nullopt, false, {reverse}});
  // Ligatures are no context: a clone is not made a component.
  table.lookups.push_back(
      Lookup{LIGATURE, 0, std::nullopt, false, {LigatureSubst{{{MODEL, {Ligature{5, {2}}}}}}}});
  // A copy, not a reference, so that it still holds the state before the edit.
  const Lookup ligatures = table.lookups[2];

  EXPECT_TRUE(add_clone_to_contexts(table, CLONE, MODEL));
  const auto& glyphs = std::get<ContextSubst>(table.lookups[0].subtables[0]);
  EXPECT_EQ(glyphs.coverage, (GlyphList{MODEL, OTHER, CLONE}));
  ASSERT_EQ(glyphs.rules.size(), 3u);
  // The rule names the model in both backtrack and input; both are replaced together, giving one
  // added rule, not one for each combination.
  EXPECT_EQ(glyphs.rules[1].size(), 2u); // the rule with the clone for the model
  EXPECT_EQ(glyphs.rules[1][1].backtrack, std::vector<std::uint16_t>{CLONE});
  EXPECT_EQ(glyphs.rules[1][1].input, std::vector<std::uint16_t>{CLONE});
  EXPECT_EQ(glyphs.rules[2], glyphs.rules[0]); // the clone's own, as the model's
  const auto& classes = std::get<ContextSubst>(table.lookups[0].subtables[1]);
  EXPECT_EQ(classes.coverage, (GlyphList{MODEL, CLONE}));
  EXPECT_EQ(classes.input_classes.at(CLONE), 1);
  EXPECT_EQ(classes.lookahead_classes.at(CLONE), 3);
  const auto& coverages = std::get<ContextSubst>(table.lookups[0].subtables[2]);
  EXPECT_EQ(coverages.input[1], (GlyphList{MODEL, CLONE, 60}));
  EXPECT_EQ(coverages.input[0], GlyphList{OTHER});
  const auto& reversed = std::get<ReverseChainSubst>(table.lookups[1].subtables[0]);
  EXPECT_EQ(reversed.coverage, (GlyphList{MODEL, CLONE}));
  // Substitutes run parallel to the coverage, so the clone's new place there needs its own entry,
  // a repeat of the model's.
  EXPECT_EQ(reversed.substitutes, (std::vector<GlyphId>{OTHER, OTHER}));
  EXPECT_EQ(table.lookups[2], ligatures);
  // A second call finds the clone already in place and reports no change, so repeating the edit
  // adds no duplicate rules.
  EXPECT_FALSE(add_clone_to_contexts(table, CLONE, MODEL));
  EXPECT_TRUE(write_substitution_table(table).has_value());
}

} // namespace
} // namespace sfnt::gsub
