/*
 * Checks where a mark for a new letter is looked for and what is read from that place. The search
 * goes through donors, accented letters built as composites, in a set order, then through
 * stand-alone mark glyphs, and for the dot accent ends at the dot of a composite i. Most tests
 * build a small font in which a wrong reading would give another name, offset or base than the
 * expected one. The last ones repeat the reading on real font files, whose component names and
 * offsets are the expected values.
 */
#include <gtest/gtest.h>

#include "letters/mark_discovery.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

// Opens the builder's font anew at each call, so a test can search, add a glyph to the same
// builder and search again.
std::optional<MarkInfo> find_in(const FontBuilder& b, std::string_view kind, bool capital) {
  const sfnt::Font font = b.open();
  return _find_mark(font, _cmap_best(font), kind, capital);
}

// A mark read from a donor carries the donor's offset and the base that the offset was made for.
MarkInfo donated(std::string mark, int dx, int dy, std::string base) {
  return {std::move(mark), dx, dy, std::move(base)};
}
// A stand-alone mark has no base and a zero offset, so it can be told from the same glyph found
// through a donor. The dot of i is a third form, with an offset but no base, and is written out
// where it is expected.
MarkInfo direct(std::string mark) {
  return {std::move(mark), 0, 0, std::nullopt};
}

// A font with c, C, a, A and the marks, to which each test adds donors.
FontBuilder donor_font() {
  FontBuilder b = latin_font();
  b.rect_glyph("a", 40, -10, 440, 510, 500).map('a', "a");
  b.rect_glyph("A", 0, 0, 640, 700, 700).map('A', "A");
  return add_marks(b);
}

TEST(DonorOrder, TriesPreferredDonorsFirstAndEachCodePointOnce) {
  // Preferred donors go in front, and donor_order adds the rest of the kind's list without
  // repeats. For the dieresis, a capital starts with C4, D6, DC, and these are then missing from
  // the tail, where F6 and FC still follow.
  const auto order = [](std::string_view kind, bool capital) {
    return donor_order(preferred_donors(kind, capital), kind);
  };
  using V = std::vector<std::uint32_t>;
  EXPECT_EQ(order(MARK_CEDILLA, true), (V{0xC7, 0xE7, 0x163, 0x162, 0x15F, 0x15E}));
  EXPECT_EQ(order(MARK_CEDILLA, false), (V{0xE7, 0xC7, 0x163, 0x162, 0x15F, 0x15E}));
  EXPECT_EQ(order(MARK_BREVE, true), (V{0x102, 0x103, 0x16D, 0x16C}));
  EXPECT_EQ(order(MARK_BREVE, false), (V{0x103, 0x102, 0x16D, 0x16C}));
  EXPECT_EQ(order(MARK_DIERESIS, true),
            (V{0xC4, 0xD6, 0xDC, 0xE4, 0xEB, 0xCB, 0xEF, 0xCF, 0xF6, 0xFC}));
  EXPECT_EQ(order(MARK_DIERESIS, false),
            (V{0xE4, 0xF6, 0xFC, 0xC4, 0xEB, 0xCB, 0xEF, 0xCF, 0xD6, 0xDC}));
  EXPECT_EQ(order(MARK_DOTACCENT, true), (V{0x130, 0x17F}));
}

TEST(FindMark, TakesTheMarkAndOffsetOfADonorComposite) {
  FontBuilder b = donor_font();
  b.composite("ccedilla", {{"c", 0, 0}, {"cedilla", 95, 0}}).map(0xE7, "ccedilla");
  // Ç is tried first for a capital, but the font lacks it.
  EXPECT_EQ(find_in(b, MARK_CEDILLA, true), donated("cedilla", 95, 0, "c"));
}

// Both donors are there with different offsets, 250, -5 and 95, 0, so the result shows which one
// was read and not merely that the cedilla was found.
TEST(FindMark, ChoosesTheDonorByTheCapitalFlag) {
  FontBuilder b = donor_font();
  b.composite("ccedilla", {{"c", 0, 0}, {"cedilla", 95, 0}}).map(0xE7, "ccedilla");
  b.composite("Ccedilla", {{"C", 0, 0}, {"cedilla", 250, -5}}).map(0xC7, "Ccedilla");
  EXPECT_EQ(find_in(b, MARK_CEDILLA, true), donated("cedilla", 250, -5, "C"));
  EXPECT_EQ(find_in(b, MARK_CEDILLA, false), donated("cedilla", 95, 0, "c"));
}

// Real fonts store accented letters in ways a "second component is the mark"
// rule misreads: mark first, behind an invisible helper, or with a mark of a
// name that is no candidate.
TEST(FindMark, ReadsDonorsWhateverTheirComponentOrder) {
  // The base is c in every row, wherever it stands. The hook is taken when it is the sole other
  // component, but gives way to the cedilla when both are present.
  const struct {
    const char* what;
    std::vector<std::tuple<std::string, int, int>> parts;
    MarkInfo expected;
  } cases[] = {
      {"base first", {{"c", 0, 0}, {"cedilla", 80, 0}}, donated("cedilla", 80, 0, "c")},
      {"mark first", {{"cedilla", 80, 0}, {"c", 0, 0}}, donated("cedilla", 80, 0, "c")},
      {"mark of another name first", {{"hook", 70, -5}, {"c", 0, 0}}, donated("hook", 70, -5, "c")},
      {"helper point first",
       {{"helper", 0, 0}, {"c", 0, 0}, {"cedilla", 90, 0}},
       donated("cedilla", 90, 0, "c")},
      {"empty helper first",
       {{"space", 0, 0}, {"cedilla", 90, 0}, {"c", 0, 0}},
       donated("cedilla", 90, 0, "c")},
      {"a third, unknown component",
       {{"c", 0, 0}, {"hook", 10, 0}, {"cedilla", 90, 0}},
       donated("cedilla", 90, 0, "c")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder b = donor_font();
    b.rect_glyph("hook", 0, -180, 90, 0, 300);
    // One point at the origin: the glyph has a contour but draws nothing, so it must count neither
    // as base nor as mark. The space below has no contours at all.
    b.simple_glyph("helper", {{{0, 0, true}}}, 0);
    b.empty_glyph("space", 0);
    b.composite("ccedilla", c.parts).map(0xE7, "ccedilla");
    EXPECT_EQ(find_in(b, MARK_CEDILLA, false), c.expected);
  }
}

TEST(FindMark, PassesOverDonorsThatLendNothing) {
  // In the last row each dot is half a dieresis, so lending one of them would put a single dot on
  // the letter.
  const struct {
    const char* what;
    std::vector<std::tuple<std::string, int, int>> parts;
  } cases[] = {
      {"one component", {{"a", 0, 0}}},
      {"one counted component behind a helper", {{"helper", 0, 0}, {"a", 0, 0}}},
      {"a dieresis split into two dots", {{"a", 0, 0}, {"dot", 100, 560}, {"dot", 250, 560}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder b = donor_font();
    b.rect_glyph("dot", 0, 0, 60, 60, 100);
    b.simple_glyph("helper", {{{0, 0, true}}}, 0);
    b.composite("adieresis", c.parts).map(0xE4, "adieresis");
    // The search goes on: to the next donor, then to the stand-alone mark.
    EXPECT_EQ(find_in(b, MARK_DIERESIS, false), direct("dieresis"));
    // Ä comes after ä in the order for small letters. With ä still unusable, the search must get
    // as far as Ä, and a donor must win over the stand-alone dieresis that was found a moment ago.
    b.composite("Adieresis", {{"A", 0, 0}, {"dieresis", 200, 140}}).map(0xC4, "Adieresis");
    EXPECT_EQ(find_in(b, MARK_DIERESIS, false), donated("dieresis", 200, 140, "A"));
  }
}

// Ç is first in the order for capitals, but a simple glyph has no components to read a mark or an
// offset from, so the search moves on to ç.
TEST(FindMark, SkipsADonorWhoseGlyphIsSimple) {
  FontBuilder b = donor_font();
  b.rect_glyph("Ccedilla", 40, -200, 600, 710, 700).map(0xC7, "Ccedilla");
  b.composite("ccedilla", {{"c", 0, 0}, {"cedilla", 95, 0}}).map(0xE7, "ccedilla");
  EXPECT_EQ(find_in(b, MARK_CEDILLA, true), donated("cedilla", 95, 0, "c"));
}

// The mark comes first and twodots is no name to go by, so the base has to be recognized for the
// other component to be taken as the mark. Confusing the two would put a stem on the letter.
TEST(FindMark, TellsTheDotlessIBaseOfIDieresisFromItsMark) {
  FontBuilder b = donor_font();
  b.rect_glyph("dotlessi", 100, 0, 200, 500, 300);
  b.rect_glyph("twodots", 0, 560, 300, 660, 300);
  b.composite("idieresis", {{"twodots", -20, 0}, {"dotlessi", 0, 0}}).map(0xEF, "idieresis");
  EXPECT_EQ(find_in(b, MARK_DIERESIS, false), donated("twodots", -20, 0, "dotlessi"));
}

// The mapped candidate is empty and would give letters without a mark. It must be passed over
// without ending the search, which then finds breve by its name.
TEST(FindMark, FallsBackToTheFirstAcceptedDirectCandidate) {
  FontBuilder b = latin_font();
  b.empty_glyph("spacingbreve").map(0x02D8, "spacingbreve"); // no contours
  b.rect_glyph("breve", 10, 520, 250, 700, 300);             // unmapped, in the glyph order
  EXPECT_EQ(find_in(b, MARK_BREVE, true), direct("breve"));
}

TEST(FindGlyphByCandidates, AcceptsANameOnlyInTheGlyphOrder) {
  sfnt::Font font = latin_font().open();
  font.put_glyph("breve", _make_composite_glyph({{"I", 0, 0}})); // put, not in the order
  const CodepointMap map = _cmap_best(font);
  EXPECT_FALSE(_find_glyph_by_candidates(font, map, mark_candidates(MARK_BREVE)).has_value());
  // Nothing but the glyph order changes between the two searches, and the map is the same, so the
  // order alone decides whether the name is accepted.
  _ensure_glyph_order(font, "breve");
  EXPECT_EQ(_find_glyph_by_candidates(font, map, mark_candidates(MARK_BREVE)), "breve");
}

// The result names the composite itself and not the uni0327 inside it, though that glyph is in the
// font too.
TEST(FindMark, AcceptsACompositeMarkGlyph) {
  FontBuilder b = latin_font();
  b.rect_glyph("uni0327", 100, -200, 200, 0, 0);
  b.composite("cedilla", {{"uni0327", 0, 0}}).map(0x00B8, "cedilla");
  EXPECT_EQ(find_in(b, MARK_CEDILLA, false), direct("cedilla"));
}

// The offset of the dot inside i is kept, but no base is named. In the row with one component,
// dotabove is still in the font and nothing is found, which shows that its name alone makes it no
// candidate and that the other rows got it through i.
TEST(FindMark, TakesTheDotOfIOnlyForTheDotAccent) {
  const struct {
    const char* what;
    std::vector<std::tuple<std::string, int, int>> parts;
    std::optional<MarkInfo> expected;
  } cases[] = {
      {"stem then dot", {{"dotlessi", 0, 0}, {"dotabove", 20, 0}}, MarkInfo{"dotabove", 20, 0, {}}},
      {"stem, serif, dot",
       {{"dotlessi", 0, 0}, {"serif", 0, 0}, {"dotabove", 20, 0}},
       MarkInfo{"dotabove", 20, 0, {}}},
      {"dot first", {{"dotabove", 20, 0}, {"dotlessi", 0, 0}}, MarkInfo{"dotabove", 20, 0, {}}},
      {"behind a helper",
       {{"helper", 0, 0}, {"dotlessi", 0, 0}, {"dotabove", 15, 5}},
       MarkInfo{"dotabove", 15, 5, {}}},
      {"one component", {{"dotlessi", 0, 0}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder b = latin_font();
    b.rect_glyph("dotlessi", 100, 0, 200, 500, 300);
    b.rect_glyph("dotabove", 100, 600, 200, 700, 0);
    b.rect_glyph("serif", 50, 0, 250, 30, 0);
    b.simple_glyph("helper", {{{0, 0, true}}}, 0);
    b.composite("i", c.parts, 300);
    EXPECT_EQ(find_in(b, MARK_DOTACCENT, true), c.expected);
    // The same i must not lend its dot to another kind of mark.
    EXPECT_FALSE(find_in(b, MARK_BREVE, false).has_value());
  }
}

// In a simple glyph the dot is a contour and not a component, so there is no glyph name to return.
TEST(FindMark, FindsNoDotInASimpleI) {
  EXPECT_FALSE(find_in(latin_font(), MARK_DOTACCENT, true).has_value());
}

// Both sources lead to dotaccent, and the offset tells them apart: 0 when taken directly, 20 when
// read from i.
TEST(FindMark, PrefersADirectCandidateToTheDotOfI) {
  FontBuilder b = latin_font();
  add_marks(b);
  b.rect_glyph("dotlessi", 100, 0, 200, 500, 300);
  b.composite("i", {{"dotlessi", 0, 0}, {"dotaccent", 20, 0}}, 300);
  EXPECT_EQ(find_in(b, MARK_DOTACCENT, true), direct("dotaccent"));
}

// The real fonts whose donors the literal rule misreads, and two whose
// marks come from elsewhere.
TEST(FindMark, ReadsTheDonorsOfRealFonts) {
  const struct {
    const char* file;
    std::string_view kind;
    bool capital;
    // Empty where neither a donor nor a stand-alone glyph yields the mark. The offsets are those
    // stored in the font files, so a replaced file needs its rows read again.
    std::optional<MarkInfo> expected;
  } cases[] = {
      {"DejaVuSansMono-latin1.ttf", MARK_CEDILLA, true, donated("uni0327", 100, 0, "C")},
      {"DejaVuSansMono-latin1.ttf", MARK_CEDILLA, false, donated("uni0327", 104, 0, "c")},
      {"Century-Catalogue.ttf", MARK_CEDILLA, true, donated("cedilla", 220, 0, "C")},
      {"Century-Catalogue.ttf", MARK_CEDILLA, false, donated("cedilla", 80, 0, "c")},
      {"Century-Catalogue.ttf", MARK_DOTACCENT, true, direct("dotaccent")},
      {"Century-Catalogue.ttf", MARK_BREVE, true, std::nullopt},
      {"GNUTypewriter.ttf", MARK_CEDILLA, true, donated("uni0327", 70, -39, "C")},
      {"GNUTypewriter.ttf", MARK_DIERESIS, true, donated("uni0308", 37, 234, "A")},
      {"GNUTypewriter.ttf", MARK_BREVE, false, std::nullopt},
      {"FreeSerif-ascii-marks.ttf", MARK_CEDILLA, true, direct("cedilla")},
      {"FreeSerif-ascii-marks.ttf", MARK_BREVE, false, direct("breve")},
      {"JetBrainsMono-Regular-latin1.ttf", MARK_DOTACCENT, true, direct("uni0307")},
      {"JetBrainsMono-Regular-latin1.ttf", MARK_DIERESIS, true,
       donated("uni0308.case", 600, 0, "A")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::string(c.kind));
    const sfnt::Font font = sfnt::Font::open(testing::testdata_font(c.file));
    EXPECT_EQ(_find_mark(font, _cmap_best(font), c.kind, c.capital), c.expected);
  }
}

TEST(DotFromI, ReadsTheDotOfRealFonts) {
  // Asks _dot_from_i directly, because _find_mark stops at the stand-alone uni0307 in this font,
  // as the table above expects.
  const sfnt::Font jetbrains =
      sfnt::Font::open(testing::testdata_font("JetBrainsMono-Regular-latin1.ttf"));
  EXPECT_EQ(_dot_from_i(jetbrains, _cmap_best(jetbrains)), (PlacedComponent{"uni0307", 615, 0}));

  const auto post3 = testing::shared_font("JetBrainsMono-Light-latin1-post3.ttf");
  // The skip comes after the first font has been checked, so that half of the test runs even
  // without the shared fonts.
  if (!post3) {
    GTEST_SKIP() << testing::NO_SHARED_FONTS;
  }
  // Without stored names the dot is no candidate: İ takes the dot of i.
  const sfnt::Font light = sfnt::Font::open(*post3);
  EXPECT_EQ(_find_mark(light, _cmap_best(light), MARK_DOTACCENT, true),
            (MarkInfo{"glyph00361", 615, 0, std::nullopt}));
}

} // namespace
} // namespace turkify
