// New glyphs given their model's kerning and anchors, checked end to end:
// HarfBuzz must position each text with new letters exactly as the same text
// with their models, OTS must accept the font and fontTools must read every
// table of it. The fixtures are made by data/layout/make_fixtures.py.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "external_tools.h"
#include "layout_shaping.h"
#include "sfnt/font.h"
#include "sfnt/layout.h"

namespace sfnt::testing {
namespace {

const std::filesystem::path FIXTURES =
    std::filesystem::path(__FILE__).parent_path() / "data" / "layout";

// New glyph and model, as the fixtures name them.
constexpr std::array<std::pair<const char*, const char*>, 7> NEW_LETTERS{{
    {"Ccedilla", "C"},
    {"Gbreve", "G"},
    {"Odieresis", "O"},
    {"Scedilla", "S"},
    {"Udieresis", "U"},
    {"ccedilla", "c"},
    {"dotlessi", "i"},
}};

using TextPair = std::pair<std::string, std::string>; // with new letters, with their models

// Specific pairs both ways, two new letters side by side, class pairs.
const std::vector<TextPair> PAIR_TEXTS{
    {"ÇA", "CA"}, {"AÇ", "AC"}, {"ÇŞ", "CS"}, {"ŞT", "ST"}, {"ÖV", "OV"}, {"Ğ.", "G."},
    {"Üç", "Uc"}, {"ıT", "iT"}, {"Tı", "Ti"}, {"TÇ", "TC"}, {"VÖ", "VO"}, {"Tç", "Tc"},
};
const std::vector<TextPair> MARK_TEXTS{
    {"Ç\u0301", "C\u0301"}, {"Ğ\u0301", "G\u0301"}, {"Ö\u0301", "O\u0301"}, {"Ş\u0301", "S\u0301"},
    {"Ü\u0301", "U\u0301"}, {"ç\u0301", "c\u0301"}, {"ı\u0301", "i\u0301"},
};
const std::vector<TextPair> KERN_TEXTS{
    {"ÇA", "CA"}, {"AÇ", "AC"}, {"ÇŞ", "CS"}, {"ŞT", "ST"}, {"ÖV", "OV"},
    {"Ğ.", "G."}, {"Üç", "Uc"}, {"ıT", "iT"}, {"Tı", "Ti"},
};

std::vector<TextPair> joined(std::vector<TextPair> a, const std::vector<TextPair>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<GlyphClone> clones_in(const Font& font) {
  std::vector<GlyphClone> clones;
  for (const auto& [name, model] : NEW_LETTERS)
    clones.push_back({*font.glyph_id(name), *font.glyph_id(model)});
  return clones;
}

// fontTools decompiles every table, compiles the layout tables again, and
// reports the GPOS lookup types as stored.
constexpr const char* DECOMPILE_SCRIPT = R"PY(
import json, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1], lazy=False)
for tag in font.keys():
    table = font[tag]
    if hasattr(table, "ensureDecompiled"):
        table.ensureDecompiled(recurse=True)
for tag in ("kern", "GPOS", "GDEF"):
    if tag in font:
        font[tag].compile(font)
types = []
if "GPOS" in font:
    types = [l.LookupType for l in font["GPOS"].table.LookupList.Lookup]
print(json.dumps({"lookup_types": types}))
)PY";

struct ShapingCase {
  const char* name;
  const char* file;
  std::vector<std::string> replaced; // tables expected to change
  std::vector<TextPair> texts;
  bool pad_gpos = false;         // push appended subtables past 16-bit reach
  std::vector<int> lookup_types; // as stored afterwards; empty: not checked

  friend void PrintTo(const ShapingCase& c, std::ostream* os) { *os << c.name; }
};

class LayoutShaping : public ::testing::TestWithParam<ShapingCase> {};

TEST_P(LayoutShaping, NewLettersArePositionedExactlyAsTheirModels) {
  if (!hb_shape_available() || !ots_available() || !fonttools_available())
    GTEST_SKIP() << "hb-shape, ots-sanitize or fontTools missing";
  const ShapingCase& c = GetParam();
  TempDir dir;
  Font font = Font::open(FIXTURES / c.file);
  if (c.pad_gpos) {
    std::vector<std::uint8_t> gpos(font.table_bytes("GPOS").begin(),
                                   font.table_bytes("GPOS").end());
    gpos.resize(gpos.size() + 70000, 0);
    font.set_table_bytes("GPOS", std::move(gpos));
  }
  const auto before = dir.path() / "before.ttf";
  font.save(before);

  EXPECT_EQ(clone_glyph_layout(font, clones_in(font)), c.replaced);
  const auto after = dir.path() / "after.ttf";
  font.save(after);

  for (const auto& [with_new, with_models] : c.texts) {
    SCOPED_TRACE(with_new);
    const auto model_before = shape(before, with_models);
    const auto new_before = shape(before, with_new);
    const auto model_after = shape(after, with_models);
    const auto new_after = shape(after, with_new);
    // The fixture must tell the two apart before, or the check says nothing.
    EXPECT_FALSE(same_positions(new_before, model_before)) << positions_of(new_before);
    EXPECT_TRUE(same_positions(new_after, model_after))
        << positions_of(new_after) << " vs " << positions_of(model_after);
    EXPECT_TRUE(same_positions(model_after, model_before)) << positions_of(model_after);
    EXPECT_NE(glyphs_of(new_after), glyphs_of(model_after));
  }

  // OTS must say nothing of a layout table that it read quietly before (it
  // discards an Apple kern table in both).
  std::string ots_before;
  std::string ots_after;
  EXPECT_TRUE(ots_accepts(before, &ots_before)) << ots_before;
  EXPECT_TRUE(ots_accepts(after, &ots_after)) << ots_after;
  for (const char* tag : {"kern:", "GPOS:", "GDEF:"}) {
    if (ots_before.find(tag) == std::string::npos) {
      EXPECT_EQ(ots_after.find(tag), std::string::npos) << ots_after;
    }
  }
  const auto facts = run_fonttools_script(DECOMPILE_SCRIPT, {after.string()});
  if (!c.lookup_types.empty()) {
    EXPECT_EQ(facts.at("lookup_types").get<std::vector<int>>(), c.lookup_types);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LayoutShaping,
    ::testing::Values(ShapingCase{"PairsAndMarks",
                                  "gpos_pairs_marks.ttf",
                                  {"GPOS", "GDEF"},
                                  joined(PAIR_TEXTS, MARK_TEXTS),
                                  false,
                                  {2, 2, 4}},
                      ShapingCase{"BehindExtensions",
                                  "gpos_extension.ttf",
                                  {"GPOS", "GDEF"},
                                  joined(PAIR_TEXTS, MARK_TEXTS),
                                  false,
                                  {9, 9, 9}},
                      ShapingCase{"BeyondOffsetReach",
                                  "gpos_pairs_marks.ttf",
                                  {"GPOS", "GDEF"},
                                  joined(PAIR_TEXTS, MARK_TEXTS),
                                  true,
                                  {9, 9, 9}},
                      ShapingCase{
                          "MicrosoftKern", "kern_microsoft.ttf", {"kern"}, KERN_TEXTS, false, {}},
                      ShapingCase{"AppleKern", "kern_apple.ttf", {"kern"}, KERN_TEXTS, false, {}}),
    [](const ::testing::TestParamInfo<ShapingCase>& param) {
      return std::string(param.param.name);
    });

// Tables that name none of the models are kept byte for byte, and so is the
// whole font.
TEST(LayoutTables, TablesThatNameNoModelStayByteForByte) {
  for (const char* file : {"gpos_pairs_marks.ttf", "gpos_extension.ttf", "kern_microsoft.ttf",
                           "kern_apple.ttf", "gdef_classes.ttf"}) {
    SCOPED_TRACE(file);
    Font font = Font::open(FIXTURES / file);
    const auto original = font.to_bytes();
    // Udieresis is in no table; a glyph cloned from itself is no clone.
    const std::vector<GlyphClone> clones{{*font.glyph_id("Ccedilla"), *font.glyph_id("Udieresis")},
                                         {*font.glyph_id("C"), *font.glyph_id("C")}};
    EXPECT_TRUE(clone_glyph_layout(font, clones).empty());
    EXPECT_TRUE(clone_glyph_layout(font, {}).empty());
    EXPECT_EQ(font.to_bytes(), original);
  }
}

// A mark's own entries (mark coverage, mark array) are not copied to a glyph
// cloned from it: only bases, pairs and classes are.
TEST(LayoutTables, MarkCoverageIsNotCloned) {
  const Font font = Font::open(FIXTURES / "gpos_pairs_marks.ttf");
  const std::vector<GlyphClone> clones{{*font.glyph_id("Ccedilla"), *font.glyph_id("acutecomb")}};
  EXPECT_EQ(clone_in_gpos(font.table_bytes("GPOS"), clones), std::nullopt);
  EXPECT_NE(clone_in_gdef(font.table_bytes("GDEF"), clones), std::nullopt);
}

// GDEF: each clone takes its model's glyph class and mark attachment class;
// the mark glyph sets are kept.
TEST(LayoutTables, GdefClonesTakeTheModelsClasses) {
  if (!fonttools_available())
    GTEST_SKIP() << "fontTools missing";
  TempDir dir;
  Font font = Font::open(FIXTURES / "gdef_classes.ttf");
  EXPECT_EQ(clone_glyph_layout(font, clones_in(font)), std::vector<std::string>{"GDEF"});
  const auto path = dir.path() / "gdef.ttf";
  font.save(path);
  const auto facts = run_fonttools_script(R"PY(
import json, sys
from fontTools.ttLib import TTFont
gdef = TTFont(sys.argv[1])["GDEF"].table
print(json.dumps({"glyph": gdef.GlyphClassDef.classDefs,
                  "attach": gdef.MarkAttachClassDef.classDefs,
                  "sets": [c.glyphs for c in gdef.MarkGlyphSetsDef.Coverage]}))
)PY",
                                          {path.string()});
  const std::map<std::string, int> glyph_classes = facts.at("glyph");
  const std::map<std::string, int> expected_glyph{
      {"A", 1},      {"C", 1},         {"G", 1},         {"O", 1},
      {"S", 1},      {"i", 1},         {"acutecomb", 3}, {"Ccedilla", 1},
      {"Gbreve", 1}, {"Odieresis", 1}, {"Scedilla", 1},  {"dotlessi", 1}};
  EXPECT_EQ(glyph_classes, expected_glyph);
  const std::map<std::string, int> attach_classes = facts.at("attach");
  const std::map<std::string, int> expected_attach{{"acutecomb", 1}, {"C", 2}, {"Ccedilla", 2}};
  EXPECT_EQ(attach_classes, expected_attach);
  EXPECT_EQ(facts.at("sets"), nlohmann::ordered_json::parse(R"([["acutecomb"]])"));
  std::string ots_output;
  EXPECT_TRUE(ots_accepts(path, &ots_output)) << ots_output;
  EXPECT_EQ(ots_output.find("GDEF:"), std::string::npos) << ots_output;
}

} // namespace
} // namespace sfnt::testing
