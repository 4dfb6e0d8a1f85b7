// Clones' kerning values chosen by the caller: pairs and class matrices of
// GPOS and kern pairs take the chosen values, a clone gets a class of its own
// only when its values differ, and every other pair keeps its value.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "external_tools.h"
#include "font_builder.h"
#include "kerning_builder.h"
#include "layout_shaping.h"
#include "sfnt/font.h"
#include "sfnt/kerning.h"
#include "sfnt/layout.h"

namespace sfnt::testing {
namespace {

// Glyph ids of the fixture: .notdef 0, then A B C D, and the clones A2 (of
// A) and B2 (of B).
constexpr std::uint16_t A = 1, B = 2, C = 3, D = 4, A2 = 5, B2 = 6;
const std::vector<GlyphClone> CLONES{{A2, A}, {B2, B}};

// A B pair of its own (-50); classes: A in row 1, C in row 0; B and D in
// column 1, C in column 2.
const std::vector<KernPairSpec> PAIRS{{A, B, -50}, {C, A, -30}};
const KernClassSpec CLASSES{
    {{A, 1}, {C, 0}}, {{B, 1}, {D, 1}, {C, 2}}, {{0, -5, 7}, {0, -20, -40}}};

Font fixture(std::vector<std::uint8_t> gpos, std::optional<std::vector<std::uint8_t>> kern = {}) {
  FontBuilder b;
  const char* names[] = {"A", "B", "C", "D", "A2", "B2"};
  for (std::uint32_t i = 0; i < 6; ++i)
    b.rect_glyph(names[i], 50, 0, 450, 700).map('A' + i, names[i]);
  if (!gpos.empty())
    b.raw_table("GPOS", std::move(gpos));
  if (kern)
    b.raw_table("kern", std::move(*kern));
  return b.open();
}

// Every pair of the fixture's six glyphs.
std::vector<std::pair<std::uint16_t, std::uint16_t>> all_pairs() {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  for (std::uint16_t l = A; l <= B2; ++l)
    for (std::uint16_t r = A; r <= B2; ++r)
      pairs.emplace_back(l, r);
  return pairs;
}

bool involves_clone(std::uint16_t left, std::uint16_t right) {
  return left >= A2 || right >= A2;
}

TEST(PairKerning, TheFirstSubtableThatTakesAPairGivesItsValue) {
  const Font font = fixture(kerning_gpos(PAIRS, CLASSES));
  const PairKerning kerning(font);
  EXPECT_EQ(kerning.value(A, B), -50); // the pair, not A's class with B's
  EXPECT_EQ(kerning.value(A, D), -20);
  EXPECT_EQ(kerning.value(A, C), -40);
  EXPECT_EQ(kerning.value(C, B), -5);  // class 0 of the covered glyphs
  EXPECT_EQ(kerning.value(C, A), -30); // the pair; C's class row is not reached
  EXPECT_EQ(kerning.value(B, A), std::nullopt);

  const Font kern_only = fixture({}, kerning_kern(PAIRS));
  EXPECT_EQ(PairKerning(kern_only).value(C, A), -30);
  EXPECT_EQ(PairKerning(kern_only).value(A, C), std::nullopt);
}

TEST(KerningChoice, ValuesKeptByTheChooserGiveTheCopiedTablesBytes) {
  const KerningChooser keep = [](const KerningSlot& slot) { return slot.value; };
  const auto gpos = kerning_gpos(PAIRS, CLASSES);
  EXPECT_EQ(clone_in_gpos(gpos, CLONES, keep), clone_in_gpos(gpos, CLONES));
  const auto kern = kerning_kern(PAIRS);
  EXPECT_EQ(clone_in_kern(kern, CLONES, keep), clone_in_kern(kern, CLONES));
}

// The chooser: A2 before C kerns 25 looser, A before B2 10 tighter.
std::int16_t chosen(const KerningSlot& slot) {
  const auto has = [](std::span<const std::uint16_t> side, std::uint16_t glyph) {
    return std::find(side.begin(), side.end(), glyph) != side.end();
  };
  if (has(slot.lefts, A2) && has(slot.rights, C))
    return static_cast<std::int16_t>(slot.value + 25);
  if (has(slot.lefts, A) && has(slot.rights, B2))
    return static_cast<std::int16_t>(slot.value - 10);
  return slot.value;
}

// What the chooser should have given each pair of a clone, from the value
// of the models' pair.
std::optional<int> expected(const PairKerning& before, std::uint16_t left, std::uint16_t right) {
  const auto model = [](std::uint16_t g) -> std::uint16_t { return g == A2 ? A : g == B2 ? B : g; };
  auto value = before.value(model(left), model(right));
  if (!value)
    return value;
  if (left == A2 && right == C)
    return *value + 25;
  if (left == A && right == B2)
    return *value - 10;
  return value;
}

TEST(KerningChoice, ClonesTakeTheChosenValuesAndEveryOtherPairKeepsItsOwn) {
  const std::vector<std::pair<const char*, std::function<Font()>>> fonts{
      {"GPOS pairs and classes", [] { return fixture(kerning_gpos(PAIRS, CLASSES)); }},
      {"GPOS classes", [] { return fixture(kerning_gpos({}, CLASSES)); }},
      {"kern", [] { return fixture({}, kerning_kern(PAIRS)); }},
  };
  for (const auto& [what, make] : fonts) {
    SCOPED_TRACE(what);
    Font font = make();
    const PairKerning before(font);
    EXPECT_FALSE(clone_glyph_layout(font, CLONES, chosen).empty());
    const PairKerning after(font);
    for (const auto& [left, right] : all_pairs()) {
      SCOPED_TRACE(std::to_string(left) + " " + std::to_string(right));
      if (involves_clone(left, right)) {
        EXPECT_EQ(after.value(left, right), expected(before, left, right));
      } else {
        EXPECT_EQ(after.value(left, right), before.value(left, right));
      }
    }
  }
}

// The class matrix's dimensions: class 1 count and class 2 count.
std::pair<int, int> class_counts(const Font& font) {
  const auto gpos = font.table_bytes("GPOS");
  std::size_t lookup_list = (std::size_t{gpos[8]} << 8) | gpos[9];
  std::size_t lookup =
      lookup_list + ((std::size_t{gpos[lookup_list + 2]} << 8) | gpos[lookup_list + 3]);
  std::size_t subtable = lookup + ((std::size_t{gpos[lookup + 6]} << 8) | gpos[lookup + 7]);
  const auto u16 = [&](std::size_t at) { return (int{gpos[at]} << 8) | gpos[at + 1]; };
  return {u16(subtable + 12), u16(subtable + 14)};
}

TEST(KerningChoice, AClonesOwnClassOnlyWhenItsValuesDiffer) {
  Font copied = fixture(kerning_gpos({}, CLASSES));
  clone_glyph_layout(copied, CLONES, [](const KerningSlot& slot) { return slot.value; });
  EXPECT_EQ(class_counts(copied), std::pair(2, 3));

  Font chose = fixture(kerning_gpos({}, CLASSES));
  clone_glyph_layout(chose, CLONES, chosen);
  EXPECT_EQ(class_counts(chose), std::pair(3, 4)); // a row for A2, a column for B2

  if (!hb_shape_available())
    GTEST_SKIP() << "hb-shape is not installed";
  TempDir dir;
  const auto path = dir.write("chosen.ttf", chose.to_bytes());
  // E is A2: 500 + (-40 + 25) before C; A before F (B2): 500 + (-20 - 10).
  EXPECT_EQ(shape(path, "EC").front().ax, 485);
  EXPECT_EQ(shape(path, "AF").front().ax, 470);
  EXPECT_EQ(shape(path, "ED").front().ax, 480);
  EXPECT_EQ(shape(path, "AC").front().ax, 460);
  if (ots_available()) {
    std::string words;
    EXPECT_TRUE(ots_accepts(path, &words)) << words;
  }
}

} // namespace
} // namespace sfnt::testing
