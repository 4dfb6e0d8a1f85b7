// The new letters' kerning as the designer would have made it, on a tiny
// font whose T overhangs the letters after it: ğ's breve would run under
// T's arm at g's value, and i's value is set by its dot, which ı lacks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "kerning_builder.h"
#include "sfnt/font.h"
#include "sfnt/kerning.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using sfnt::testing::KernClassSpec;
using sfnt::testing::KernPairSpec;
using testing::FontBuilder;
using testing::rect;

// Glyph ids: .notdef 0, T 1, i 2, n 3, g 4, H 5, breve 6.
constexpr std::uint16_t T = 1, I = 2, N = 3, G = 4, H = 5;
constexpr int TI = 0, TN = -150, TG = -200, HG = -20;
const std::vector<KernPairSpec> PAIRS{{T, I, TI}, {T, N, TN}, {T, G, TG}, {H, G, HG}};

// T's arm spans 0..600 at 650..700 over its stem 270..330; i's dot tops out
// at 620, 30 under the arm; n and g stand 450 high; H's stems reach 700.
FontBuilder overhang_font() {
  FontBuilder b;
  b.simple_glyph("T", {rect(0, 650, 600, 700), rect(270, 0, 330, 650)}, 600).map('T', "T");
  b.simple_glyph("i", {rect(50, 0, 110, 450), rect(50, 560, 110, 620)}, 160).map('i', "i");
  b.simple_glyph("n", {rect(50, 0, 110, 450), rect(110, 390, 240, 450), rect(240, 0, 300, 450)},
                 350)
      .map('n', "n");
  b.rect_glyph("g", 40, -200, 300, 450, 340).map('g', "g");
  b.simple_glyph("H", {rect(0, 0, 60, 700), rect(60, 330, 240, 390), rect(240, 0, 300, 700)}, 300)
      .map('H', "H");
  b.rect_glyph("breve", 20, 520, 220, 600, 240).map(0x02D8, "breve");
  return b;
}

struct Kerning {
  const char* what;
  std::function<void(FontBuilder&)> add;
};

const std::vector<Kerning> KERNINGS{
    {"GPOS pairs",
     [](FontBuilder& b) { b.raw_table("GPOS", sfnt::testing::kerning_gpos(PAIRS, {})); }},
    {"GPOS classes",
     [](FontBuilder& b) {
       // T and H in rows 1 and 2; i, n and g in columns 1 to 3.
       const KernClassSpec classes{{{T, 1}, {H, 2}},
                                   {{I, 1}, {N, 2}, {G, 3}},
                                   {{0, 0, 0, 0}, {0, TI, TN, TG}, {0, 0, 0, HG}}};
       b.raw_table("GPOS", sfnt::testing::kerning_gpos({}, classes));
     }},
    {"kern", [](FontBuilder& b) { b.raw_table("kern", sfnt::testing::kerning_kern(PAIRS)); }},
};

ConvertedFont converted_with_result(const Kerning& kerning, Layout layout) {
  FontBuilder b = overhang_font();
  kerning.add(b);
  Options options;
  options.layout = layout;
  ConvertedFont out = convert(b.open(), "out.ttf", true, false, " TR", options);
  EXPECT_EQ(out.result.form, ConversionResult::Form::success);
  return out;
}

sfnt::Font converted(const Kerning& kerning, Layout layout) {
  return sfnt::Font::from_bytes(converted_with_result(kerning, layout).bytes);
}

std::string how_of(const ConversionResult& result, const std::string& letter) {
  for (const CreatedEntry& entry : result.created)
    if (entry.char_ == letter)
      return entry.how;
  return {};
}

TEST(DesignerKerning, TheHowTellsWhichLettersKerningWasMeasured) {
  const ConversionResult designer = converted_with_result(KERNINGS[0], Layout::designer).result;
  EXPECT_NE(how_of(designer, "ı").find(" (aralık ölçüldü)"), std::string::npos);
  EXPECT_NE(how_of(designer, "ğ").find(" (aralık ölçüldü)"), std::string::npos);
  const ConversionResult base = converted_with_result(KERNINGS[0], Layout::base).result;
  EXPECT_EQ(how_of(base, "ı").find("aralık"), std::string::npos);
}

std::string layout_of(const Analysis& analysis, const std::string& letter) {
  for (const auto* list : {&analysis.chars, &analysis.circumflex_chars})
    for (const CharStatus& c : *list)
      if (c.char_ == letter)
        return c.layout;
  return "-";
}

// The analysis foretells the measure for the letters whose base kerns, in
// every kind of table (î on the new ı kerns as i); the letters whose base
// takes part in no pair and the base layout say nothing.
TEST(DesignerKerning, TheAnalysisTellsWhichLettersKerningWillBeMeasured) {
  for (const Kerning& kerning : KERNINGS) {
    SCOPED_TRACE(kerning.what);
    FontBuilder b = overhang_font();
    kerning.add(b);
    b.rect_glyph("s", 50, -14, 450, 514, 500).map('s', "s");
    b.rect_glyph("cedilla", 100, -200, 200, 0, 300).map(0x00B8, "cedilla");
    b.rect_glyph("circumflex", 20, 520, 220, 600, 240).map(0x02C6, "circumflex");
    const sfnt::Font font = b.open();
    Options options;
    options.layout = Layout::designer;
    options.circumflex = true;
    const Analysis designer = analyze(font, "f.ttf", options);
    EXPECT_EQ(layout_of(designer, "ı"), " (aralık ölçülecek)");
    EXPECT_EQ(layout_of(designer, "ğ"), " (aralık ölçülecek)");
    EXPECT_EQ(layout_of(designer, "ş"), ""); // s kerns with nothing
    EXPECT_EQ(layout_of(designer, "î"), " (aralık ölçülecek)");
    options.layout = Layout::base;
    const Analysis base = analyze(font, "f.ttf", options);
    EXPECT_EQ(layout_of(base, "ı"), "");
    EXPECT_EQ(layout_of(base, "ğ"), "");
  }
}

std::uint16_t id(const sfnt::Font& font, const char* name) {
  return font.glyph_id(name).value();
}

TEST(DesignerKerning, BaseLayoutCopiesTheBasesValues) {
  for (const Kerning& kerning : KERNINGS) {
    SCOPED_TRACE(kerning.what);
    const sfnt::Font font = converted(kerning, Layout::base);
    const sfnt::PairKerning values(font);
    EXPECT_EQ(values.value(T, id(font, "dotlessi")), TI);
    EXPECT_EQ(values.value(T, id(font, "gbreve")), TG);
  }
}

// Where the converted ğ's breve lies once ğ follows T at `value`.
struct Box {
  double x0, y0, x1, y1;
};
Box breve_after_t(const sfnt::Font& font, int value) {
  const sfnt::Glyph& gbreve = font.glyph("gbreve");
  EXPECT_EQ(gbreve.components.size(), 2U);
  const sfnt::Component& mark = gbreve.components.at(1);
  const double x = 600 + value + mark.x;
  return {x + 20, 520.0 + mark.y, x + 220, 600.0 + mark.y};
}

TEST(DesignerKerning, MarksStayClearOfTheOverhangAndDotlessIKernsAsN) {
  for (const Kerning& kerning : KERNINGS) {
    SCOPED_TRACE(kerning.what);
    const sfnt::Font font = converted(kerning, Layout::designer);
    const sfnt::PairKerning values(font);
    const std::uint16_t dotless = id(font, "dotlessi");
    const std::uint16_t gbreve = id(font, "gbreve");

    // i's dot set T i; ı takes the value that gives it n's approach.
    EXPECT_EQ(values.value(T, dotless), TN);

    // The breve keeps about g's own distance from T (110, its stem to g's
    // side, less a tolerance of 1.5 % of the em), never closer than at g's
    // value and no looser than it needs.
    const int value = values.value(T, gbreve).value();
    const auto distance = [](const Box& b) {
      return std::hypot(std::max(0.0, b.x0 - 600), std::max(0.0, 650 - b.y1));
    };
    EXPECT_GT(value, TG);
    EXPECT_GE(distance(breve_after_t(font, value)), 110 - 15 - 10); // a band of 10
    EXPECT_LT(distance(breve_after_t(font, value - 20)), 110 - 15);

    // Where the mark meets nothing the base's value stays.
    EXPECT_EQ(values.value(H, gbreve), HG);
    // The font's own pairs keep their values.
    EXPECT_EQ(values.value(T, I), TI);
    EXPECT_EQ(values.value(T, N), TN);
    EXPECT_EQ(values.value(T, G), TG);
    EXPECT_EQ(values.value(H, G), HG);
  }
}

// A class's value for a new letter is set by the class's letters of everyday
// text: a letter in T's class whose lower arm reaches past its advance, to
// meet ğ's breve, loosens the class's pair with ğ only when it is an everyday
// letter (here Đ) rather than a phonetic one (here ɰ).
TEST(DesignerKerning, RareLettersInAClassDoNotLoosenItsPairs) {
  const auto t_gbreve = [](std::optional<std::uint32_t> low_arm) {
    FontBuilder b = overhang_font();
    std::vector<std::pair<std::uint16_t, std::uint16_t>> rows{{T, 1}, {H, 2}};
    if (low_arm) {
      b.simple_glyph("lowarm", {rect(0, 480, 720, 520), rect(270, 0, 330, 480)}, 600)
          .map(*low_arm, "lowarm");
      rows.push_back({7, 1}); // the glyph after breve (6)
    }
    const KernClassSpec classes{
        rows, {{I, 1}, {N, 2}, {G, 3}}, {{0, 0, 0, 0}, {0, TI, TN, TG}, {0, 0, 0, HG}}};
    b.raw_table("GPOS", sfnt::testing::kerning_gpos({}, classes));
    Options options;
    options.layout = Layout::designer;
    const sfnt::Font font =
        sfnt::Font::from_bytes(convert(b.open(), "out.ttf", true, false, " TR", options).bytes);
    return sfnt::PairKerning(font).value(T, id(font, "gbreve")).value_or(0);
  };
  const int alone = t_gbreve(std::nullopt);
  EXPECT_GT(alone, TG); // the breve would meet T's arm at g's value
  EXPECT_EQ(t_gbreve(0x0270), alone);
  EXPECT_GT(t_gbreve(0x0110), alone);
}

} // namespace
} // namespace turkify
