#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "cff_builder.h"
#include "letters/derived_marks.h"
#include "letters/mark_texture.h"
#include "outline_geometry.h"
#include "repertoire.h"
#include "result_print.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using sfnt::GlyphPoint;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;
using Contour = sfnt::testing::Contour;

// A rectangle drawn clockwise: the direction of a counter in these fonts.
Contour counter(int x0, int y0, int x1, int y1) {
  Contour c = rect(x0, y0, x1, y1);
  std::reverse(c.begin(), c.end());
  return c;
}

Contour moved(Contour c, int dx, int dy) {
  for (GlyphPoint& p : c) {
    p.x += dx;
    p.y += dy;
  }
  return c;
}

// The same contour drawn from another start point.
Contour started_at(Contour c, std::size_t start) {
  std::rotate(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(start), c.end());
  return c;
}

// The tiny Latin font with A and a (capitals 0..700, small 0..500) and no
// mark glyph at all.
FontBuilder base_font() {
  FontBuilder b = latin_font();
  b.rect_glyph("A", 40, 0, 640, 700, 700).map('A', "A");
  b.rect_glyph("a", 40, -10, 440, 510, 500).map('a', "a");
  return b;
}

// Two dots over A: 100 wide each, 300 apart.
std::vector<Contour> capital_dots() {
  return {rect(140, 760, 240, 860), rect(440, 760, 540, 860)};
}

std::optional<Bounds> outline_bounds(const DerivedMark& mark) {
  return bounds_of(paths_of(mark.outline));
}

// The mark's box where it is placed, to the unit.
Bounds placed(const DerivedMark& mark) {
  const Bounds b = *outline_bounds(mark);
  return {std::round(b.x_min + mark.offset.x), std::round(b.y_min + mark.offset.y),
          std::round(b.x_max + mark.offset.x), std::round(b.y_max + mark.offset.y)};
}

TEST(OutlineGeometry, CutsQuadraticCurvesExactlyAtTheLine) {
  // A bowl from (0,100) through the control (50,-200) to (100,100): it
  // crosses y = 0 at t = (3 ± √3) / 6, where x = 100 t, and bottoms at -50.
  const std::vector<sfnt::PenStep> bowl{{"moveTo", {{0, 100}}, false},
                                        {"qCurveTo", {{50, -200}, {100, 100}}, false},
                                        {"closePath", {}, false}};
  const std::vector<Path> pieces = clip_below(paths_of(bowl).front(), 0);
  ASSERT_EQ(pieces.size(), 1u);
  const Bounds b = *bounds_of(pieces);
  EXPECT_NEAR(b.x_min, 100 * (3 - std::sqrt(3.0)) / 6, 1e-9);
  EXPECT_NEAR(b.x_max, 100 * (3 + std::sqrt(3.0)) / 6, 1e-9);
  EXPECT_NEAR(b.y_min, -50, 1e-9);
  EXPECT_NEAR(b.y_max, 0, 1e-9);
  EXPECT_GT(signed_area(pieces.front()) * signed_area(paths_of(bowl).front()), 0)
      << "the piece keeps the contour's direction";
}

TEST(OutlineGeometry, ClippingKeepsEachPieceBelowTheLineApart) {
  // A U of two legs joined at the top: cut below the join, two pieces.
  const Contour u{{0, 0, true},   {100, 0, true}, {100, 200, true}, {200, 200, true},
                  {200, 0, true}, {300, 0, true}, {300, 300, true}, {0, 300, true}};
  FontBuilder b;
  b.simple_glyph("u", {u});
  const sfnt::Font font = b.open();
  sfnt::RecordingPen pen;
  font.draw_glyph("u", pen);
  const std::vector<Path> pieces = clip_below(paths_of(pen.record()).front(), 100);
  ASSERT_EQ(pieces.size(), 2u);
  std::vector<Bounds> boxes{*bounds_of({pieces[0]}), *bounds_of({pieces[1]})};
  std::sort(boxes.begin(), boxes.end(),
            [](const Bounds& p, const Bounds& q) { return p.x_min < q.x_min; });
  EXPECT_EQ(boxes, (std::vector<Bounds>{{0, 0, 100, 100}, {200, 0, 300, 100}}));
}

TEST(OutlineGeometry, ContoursMatchFromAnyStartPointAtOneOffset) {
  const auto nodes = [](const std::vector<Contour>& contours) {
    FontBuilder b;
    b.simple_glyph("g", contours);
    sfnt::RecordingPen pen;
    b.open().draw_glyph("g", pen);
    return nodes_of(pen.record());
  };
  const auto base = nodes({rect(0, 0, 100, 700), rect(200, 0, 300, 700)});
  // Both contours moved by (10, -1), the second drawn from another point,
  // and a mark contour beside them.
  const auto accented = nodes({rect(400, 800, 450, 850), moved(rect(0, 0, 100, 700), 10, -1),
                               started_at(moved(rect(200, 0, 300, 700), 10, -1), 2)});
  const auto match = match_contours(base, accented, 1);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->offset, (Point{10, -1}));
  EXPECT_EQ(match->rest, std::vector<std::size_t>{0});
  // Two units off is no match.
  const auto off =
      nodes({moved(rect(0, 0, 100, 700), 10, 1), moved(rect(200, 0, 300, 700), 10, -1)});
  EXPECT_FALSE(match_contours(base, off, 1));
}

// One source per case: the font, the letter built, and what must come out.
struct SourceCase {
  const char* what;
  FontBuilder font;
  std::string_view kind;
  bool capital;
  const char* base;
  DerivedSource source;
  const char* text;
  Bounds outline; // of the mark glyph
};

std::vector<SourceCase> source_cases() {
  std::vector<SourceCase> cases;
  {
    // Ä as one outline: A moved 10 to the right, its dots with it.
    FontBuilder b = base_font();
    std::vector<Contour> a_dieresis{moved(rect(40, 0, 640, 700), 10, 0)};
    for (const Contour& dot : capital_dots()) {
      a_dieresis.push_back(moved(dot, 10, 0));
    }
    b.simple_glyph("Adieresis", a_dieresis, 700).map(0x00C4, "Adieresis");
    cases.push_back({"A exact, the base moved",
                     b,
                     MARK_DIERESIS,
                     true,
                     "O",
                     DerivedSource::accented,
                     "iki nokta Ä harfinden türetildi",
                     {140, 760, 540, 860}});
  }
  {
    // ä whose a is drawn otherwise than the font's a: the dots lie above.
    FontBuilder b = base_font();
    b.simple_glyph("adieresis",
                   {rect(50, -10, 430, 505), rect(100, 560, 180, 640), rect(300, 560, 380, 640)})
        .map(0x00E4, "adieresis");
    cases.push_back({"A by position",
                     b,
                     MARK_DIERESIS,
                     false,
                     "o",
                     DerivedSource::accented,
                     "iki nokta ä harfinden türetildi",
                     {100, 560, 380, 640}});
  }
  {
    // ç of one outline: the c's bottom with a tail 140 deep fused to it. The
    // cut keeps the tail and the stroke above it, not the strip of c's
    // bottom on either side.
    FontBuilder b = base_font();
    b.simple_glyph("ccedilla", {{{40, -10, true},
                                 {200, -10, true},
                                 {200, -150, true},
                                 {260, -150, true},
                                 {260, -10, true},
                                 {440, -10, true},
                                 {440, 510, true},
                                 {40, 510, true}}})
        .map(0x00E7, "ccedilla");
    cases.push_back({"fused cedilla",
                     b,
                     MARK_CEDILLA,
                     false,
                     "s",
                     DerivedSource::fused_cedilla,
                     "sedil ç harfinden kesilerek türetildi",
                     {200, -150, 260, 10}});
  }
  {
    FontBuilder b = base_font(); // i: a stem and a dot (100..200, 600..700)
    cases.push_back({"B, the dot of i",
                     b,
                     MARK_DOTACCENT,
                     true,
                     "I",
                     DerivedSource::i_dot,
                     "nokta i harfinin noktasından türetildi",
                     {100, 600, 200, 700}});
  }
  {
    FontBuilder b = base_font();
    b.rect_glyph("i", 100, 0, 200, 500, 300); // replaces i: no dot
    b.simple_glyph("dieresis", {rect(20, 560, 120, 660), rect(200, 560, 300, 660)}, 300)
        .map(0x00A8, "dieresis");
    cases.push_back({"B, one dot of the capital dieresis",
                     b,
                     MARK_DOTACCENT,
                     true,
                     "I",
                     DerivedSource::dieresis_dot,
                     "nokta büyük harf iki noktasının birinden türetildi",
                     {20, 560, 120, 660}});
  }
  {
    FontBuilder b = base_font();
    b.rect_glyph("i", 100, 0, 200, 500, 300);
    b.rect_glyph("period", 50, 0, 150, 100, 200).map('.', "period");
    cases.push_back({"B, the period",
                     b,
                     MARK_DOTACCENT,
                     true,
                     "I",
                     DerivedSource::period,
                     "nokta, nokta işaretinden (.) türetildi",
                     {50, 0, 150, 100}});
  }
  {
    // Å: a square ring of 200 with a counter of 100 above A. The breve is
    // drawn from its bottom, as wide as designers draw it between Ä's
    // dieresis (400) and the ring (1.3 x 200): 351.5; without a tilde
    // 0.51 as deep: 179.3.
    FontBuilder b = base_font();
    b.simple_glyph("Aring",
                   {rect(40, 0, 640, 700), rect(240, 760, 440, 960), counter(290, 810, 390, 910)},
                   700)
        .map(0x00C5, "Aring");
    std::vector<Contour> a_dieresis{rect(40, 0, 640, 700)};
    for (const Contour& dot : capital_dots()) {
      a_dieresis.push_back(dot);
    }
    b.simple_glyph("Adieresis", a_dieresis, 700).map(0x00C4, "Adieresis");
    cases.push_back({"C, the breve from Å's ring",
                     b,
                     MARK_BREVE,
                     true,
                     "G",
                     DerivedSource::ring,
                     "breve Å halkasından türetildi",
                     {164.25, 760, 515.75, 939.27}});
  }
  return cases;
}

// The font of the breve's source case: Å's square ring and Ä.
FontBuilder find_ring_font() {
  for (SourceCase& c : source_cases()) {
    if (c.source == DerivedSource::ring) {
      return c.font;
    }
  }
  return base_font();
}

TEST(DerivedMarks, EachSourceGivesItsMarkAndSaysWhereItCameFrom) {
  for (SourceCase& c : source_cases()) {
    SCOPED_TRACE(c.what);
    const sfnt::Font font = c.font.open();
    const CodepointMap cmap = _cmap_best(font);
    const auto mark = derive_mark(font, cmap, c.kind, c.capital, c.base);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->source, c.source);
    EXPECT_EQ(mark->text, c.text);
    const Bounds b = *outline_bounds(*mark);
    EXPECT_NEAR(b.x_min, c.outline.x_min, 0.5);
    EXPECT_NEAR(b.y_min, c.outline.y_min, 0.5);
    EXPECT_NEAR(b.x_max, c.outline.x_max, 0.5);
    EXPECT_NEAR(b.y_max, c.outline.y_max, 0.5);
  }
}

TEST(DerivedMarks, MarksGoWhereTheDesignersPutThem) {
  auto cases = source_cases();
  const auto find = [&](std::string_view what) -> SourceCase& {
    return *std::find_if(cases.begin(), cases.end(),
                         [&](const SourceCase& c) { return c.what == what; });
  };
  {
    // The dieresis of Ä on O (40..640, -10..710): centred on O's top ink,
    // as high as drawn in Ä.
    const sfnt::Font font = find("A exact, the base moved").font.open();
    const auto mark = derive_mark(font, _cmap_best(font), MARK_DIERESIS, true, "O");
    EXPECT_EQ(mark->offset, (Offset{0, 0}));
  }
  {
    // The cedilla of ç on s (50..450, -14..514): centred on s's bottom ink
    // as on c's (40..440), as deep as drawn.
    const sfnt::Font font = find("fused cedilla").font.open();
    const auto mark = derive_mark(font, _cmap_best(font), MARK_CEDILLA, false, "s");
    EXPECT_EQ(mark->offset, (Offset{10, 0}));
  }
  {
    // The dot of i on I (100..200, 0..700), centred on the middle height of
    // Ä's dots (810), the I's stem below it.
    FontBuilder b = find("B, the dot of i").font;
    std::vector<Contour> a_dieresis{rect(40, 0, 640, 700)};
    for (const Contour& dot : capital_dots()) {
      a_dieresis.push_back(dot);
    }
    b.simple_glyph("Adieresis", a_dieresis, 700).map(0x00C4, "Adieresis");
    const sfnt::Font font = b.open();
    const auto mark = derive_mark(font, _cmap_best(font), MARK_DOTACCENT, true, "I");
    EXPECT_EQ(placed(*mark), (Bounds{100, 760, 200, 860}));
    // With Ö's dots set 40 higher (800..900 over O's top at 710), the mean
    // of the two seats: middle 830.
    std::vector<Contour> o_dieresis{rect(40, -10, 640, 710)};
    for (const Contour& dot : capital_dots()) {
      o_dieresis.push_back(moved(dot, 0, 40));
    }
    b.simple_glyph("Odieresis", o_dieresis, 700).map(0x00D6, "Odieresis");
    const sfnt::Font both = b.open();
    const auto mean = derive_mark(both, _cmap_best(both), MARK_DOTACCENT, true, "I");
    EXPECT_EQ(placed(*mean), (Bounds{100, 780, 200, 880}));
    // Ï's dots (740..830), drawn over I itself, outweigh Ä's and Ö's: the
    // dot's middle at theirs, 785.
    b.simple_glyph("Idieresis",
                   {rect(100, 0, 200, 700), rect(60, 740, 140, 830), rect(160, 740, 240, 830)}, 300)
        .map(0x00CF, "Idieresis");
    const sfnt::Font own = b.open();
    const auto over_i = derive_mark(own, _cmap_best(own), MARK_DOTACCENT, true, "I");
    EXPECT_EQ(placed(*over_i), (Bounds{100, 735, 200, 835}));
    // Ï's dots 10 above I: the dot's bottom stays half that gap above it.
    b.simple_glyph("Idieresis",
                   {rect(100, 0, 200, 700), rect(60, 710, 140, 760), rect(160, 710, 240, 760)},
                   300);
    const sfnt::Font close = b.open();
    const auto floored = derive_mark(close, _cmap_best(close), MARK_DOTACCENT, true, "I");
    EXPECT_EQ(placed(*floored), (Bounds{100, 705, 200, 805}));
    // Without a dieresis the rules' gap of 60 over the capital.
    const sfnt::Font bare = find("B, the dot of i").font.open();
    const auto gap = derive_mark(bare, _cmap_best(bare), MARK_DOTACCENT, true, "I");
    EXPECT_EQ(placed(*gap), (Bounds{100, 760, 200, 860}));
  }
  {
    // The breve, 351.5 x 179.3, over G's top ink (40..640): its middle
    // would go where Ä's dots have theirs (810), but its bottom stays half
    // Ä's gap of 60 above G's top (712).
    const sfnt::Font font = find("C, the breve from Å's ring").font.open();
    const auto mark = derive_mark(font, _cmap_best(font), MARK_BREVE, true, "G");
    EXPECT_EQ(placed(*mark), (Bounds{164, 742, 516, 921}));
  }
}

TEST(DerivedMarks, TheItalicAngleCarriesTheMarkAlongTheSlant) {
  FontBuilder b = base_font();
  b.italic_angle(-45);
  const sfnt::Font font = b.open();
  // i's dot (100..200) over I (100..200, 0..700): measured on its crown
  // (middle 689.5), its middle at 760 + 50 (the gap): 120.5 to the right.
  const auto mark = derive_mark(font, _cmap_best(font), MARK_DOTACCENT, true, "I");
  EXPECT_EQ(placed(*mark), (Bounds{220, 760, 320, 860}));
}

// A stem from (x, 0) leaning by `slope` up to `top`, 100 wide.
Contour leaning_stem(int x, int top, double slope) {
  const int run = static_cast<int>(std::lround(slope * top));
  return {{x, 0}, {x + 100, 0}, {x + 100 + run, top}, {x + run, top}};
}

TEST(DerivedMarks, StemsThatLeanWithoutAnAngleCarryTheMarkAndGIsMeasuredOnItsBody) {
  // g with an ear (40..640 at the top, its body 40..440) and ă's breve
  // (140..340, 560..640; middle 240, 600) to take.
  const auto font_with = [](double slope) {
    FontBuilder b = base_font();
    b.simple_glyph("I", {leaning_stem(100, 700, slope)}, 400);
    b.simple_glyph("l", {leaning_stem(100, 750, slope)}, 400).map('l', "l");
    b.simple_glyph("H", {leaning_stem(40, 700, slope), leaning_stem(500, 700, slope)}, 700)
        .map('H', "H");
    b.simple_glyph("g", {rect(40, -200, 440, 500), rect(440, 430, 640, 520)}, 700);
    b.simple_glyph("abreve", {rect(40, -10, 440, 510), rect(140, 560, 340, 640)}, 500)
        .map(0x0103, "abreve");
    b.simple_glyph("Adieresis", {rect(40, 0, 640, 700), capital_dots()[0], capital_dots()[1]}, 700)
        .map(0x00C4, "Adieresis");
    return b.open();
  };
  const struct {
    double slope;
    Offset o_dieresis;
    Offset g_breve;
  } cases[] = {
      // O's crown (340) measured at 699.2, the dots' middle at 810: 0.2 x
      // 110.8 to the right. g's body ink (240) measured at 260, not its top
      // ink (340, with the ear): 240 + 0.2 x 340 - 240.
      {0.2, {22, 0}, {68, 0}},
      // Upright: O's crown, g's box centre.
      {0, {0, 0}, {100, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slope);
    const sfnt::Font font = font_with(c.slope);
    ASSERT_EQ(font.italic_angle(), 0);
    const CodepointMap cmap = _cmap_best(font);
    EXPECT_EQ(derive_mark(font, cmap, MARK_DIERESIS, true, "O")->offset, c.o_dieresis);
    EXPECT_EQ(derive_mark(font, cmap, MARK_BREVE, false, "g")->offset, c.g_breve);
  }
}

TEST(DerivedMarks, CapitalsAreCentredOnTheirCrownAndGOnItsTopBand) {
  // Ä's dots (middle 340) on a letter whose crown (40..540 above 688.4)
  // has a terminal (540..640) just below it, in the top band of 12 %.
  FontBuilder b = base_font();
  b.simple_glyph("Adieresis", {rect(40, 0, 640, 700), capital_dots()[0], capital_dots()[1]}, 700)
      .map(0x00C4, "Adieresis");
  const std::vector<Contour> with_terminal{rect(40, -10, 540, 710), rect(540, 600, 640, 680)};
  b.simple_glyph("O", with_terminal, 700);
  b.simple_glyph("G", with_terminal, 700);
  const sfnt::Font font = b.open();
  const CodepointMap cmap = _cmap_best(font);
  EXPECT_EQ(derive_mark(font, cmap, MARK_DIERESIS, true, "O")->offset, (Offset{-50, 0}));
  EXPECT_EQ(derive_mark(font, cmap, MARK_DIERESIS, true, "G")->offset, (Offset{0, 0}));
}

TEST(DerivedMarks, ASmallLetterInASlantedFontIsCentredOnItsCrown) {
  // ä's dots (middle 240, 600) on u, whose crown (40..340 above 484.7)
  // has a terminal (340..440) just below it; u's box centre is 240.
  const auto font_at = [](double angle) {
    FontBuilder b = base_font();
    b.italic_angle(angle);
    b.simple_glyph("adieresis",
                   {rect(40, -10, 440, 510), rect(100, 560, 180, 640), rect(300, 560, 380, 640)},
                   500)
        .map(0x00E4, "adieresis");
    b.simple_glyph("u", {rect(40, -10, 340, 500), rect(340, 400, 440, 480)}, 500);
    return b.open();
  };
  // Slanted by 45°: the crown's ink (190) measured at 492.35, carried up
  // to 600; upright: the box centre.
  const sfnt::Font slanted = font_at(-45);
  EXPECT_EQ(derive_mark(slanted, _cmap_best(slanted), MARK_DIERESIS, false, "u")->offset,
            (Offset{58, 0}));
  const sfnt::Font upright = font_at(0);
  EXPECT_EQ(derive_mark(upright, _cmap_best(upright), MARK_DIERESIS, false, "u")->offset,
            (Offset{0, 0}));
}

// A letter that must lend nothing, and the kind asked for.
struct RefusalCase {
  const char* what;
  std::string_view kind;
  bool capital;
  const char* base;
  const char* glyph;
  std::uint32_t cp;
  std::vector<Contour> contours;
};

TEST(DerivedMarks, RefusesWhatIsNoMark) {
  const Contour a = rect(40, 0, 640, 700);
  const RefusalCase cases[] = {
      {"too wide: dots spanning 900 over an A of 600",
       MARK_DIERESIS,
       true,
       "O",
       "Adieresis",
       0x00C4,
       {a, rect(0, 760, 100, 860), rect(800, 760, 900, 860)}},
      {"too tall: a tail of 400 under a c of 520",
       MARK_CEDILLA,
       false,
       "s",
       "ccedilla",
       0x00E7,
       {rect(40, -10, 440, 510), rect(200, -420, 260, -20)}},
      {"only a counter: a ring fused into its A",
       MARK_BREVE,
       true,
       "G",
       "Aring",
       0x00C5,
       {{{40, 0, true},
         {640, 0, true},
         {640, 700, true},
         {440, 700, true},
         {440, 960, true},
         {240, 960, true},
         {240, 700, true},
         {40, 700, true}},
        counter(290, 810, 390, 910)}},
      {"a dieresis that is not two similar dots",
       MARK_DIERESIS,
       true,
       "O",
       "Adieresis",
       0x00C4,
       {a, rect(140, 760, 240, 860), rect(440, 760, 600, 820)}},
      {"a mark lying over its letter",
       MARK_BREVE,
       true,
       "G",
       "Abreve",
       0x0102,
       {moved(a, 5, 0), rect(200, 300, 400, 420)}},
      {"a long flat rule", MARK_BREVE, true, "G", "Abreve", 0x0102, {a, rect(40, 760, 640, 780)}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder b = base_font();
    b.rect_glyph("i", 100, 0, 200, 500, 300); // no dot to fall back on
    b.simple_glyph(c.glyph, c.contours, 700).map(c.cp, c.glyph);
    const sfnt::Font font = b.open();
    const CodepointMap cmap = _cmap_best(font);
    EXPECT_FALSE(derive_mark(font, cmap, c.kind, c.capital, c.base));
  }
  // The ring of a pixel font has no counter: no breve from it.
  FontBuilder pixels = base_font();
  pixels.simple_glyph("ring", {rect(0, 600, 50, 650), rect(50, 650, 100, 700)}, 300)
      .map(0x02DA, "ring");
  const sfnt::Font font = pixels.open();
  EXPECT_FALSE(derive_mark(font, _cmap_best(font), MARK_BREVE, true, "G"));
}

TEST(DerivedMarks, ConversionAddsEachTakenMarkAsAGlyphAndAnalysisSaysTheSame) {
  // Å and ä as outlines give the breves (Ğ ğ), i's dot İ, ç's cedilla Ş ş.
  FontBuilder b = source_cases().back().font; // Å and Ä
  b.simple_glyph("ccedilla", {rect(40, -10, 440, 510), rect(200, -200, 260, -20)})
      .map(0x00E7, "ccedilla");
  b.simple_glyph("Ccedilla", {rect(40, -10, 600, 710), rect(300, -200, 360, -20)}, 700)
      .map(0x00C7, "Ccedilla");
  const std::vector<std::uint8_t> bytes = b.build();
  Options derive;
  derive.derive_marks = true;

  const Analysis analysis = analyze(sfnt::Font::from_bytes(bytes), "t.ttf", derive);
  const ConvertedFont converted =
      convert(sfnt::Font::from_bytes(bytes), "t-TR.ttf", true, true, " TR", derive);
  ASSERT_EQ(converted.result.form, ConversionResult::Form::success)
      << ::testing::PrintToString(converted.result);
  std::vector<std::string> promised;
  for (const CharStatus& c : analysis.chars) {
    if (c.status == LetterStatus::will_create) {
      promised.push_back(c.char_);
    }
  }
  std::vector<std::string> created;
  std::map<std::string, std::string> how;
  for (const CreatedEntry& e : converted.result.created) {
    created.push_back(e.char_);
    how[e.char_] = e.how;
  }
  EXPECT_EQ(promised, created) << ::testing::PrintToString(converted.result);
  EXPECT_EQ(created, (std::vector<std::string>{"Ğ", "ğ", "İ", "ı", "Ö", "ö", "Ş", "ş", "Ü", "ü"}));
  EXPECT_EQ(analysis.chars[2].detail, "işaret: breve Å halkasından türetildi");
  EXPECT_TRUE(how["Ğ"].starts_with("G+breve @(")) << how["Ğ"];
  EXPECT_TRUE(how["Ğ"].ends_with(") (breve Å halkasından türetildi)")) << how["Ğ"];
  // Each letter takes its own mark: ğ's breve is the small case's.
  EXPECT_TRUE(how["ğ"].starts_with("g+breve.1 @(")) << how["ğ"];
  EXPECT_TRUE(how["ğ"].ends_with("(breve å halkasından türetildi)") ||
              how["ğ"].ends_with("(breve Å halkasından türetildi)"))
      << how["ğ"];
  EXPECT_TRUE(how["İ"].starts_with("I+dotaccent @(")) << how["İ"];
  EXPECT_TRUE(how["Ş"].ends_with("(sedil Ç harfinden türetildi)")) << how["Ş"];
  EXPECT_TRUE(how["ş"].ends_with("(sedil ç harfinden türetildi)")) << how["ş"];
  EXPECT_TRUE(how["ö"].ends_with("(iki nokta Ä harfinden türetildi)")) << how["ö"];

  // The mark glyphs are in the font, drawn, and mapped to nothing.
  const sfnt::Font out = sfnt::Font::from_bytes(converted.bytes);
  const CodepointMap cmap = _cmap_best(out);
  for (const char* name : {"breve", "breve.1", "dotaccent", "cedilla", "cedilla.1"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(_has_glyph(out, name));
    EXPECT_TRUE(_bounds_of_glyph(out, name));
    EXPECT_TRUE(std::none_of(cmap.begin(), cmap.end(),
                             [&](const auto& entry) { return entry.second == name; }));
  }
}

// A PostScript-flavoured font: G, and Å whose ring is drawn in cubic
// curves (outer 200 across, counter 100 across, around (340, 860)).
sfnt::testing::FontBuilder cff_ring_font() {
  using sfnt::testing::CharStringItem;
  FontBuilder b;
  b.empty_glyph("G", 700).map('G', "G").empty_glyph("A", 700).map('A', "A");
  b.empty_glyph("Aring", 700).map(0x00C5, "Aring");
  sfnt::testing::CffSpec cff;
  cff.names = {".notdef", "G", "A", "Aring"};
  const std::vector<CharStringItem> a{40.0, 0.0, "rmoveto", 600.0, 700.0, -600.0, "hlineto"};
  std::vector<CharStringItem> ring = a;
  // From A's last point (40, 700) to (240, 860): the outer ring the way A
  // goes, then the counter the other way.
  for (const CharStringItem& item : std::vector<CharStringItem>{
           200.0,     160.0, "rmoveto", 0.0,   -55.0, 45.0,       -45.0, 55.0,        0.0,  55.0,
           0.0,       45.0,  45.0,      0.0,   55.0,  0.0,        55.0,  -45.0,       45.0, -55.0,
           0.0,       -55.0, 0.0,       -45.0, -45.0, 0.0,        -55.0, "rrcurveto", 50.0, 0.0,
           "rmoveto", 0.0,   28.0,      22.0,  22.0,  28.0,       0.0,   28.0,        0.0,  22.0,
           -22.0,     0.0,   -28.0,     0.0,   -28.0, -22.0,      -22.0, -28.0,       0.0,  -28.0,
           0.0,       -22.0, 22.0,      0.0,   28.0,  "rrcurveto"}) {
    ring.push_back(item);
  }
  ring.push_back("endchar");
  std::vector<CharStringItem> g = a;
  g.push_back("endchar");
  cff.charstrings = {
      sfnt::testing::charstring({0.0, 0.0, "rmoveto", 400.0, 700.0, -400.0, "hlineto", "endchar"}),
      sfnt::testing::charstring(g), sfnt::testing::charstring(g), sfnt::testing::charstring(ring)};
  cff.default_width = 700;
  return sfnt::testing::cff_font(b, cff);
}

TEST(DerivedMarks, TheBreveOfACubicRingIsDrawnInCubicsAndWrittenInACffFont) {
  const auto bytes = cff_ring_font().build();
  const sfnt::Font font = sfnt::Font::from_bytes(bytes);
  const auto mark = derive_mark(font, _cmap_best(font), MARK_BREVE, true, "G");
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->source, DerivedSource::ring);
  EXPECT_TRUE(std::any_of(mark->outline.begin(), mark->outline.end(),
                          [](const sfnt::PenStep& step) { return step.name == "curveTo"; }));
  // No dieresis to take the width from: 1.28 x the ring's 200 across, from
  // the ring's bottom (760), 0.51 as deep (130.6).
  const Bounds b = *outline_bounds(*mark);
  EXPECT_NEAR(b.x_min, 212, 0.5);
  EXPECT_NEAR(b.x_max, 468, 0.5);
  EXPECT_NEAR(b.y_min, 760, 0.5);
  EXPECT_NEAR(b.y_max, 890.56, 0.5);

  Options options;
  options.derive_marks = true;
  options.outlines = Outlines::any;
  const ConvertedFont converted =
      convert(sfnt::Font::from_bytes(bytes), "t-TR.otf", true, true, " TR", options);
  ASSERT_EQ(converted.result.form, ConversionResult::Form::success) << converted.result.message;
  const sfnt::Font out = sfnt::Font::from_bytes(converted.bytes);
  EXPECT_TRUE(_bounds_of_glyph(out, "breve"));
  const auto letter = _bounds_of_glyph(out, _cmap_best(out).at(0x011E));
  ASSERT_TRUE(letter);
  // No dieresis: the breve stands the rules' gap of 60 over G's top (700).
  EXPECT_NEAR(letter->y_max, 700 + 60 + 130.56, 1);
}

// The breve is drawn as designers draw one, not cut from the ring: its
// stroke tapers from the bottom to its ends, its stroke grows with the
// ring's, and it is as deep as the font's tilde suggests.
TEST(DerivedMarks, TheBreveFromTheRingTapersAndTakesItsDepthFromTheTilde) {
  const auto ring_font = [](int counter_inset, std::optional<int> tilde_height) {
    FontBuilder b = base_font();
    b.simple_glyph("Aring",
                   {rect(40, 0, 640, 700), rect(240, 760, 440, 960),
                    counter(240 + counter_inset, 760 + counter_inset, 440 - counter_inset,
                            960 - counter_inset)},
                   700)
        .map(0x00C5, "Aring");
    if (tilde_height) {
      b.rect_glyph("tilde", 40, 600, 340, 600 + *tilde_height, 300).map(0x02DC, "tilde");
    }
    return b;
  };
  const auto breve = [](const FontBuilder& b) {
    const sfnt::Font font = b.open();
    return *derive_mark(font, _cmap_best(font), MARK_BREVE, true, "G");
  };
  // The on-curve points of the breve's outline.
  const auto nodes = [](const DerivedMark& mark) {
    std::vector<sfnt::Point> points;
    for (const sfnt::PenStep& step : mark.outline) {
      if (!step.points.empty()) {
        points.push_back(step.points.back());
      }
    }
    return points;
  };
  const DerivedMark plain = breve(ring_font(50, std::nullopt));
  const Bounds box = *outline_bounds(plain);
  // At its bottom the stroke is the ring's 50, made heavier as designers'
  // breves are (1.35 x); at its ends, cut level at its top, it is thinner.
  std::vector<double> at_middle, at_top;
  for (const sfnt::Point& p : nodes(plain)) {
    if (std::abs(p.x - (box.x_min + box.x_max) / 2) < 0.5) {
      at_middle.push_back(p.y);
    }
    if (std::abs(p.y - box.y_max) < 0.5 && p.x < (box.x_min + box.x_max) / 2) {
      at_top.push_back(p.x);
    }
  }
  ASSERT_EQ(at_middle.size(), 2u);
  ASSERT_EQ(at_top.size(), 2u);
  const double bottom_stroke = std::abs(at_middle[0] - at_middle[1]);
  const double end_stroke = std::abs(at_top[0] - at_top[1]);
  EXPECT_NEAR(bottom_stroke, 67.5, 0.5);
  EXPECT_LT(end_stroke, bottom_stroke);
  EXPECT_GT(end_stroke, 0.5 * bottom_stroke);
  // A heavier ring, a heavier breve.
  EXPECT_GT(*mean_stroke(breve(ring_font(70, std::nullopt)).outline), *mean_stroke(plain.outline));
  // A deeper tilde, a deeper breve; none as deep as the half ring (100 of
  // 200) would make it over a shallow tilde.
  const auto depth = [&](int tilde) {
    const Bounds b = *outline_bounds(breve(ring_font(50, tilde)));
    return b.y_max - b.y_min;
  };
  EXPECT_LT(depth(60), depth(140));
  EXPECT_LT(depth(60) / (box.x_max - box.x_min), 0.45);
}

// With the font's dieresis, circumflex and tilde the breve follows them
// all: a wider circumflex makes it wider, a taller one deeper.
TEST(DerivedMarks, TheBreveFollowsTheFontsCircumflex) {
  const auto breve_box = [](int circumflex_width, int circumflex_height) {
    FontBuilder b = find_ring_font();
    b.rect_glyph("circumflex", 40, 600, 40 + circumflex_width, 600 + circumflex_height, 300)
        .map(0x02C6, "circumflex");
    b.rect_glyph("tilde", 40, 600, 340, 680, 300).map(0x02DC, "tilde");
    const sfnt::Font font = b.open();
    return *outline_bounds(*derive_mark(font, _cmap_best(font), MARK_BREVE, true, "G"));
  };
  const Bounds narrow = breve_box(300, 150);
  const Bounds wide = breve_box(500, 150);
  const Bounds tall = breve_box(300, 250);
  EXPECT_GT(wide.x_max - wide.x_min, narrow.x_max - narrow.x_min + 50);
  EXPECT_GT(tall.y_max - tall.y_min, narrow.y_max - narrow.y_min + 10);
  EXPECT_NEAR(tall.x_max - tall.x_min, narrow.x_max - narrow.x_min, 0.5);
}

TEST(DerivedMarks, OnlyALetterWithoutAFoundMarkChanges) {
  // The same font with mark glyphs: the search finds them, the option
  // changes nothing; without the option nothing is derived.
  FontBuilder with_breve = source_cases().back().font;
  with_breve.rect_glyph("breve", 10, 520, 250, 700, 300).map(0x02D8, "breve");
  with_breve.rect_glyph("dotaccent", 100, 560, 200, 660, 300).map(0x02D9, "dotaccent");
  with_breve.simple_glyph("dieresis", {rect(20, 560, 110, 660), rect(190, 560, 280, 660)}, 300)
      .map(0x00A8, "dieresis");
  Options derive;
  derive.derive_marks = true;
  const auto bytes = with_breve.build();
  EXPECT_EQ(convert(sfnt::Font::from_bytes(bytes), "t.ttf", true, true, " TR", derive).result,
            convert(sfnt::Font::from_bytes(bytes), "t.ttf", true, true, " TR", Options{}).result);

  const auto plain = source_cases().back().font.build();
  const auto result = convert(sfnt::Font::from_bytes(plain), "t.ttf", true, true, " TR", Options{});
  for (const CreatedEntry& e : result.result.created) {
    EXPECT_EQ(e.how.find("türetildi"), std::string::npos) << e.how;
  }
  const Analysis analysis = analyze(sfnt::Font::from_bytes(plain), "t.ttf");
  EXPECT_EQ(analysis.chars[2].status, LetterStatus::missing_deps);
  EXPECT_EQ(analysis.chars[2].detail, "Breve (˘) bulunamadı — ă/ŭ veya ˘ gerekli");
}

} // namespace
} // namespace turkify
