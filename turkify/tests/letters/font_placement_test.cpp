// Placement as the font would: the arithmetic of ink bands and slants, the
// font's anchors and the rules it changes on tiny fonts (exact offsets), and
// the anchors of a real font against HarfBuzz.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>

#include "conversion.h"
#include "external_tools.h"
#include "gsub_builder.h"
#include "letters/font_placement.h"
#include "letters/mark_discovery.h"
#include "mark_lookup.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using sfnt::Point;
using sfnt::testing::run_program;
using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;
using testing::with_mark_lookup;
using Json = nlohmann::ordered_json;

// --- Arithmetic ----------------------------------------------------------------

TEST(Slant, IsTheItalicAngleElseTheCaretSlope) {
  const double tan12 = std::tan(12 * std::numbers::pi / 180);
  const struct {
    double angle;
    std::optional<sfnt::CaretSlope> caret;
    double slant;
  } cases[] = {
      {0, std::nullopt, 0},
      {0, sfnt::CaretSlope{1, 0}, 0},
      {-12, std::nullopt, tan12},
      {-12, sfnt::CaretSlope{1000, 100}, tan12}, // the angle wins
      {12, std::nullopt, -tan12},                // leaning left
      {0, sfnt::CaretSlope{1000, 213}, 0.213},
      {0, sfnt::CaretSlope{0, 1}, 0}, // a caret without rise says nothing
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(slant_of(c.angle, c.caret), c.slant, 1e-12) << c.angle;
  }
}

TEST(InkBand, IsTheTopOrBottomTwelfthOfTheHeightMeasuredInItsMiddle) {
  const Bounds base{40, -10, 640, 710}; // 720 high: bands of 86.4
  const struct {
    bool below;
    InkBand band;
  } cases[] = {{false, {623.6, 710, 666.8}}, {true, {-10, 76.4, 33.2}}};
  for (const auto& c : cases) {
    const InkBand band = ink_band(base, c.below);
    EXPECT_NEAR(band.y_low, c.band.y_low, 1e-9);
    EXPECT_NEAR(band.y_high, c.band.y_high, 1e-9);
    EXPECT_NEAR(band.y_measured, c.band.y_measured, 1e-9);
  }
}

sfnt::PenStep step(const char* name, std::vector<Point> points, bool implied_end = false) {
  return {name, std::move(points), implied_end};
}

TEST(InkExtent, FollowsLinesAndCurvesInsideTheBand) {
  const std::vector<sfnt::PenStep> triangle{step("moveTo", {{0, 0}}), step("lineTo", {{100, 0}}),
                                            step("lineTo", {{50, 100}}), step("closePath", {})};
  // y = 200 t (1 - t) over x = 100 t: at 40 where t (1 - t) = 0.2.
  const std::vector<sfnt::PenStep> arch{
      step("moveTo", {{0, 0}}), step("qCurveTo", {{50, 100}, {100, 0}}), step("closePath", {})};
  // Off-curve points only, closing on the implied points between them: the
  // arc from (100, 50) to (50, 100) reaches 90 at t = 1 - sqrt(0.2).
  const std::vector<sfnt::PenStep> round{
      step("qCurveTo", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true), step("closePath", {})};
  // Two off-curve points in a row with the on-curve point (50, 100) between
  // them implied: y = 200 t - 100 t^2 on the first curve reaches 70 at
  // t = 1 - sqrt(0.3), where x = 50 t^2; the second mirrors it.
  const std::vector<sfnt::PenStep> hump{step("moveTo", {{0, 0}}),
                                        step("qCurveTo", {{0, 100}, {100, 100}, {100, 0}}),
                                        step("closePath", {})};
  const double round_edge = 50 * std::pow(1 - std::sqrt(0.2), 2);
  const double hump_edge = 50 * std::pow(1 - std::sqrt(0.3), 2);
  const struct {
    const char* what;
    const std::vector<sfnt::PenStep>& steps;
    double low, high;
    std::optional<std::pair<double, double>> extent;
  } cases[] = {
      {"triangle, top band", triangle, 80, 100, std::pair{40.0, 60.0}},
      {"triangle, across the base", triangle, -5, 20, std::pair{0.0, 100.0}},
      {"triangle, above it", triangle, 101, 120, std::nullopt},
      {"triangle, touching its apex", triangle, 100, 120, std::pair{50.0, 50.0}},
      {"arch", arch, 40, 60,
       std::pair{100 * (0.5 - std::sqrt(0.05)), 100 * (0.5 + std::sqrt(0.05))}},
      {"arch, its foot", arch, 0, 10, std::pair{0.0, 100.0}},
      {"round contour", round, 90, 100, std::pair{round_edge, 100 - round_edge}},
      {"hump", hump, 70, 80, std::pair{hump_edge, 100 - hump_edge}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto extent = ink_x_extent(c.steps, c.low, c.high);
    ASSERT_EQ(extent.has_value(), c.extent.has_value());
    if (extent) {
      EXPECT_NEAR(extent->first, c.extent->first, 1e-9);
      EXPECT_NEAR(extent->second, c.extent->second, 1e-9);
    }
  }
}

TEST(FontVerticalRules, ScaleTheGapsAndToleranceWithTheEm) {
  const Bounds base{40, -10, 640, 710};
  const Bounds dieresis{20, 560, 280, 660};
  const VerticalRules at_2000 = font_vertical_rules(2000);
  EXPECT_EQ(vertical_offset(MARK_DIERESIS, base, dieresis, std::pair{0, 0}, false, true, at_2000),
            710 + 120 - 560);
  EXPECT_EQ(vertical_offset(MARK_DIERESIS, base, dieresis, std::pair{0, 0}, false, false, at_2000),
            710 + 80 - 560);
  // A cedilla whose top stands 60 high: inside the tolerance of 80 at 2000
  // units, moved at 1000 (drop 16 and 8).
  const Bounds cedilla{100, -140, 200, 60};
  EXPECT_EQ(vertical_offset(MARK_CEDILLA, base, cedilla, std::pair{0, 0}, false, false, at_2000),
            0);
  EXPECT_EQ(vertical_offset(MARK_CEDILLA, base, Bounds{100, -100, 200, 100}, std::pair{0, 0}, false,
                            false, at_2000),
            -10 - 100 - 16);
  EXPECT_EQ(vertical_offset(MARK_CEDILLA, base, cedilla, std::pair{0, 0}, false, false,
                            font_vertical_rules(1000)),
            -10 - 60 - 8);
  // A mark without bounds is assumed to reach 400 below its origin.
  EXPECT_EQ(vertical_offset(MARK_BREVE, base, std::nullopt, std::pair{0, 0}, false, true, at_2000),
            710 + 120 + 400);
  // A donor carrying the mark at (0, 0) gives its height.
  EXPECT_EQ(vertical_offset(MARK_DIERESIS, base, dieresis, std::pair{0, 0}, true, false,
                            font_vertical_rules(1000)),
            0);
}

// --- Tiny fonts ------------------------------------------------------------------

// The created entries of a conversion, by letter: "glyph how".
std::map<std::string, std::string> created(const sfnt::Font& font, Placement placement,
                                           bool only_missing = true) {
  const ConvertedFont converted = convert(sfnt::Font::from_bytes(font.to_bytes()), "out.ttf",
                                          only_missing, true, " TR", placement);
  std::map<std::string, std::string> out;
  for (const CreatedEntry& entry : converted.result.created) {
    out[entry.char_] = entry.how;
  }
  return out;
}

// Latin letters, the spacing marks and a combining breve drawn left of its
// origin, as combining marks are.
FontBuilder combining_breve_font() {
  FontBuilder b = latin_font();
  add_marks(b);
  b.rect_glyph("brevecomb", -250, 520, -10, 700, 0).map(0x0306, "brevecomb");
  return b;
}

TEST(Anchors, PutTheSpacingMarksCentreWhereTheyPutTheCombiningMarks) {
  for (const bool extension : {false, true}) {
    SCOPED_TRACE(extension ? "behind an Extension lookup" : "plain lookup");
    FontBuilder b = combining_breve_font();
    with_mark_lookup(b, {{"brevecomb", -130, 500}}, {{"G", 350, 712}, {"g", 240, 500}}, extension);
    const auto how = created(b.open(), Placement::font);
    // The anchors centre the combining breve on 350 over G, 240 over g; the
    // spacing breve (centre 130) goes there at the height of its rules.
    EXPECT_EQ(how.at("Ğ"), "G+breve @(220,252) (çapa)");
    EXPECT_EQ(how.at("ğ"), "g+breve @(110,20) (çapa)");
    // The fixed rules know no anchors (G's optical centre 388, breve's 130).
    EXPECT_EQ(created(b.open(), Placement::rules).at("Ğ"), "G+breve @(258,252)");
  }
}

TEST(Anchors, PlaceTheMarkFoundWhenItIsCovered) {
  FontBuilder b = combining_breve_font();
  with_mark_lookup(b, {{"breve", 130, 500}, {"brevecomb", -130, 500}}, {{"G", 350, 712}});
  const auto how = created(b.open(), Placement::font);
  EXPECT_EQ(how.at("Ğ"), "G+breve @(220,212) (çapa)");
  // g has no anchor: the rules as the font would have them.
  EXPECT_EQ(how.at("ğ").find("(çapa)"), std::string::npos) << how.at("ğ");
}

TEST(Anchors, CarryADonorsMarkToTheNewBase) {
  // ă carries the breve at (30, 10) over a, whose anchor stands 10 right of
  // g's: g takes the breve 10 further left, at ă's height.
  FontBuilder b = combining_breve_font();
  b.rect_glyph("a", 40, -10, 440, 500, 700).map('a', "a");
  b.composite("abreve", {{"a", 0, 0}, {"breve", 30, 10}}, 700).map(0x0103, "abreve");
  with_mark_lookup(b, {{"brevecomb", -130, 500}},
                   {{"a", 250, 500}, {"g", 240, 500}, {"G", 350, 712}});
  const auto how = created(b.open(), Placement::font);
  EXPECT_EQ(how.at("ğ"), "g+breve @(20,10) via a (çapa)");
  EXPECT_EQ(how.at("Ğ"), "G+breve @(130,222) via a (çapa)");
}

// Over capitals the font's capital marks: GSUB's `case` form of the
// combining breve, placed by its own anchors, and forms found by name.
TEST(CapitalForms, TakeTheCaseSubstitutionWithItsOwnAnchors) {
  FontBuilder b = combining_breve_font();
  b.rect_glyph("brevecomb.cap", -240, 600, -20, 680, 0); // flatter, found by its name
  b.rect_glyph("brevecomb.alt", -240, 560, -20, 640, 0);
  const sfnt::Font plain = b.open();
  b.raw_table("GSUB",
              sfnt::testing::single_substitution_gsub(
                  "case", {{*plain.glyph_id("brevecomb"), *plain.glyph_id("brevecomb.alt")}}));
  with_mark_lookup(b, {{"brevecomb.alt", -130, 450}}, {{"G", 350, 712}, {"g", 240, 500}});
  const auto how = created(b.open(), Placement::font);
  // The substitution wins over the name; only capitals take it.
  EXPECT_EQ(how.at("Ğ"), "G+brevecomb.alt @(480,262) (çapa)");
  EXPECT_EQ(how.at("ğ").find("brevecomb"), std::string::npos) << how.at("ğ");
  EXPECT_EQ(created(b.open(), Placement::rules).at("Ğ"), "G+breve @(258,252)");
}

TEST(CapitalForms, FoundByNameKeepTheirHeightWhenDrawnClearOfTheBase) {
  FontBuilder b = latin_font();
  add_marks(b);
  // Dotaccent lies above I (top 700) as drawn; dieresis.uc overlaps O's top
  // (710) and goes a capital's gap above it.
  b.rect_glyph("Dotaccent", 100, 740, 200, 820, 300);
  b.simple_glyph("dieresis.uc", {rect(20, 520, 110, 600), rect(190, 520, 280, 600)}, 300);
  const auto how = created(b.open(), Placement::font);
  EXPECT_EQ(how.at("İ"), "I+Dotaccent @(0,0)");
  EXPECT_EQ(how.at("Ö"), "O+dieresis.uc @(190,250)"); // 710 + 60 - 520
  // ö, built after Ö, takes the plain dieresis rather than Ö's capital one.
  EXPECT_EQ(how.at("ö"), "o+dieresis @(100,-10)");
  const auto rules = created(b.open(), Placement::rules);
  EXPECT_EQ(rules.at("İ").find("Dotaccent"), std::string::npos) << rules.at("İ");
  EXPECT_EQ(rules.at("Ö").find(".uc"), std::string::npos) << rules.at("Ö");
}

TEST(Anchors, LeaveADonorThatDisagreesWithItsOwnAnchors) {
  // a's anchor puts the combining breve at (380, 0). ă carrying it 10 units
  // higher is carried to g; ă carrying it 40 right and 40 up (more than 2 %
  // of the em) is not, and g takes the breve where its own anchor says.
  const struct {
    int dx, dy;
    const char* g;
  } cases[] = {
      {380, 10, "g+brevecomb @(370,10) via a (çapa)"},
      {420, 40, "g+brevecomb @(370,0) via a (çapa)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.g);
    FontBuilder b = combining_breve_font();
    b.rect_glyph("a", 40, -10, 440, 500, 700).map('a', "a");
    b.composite("abreve", {{"a", 0, 0}, {"brevecomb", c.dx, c.dy}}, 700).map(0x0103, "abreve");
    with_mark_lookup(b, {{"brevecomb", -130, 500}}, {{"a", 250, 500}, {"g", 240, 500}});
    EXPECT_EQ(created(b.open(), Placement::font).at("ğ"), c.g);
  }
}

TEST(Anchors, LeaveAnAnchorFarFromTheBasesTop) {
  // u's anchor copied from U stands 200 above u's top (500), 20 % of the
  // em: ü takes neither it nor ä's mark carried by it, but ä's height.
  const struct {
    std::int16_t u_anchor_y;
    const char* u;
  } cases[] = {
      {520, "u+dieresis @(100,20) via a (çapa)"},
      {700, "u+dieresis @(100,0) via a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u_anchor_y);
    FontBuilder b = latin_font();
    add_marks(b);
    b.rect_glyph("a", 40, -10, 440, 500, 700).map('a', "a");
    b.rect_glyph("dieresiscomb", -130, 560, 130, 660, 0).map(0x0308, "dieresiscomb");
    b.composite("adieresis", {{"a", 0, 0}, {"dieresis", 100, 0}}, 700).map(0x00E4, "adieresis");
    with_mark_lookup(b, {{"dieresis", 150, 500}, {"dieresiscomb", 0, 500}},
                     {{"a", 250, 500}, {"u", 250, c.u_anchor_y}, {"U", 330, 700}});
    EXPECT_EQ(created(b.open(), Placement::font).at("ü"), c.u);
  }
}

TEST(FontDonors, GiveTheDotTheHeightOfTheDesignersOtherDottedCapitals) {
  // No İ to lend the dot: Ė, else Ż, says how high the designer sets it.
  const struct {
    bool e_dot;
    const char* i;
  } cases[] = {{true, "I+dotaccent @(0,150) via E"}, {false, "I+dotaccent @(0,100) via Z"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    FontBuilder b = latin_font();
    add_marks(b);
    b.rect_glyph("E", 40, 0, 600, 700, 700).map('E', "E");
    b.rect_glyph("Z", 40, 0, 600, 700, 700).map('Z', "Z");
    b.composite("Zdotaccent", {{"Z", 0, 0}, {"dotaccent", 170, 100}}, 700)
        .map(0x017B, "Zdotaccent");
    if (c.e_dot) {
      b.composite("Edotaccent", {{"E", 0, 0}, {"dotaccent", 170, 150}}, 700)
          .map(0x0116, "Edotaccent");
    }
    EXPECT_EQ(created(b.open(), Placement::font).at("İ"), c.i);
    // The fixed rules know only İ and ſ: a capital's gap above I.
    EXPECT_EQ(created(b.open(), Placement::rules).at("İ"), "I+dotaccent @(0,200)");
  }
}

TEST(FontDonors, TakeNoCommaBelowFromTCedillaForTheFontsCedilla) {
  // Ţ drawn with a comma below (as Romanian writes it) lends no cedilla
  // while the font has its own; drawn with the cedilla it lends it.
  const struct {
    const char* mark;
    const char* c;
  } cases[] = {{"commabelow", "C+cedilla @(170,0)"}, {"cedilla", "C+cedilla @(170,-20) via T"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mark);
    FontBuilder b = latin_font();
    add_marks(b);
    b.rect_glyph("commabelow", 120, -180, 180, -40, 300);
    b.rect_glyph("T", 40, 0, 600, 700, 700).map('T', "T");
    b.composite("Tcedilla", {{"T", 0, 0}, {c.mark, 170, -20}}, 700).map(0x0162, "Tcedilla");
    EXPECT_EQ(created(b.open(), Placement::font).at("Ç"), c.c);
    EXPECT_EQ(created(b.open(), Placement::rules).at("Ç"),
              std::string("C+") + c.mark + " @(170,-20) via T");
  }
}

TEST(Witnesses, CentreTheMarkWhereTheDesignersLettersOnTheBaseCentreTheirs) {
  // Ĝ's circumflex centred on 300 and Ǧ's caron on 320 over G (its ink
  // centre 340): two of them put Ğ's breve (centre 130) on 310, by the
  // rules' height or the anchors'; one alone says nothing. (Set at
  // different heights, they lend the breve none.)
  const struct {
    int witnesses;
    bool anchors;
    const char* g;
  } cases[] = {
      {1, false, "G+breve @(210,252)"},
      {2, false, "G+breve @(180,252)"},
      {2, true, "G+breve @(180,252) (çapa)"},
      {3, false, "G+breve @(190,252)"}, // Ġ's dot on 400: the median 320, not the mean 340
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.g);
    FontBuilder b = combining_breve_font();
    b.rect_glyph("circumflex", 0, 540, 200, 680, 300);
    b.rect_glyph("caron", 0, 540, 200, 680, 300);
    b.composite("Gcircumflex", {{"G", 0, 0}, {"circumflex", 200, 200}}, 700)
        .map(0x011C, "Gcircumflex");
    if (c.witnesses >= 2) {
      b.composite("Gcaron", {{"G", 0, 0}, {"caron", 220, 230}}, 700).map(0x01E6, "Gcaron");
    }
    if (c.witnesses >= 3) {
      b.composite("Gdotaccent", {{"G", 0, 0}, {"dotaccent", 250, 200}}, 700)
          .map(0x0120, "Gdotaccent");
    }
    if (c.anchors) {
      with_mark_lookup(b, {{"brevecomb", -130, 500}}, {{"G", 350, 712}});
    }
    EXPECT_EQ(created(b.open(), Placement::font).at("Ğ"), c.g);
    EXPECT_EQ(created(b.open(), Placement::rules).at("Ğ"), "G+breve @(258,252)");
  }
}

TEST(Witnesses, GiveAMarkWithoutDonorTheHeightTheLettersOfItsCaseShare) {
  // ô and û set a circumflex drawn as high as the breve (bottom 520 or
  // 620) at one height, or not: ğ, with no donor, takes that height or
  // the rules' 500 + 40 - 520.
  const struct {
    int circumflex_bottom, u_height;
    int g_y;
  } cases[] = {{520, 0, 0}, {520, 30, 20}, {620, 0, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.circumflex_bottom) + " " + std::to_string(c.u_height));
    FontBuilder b = latin_font();
    add_marks(b);
    b.rect_glyph("circumflex", 10, c.circumflex_bottom, 250, c.circumflex_bottom + 150, 300);
    b.composite("ocircumflex", {{"o", 0, 0}, {"circumflex", 120, 0}}, 700)
        .map(0x00F4, "ocircumflex");
    b.composite("ucircumflex", {{"u", 0, 0}, {"circumflex", 120, c.u_height}}, 700)
        .map(0x00FB, "ucircumflex");
    EXPECT_EQ(created(b.open(), Placement::font).at("ğ"),
              "g+breve @(110," + std::to_string(c.g_y) + ")");
    EXPECT_EQ(created(b.open(), Placement::rules).at("ğ"), "g+breve @(138,20)");
  }
}

TEST(FontRules, CentreTheMarkOnTheInkNearItWithoutTheBiasTable) {
  FontBuilder b = latin_font();
  add_marks(b);
  // A G whose spur reaches right only near the baseline, and a C narrow at
  // its foot: the boxes are those of the rectangles of latin_font().
  b.simple_glyph("G", {rect(40, -12, 500, 712), rect(500, -12, 640, 300)}, 700);
  b.simple_glyph("C", {rect(40, 200, 600, 710), rect(200, -10, 400, 200)}, 700);
  const auto how = created(b.open(), Placement::font);
  // Ink of G's top band 40..500: centre 270, breve centre 130.
  EXPECT_EQ(how.at("Ğ"), "G+breve @(140,252)");
  // C's foot 200..400: centre 300, cedilla centre 150; its top 0 stays.
  EXPECT_EQ(how.at("Ç"), "C+cedilla @(150,0)");
  const auto rules = created(b.open(), Placement::rules);
  EXPECT_EQ(rules.at("Ğ"), "G+breve @(258,252)");
  EXPECT_EQ(rules.at("Ç"), "C+cedilla @(170,0)");
}

TEST(FontRules, CentreTheBreveOnGsBodyUnderItsEar) {
  FontBuilder b = latin_font();
  add_marks(b);
  // A bowl 40..440 with an ear reaching to 560 at its top: the top band
  // (434..520) would give 300, the body band (130..390) gives 240.
  b.simple_glyph("g", {rect(40, 0, 440, 500), rect(440, 420, 560, 520), rect(300, -200, 440, 0)},
                 700);
  EXPECT_EQ(created(b.open(), Placement::font).at("ğ"), "g+breve @(110,40)"); // 240 - 130
  EXPECT_EQ(created(b.open(), Placement::rules).at("ğ"), "g+breve @(206,40)");
}

TEST(FontRules, KeepHalfOfTheDonorCedillasOffsetFromItsBasesInk) {
  FontBuilder b = latin_font();
  add_marks(b);
  // Ç's cedilla centre lies at 120 + 150 = 270, 50 left of C's foot (320).
  b.composite("Ccedilla", {{"C", 0, 0}, {"cedilla", 120, -5}}, 700).map(0x00C7, "Ccedilla");
  const auto how = created(b.open(), Placement::font);
  // S's foot centre 300, moved by half of -50: 275 - 150.
  EXPECT_EQ(how.at("Ş"), "S+cedilla @(125,-5) via C");
  // ç by anchors would be the same; here c's foot 240, 25 left: 215 - 150.
  EXPECT_EQ(how.at("ç"), "c+cedilla @(65,-5) via C");
  EXPECT_EQ(created(b.open(), Placement::rules).at("Ş"), "S+cedilla @(140,-5) via C");
}

TEST(FontRules, MoveTheCentreAlongTheItalicAngle) {
  FontBuilder b = latin_font();
  add_marks(b);
  b.italic_angle(-12);
  const auto how = created(b.open(), Placement::font);
  // O 40..640, band measured at 666.8; the dieresis (y 210) centred at 820:
  // 340 + tan 12° x 153.2 - 150 = 222.56.
  EXPECT_EQ(how.at("Ö"), "O+dieresis @(223,210)");
  // C 40..600, band measured at 33.2; the cedilla centred at -100:
  // 320 - tan 12° x 133.2 - 150 = 141.69.
  EXPECT_EQ(how.at("Ç"), "C+cedilla @(142,0)");
  // Upright the same letters sit on the centres.
  const auto upright = created(
      [] {
        FontBuilder u = latin_font();
        add_marks(u);
        return u.open();
      }(),
      Placement::font);
  EXPECT_EQ(upright.at("Ö"), "O+dieresis @(190,210)");
}

TEST(FontRules, FollowTheCaretSlopeWhenTheItalicAngleIsZero) {
  FontBuilder b = latin_font();
  add_marks(b);
  b.italic_angle(-12); // hhea caret 1000 : 213
  std::vector<std::uint8_t> bytes = b.build();
  const auto [post, length] = b.table_layout().at("post");
  ASSERT_GE(length, 8u);
  std::fill(bytes.begin() + post + 4, bytes.begin() + post + 8, 0); // italicAngle 0
  const sfnt::Font font = sfnt::Font::from_bytes(bytes);
  ASSERT_EQ(font.italic_angle(), 0);
  // 340 + 0.213 x 153.2 - 150 = 222.63.
  EXPECT_EQ(created(font, Placement::font).at("Ö"), "O+dieresis @(223,210)");
}

// A stem from (x, 0) leaning by `slope` up to `top`, 100 wide.
sfnt::testing::Contour leaning_stem(int x, int top, double slope) {
  const int run = static_cast<int>(std::lround(slope * top));
  return {{x, 0}, {x + 100, 0}, {x + 100 + run, top}, {x + run, top}};
}

TEST(FontRules, EstimateTheSlantFromTheStemsWhereTheFontDeclaresNone) {
  // O 40..640, its band measured at 666.8, the dieresis centred at 820:
  // 340 + slant x 153.2 - 150.
  const struct {
    double slope;
    bool italic_bit;
    const char* o;
  } cases[] = {
      {0.2, false, "O+dieresis @(221,210)"},  // obviously slanted
      {0.05, false, "O+dieresis @(190,210)"}, // a lean of 3°: upright unless declared
      {0.05, true, "O+dieresis @(198,210)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.slope) + (c.italic_bit ? " italic" : ""));
    FontBuilder b = latin_font();
    add_marks(b);
    b.simple_glyph("I", {leaning_stem(100, 700, c.slope)}, 400);
    b.simple_glyph("l", {leaning_stem(100, 750, c.slope)}, 400).map('l', "l");
    b.simple_glyph("H", {leaning_stem(40, 700, c.slope), leaning_stem(500, 700, c.slope)}, 700)
        .map('H', "H");
    std::vector<std::uint8_t> bytes = b.build();
    if (c.italic_bit) {
      bytes[b.table_layout().at("head").first + 45] |= 0x02; // macStyle Italic
    }
    const sfnt::Font font = sfnt::Font::from_bytes(bytes);
    ASSERT_EQ(font.italic_angle(), 0);
    EXPECT_EQ(created(font, Placement::font).at("Ö"), c.o);
    EXPECT_EQ(created(font, Placement::rules).at("Ö"), "O+dieresis @(190,210)");
  }
}

// A variable font whose lean axis shears every glyph and declares no angle:
// the slant at the axis end is measured on the stems there, so a new letter's
// mark is the upright one's sheared with the rest, (x + y/4, y): a mark put
// by the rules as the font would have them, and one derived from a dieresis.
TEST(FontRules, FollowTheStemsLeanAtEachLocationOfAVariableFont) {
  Options options(Placement::font);
  options.derive_marks = true;
  const ConvertedFont converted = convert(sfnt::Font::open(testing::testdata_font("Lean-VF.ttf")),
                                          "out.ttf", false, true, " TR", options);
  ASSERT_EQ(converted.result.form, ConversionResult::Form::success) << converted.result.message;
  sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
  const CodepointMap cmap = _cmap_best(font);
  for (const std::uint32_t cp : {0x00DCu, 0x0130u}) { // Ü, İ
    SCOPED_TRACE(cp);
    ASSERT_TRUE(cmap.contains(cp));
    const Offset upright = _component_xy(font.glyph(cmap.at(cp)).components.at(1));
    font.set_location({1.0});
    const Offset leaning = _component_xy(font.glyph(cmap.at(cp)).components.at(1));
    font.set_location({});
    ASSERT_GT(upright.y, 0);
    EXPECT_NEAR(leaning.x, upright.x + upright.y / 4.0, 1);
    EXPECT_EQ(leaning.y, upright.y);
  }
}

TEST(FontRules, TakeADonorsHeightAtZeroAndFromADonorOfTheSameCase) {
  FontBuilder b = latin_font();
  add_marks(b);
  b.rect_glyph("a", 40, -10, 440, 510, 700).map('a', "a");
  b.rect_glyph("t", 40, -10, 300, 600, 400).map('t', "t");
  b.composite("adieresis", {{"a", 0, 0}, {"dieresis", 0, 0}}, 700).map(0x00E4, "adieresis");
  b.composite("Ccedilla", {{"C", 0, 0}, {"cedilla", 120, -5}}, 700).map(0x00C7, "Ccedilla");
  b.composite("tcedilla", {{"t", 0, 0}, {"cedilla", 80, -7}}, 400).map(0x0163, "tcedilla");
  const auto font = created(b.open(), Placement::font);
  const auto rules = created(b.open(), Placement::rules);
  // ä at (0, 0): the rules ignore it (510 + 40 - 560 = -10), the font's
  // way takes its height.
  EXPECT_EQ(rules.at("ö"), "o+dieresis @(100,-10) via a");
  EXPECT_EQ(font.at("ö"), "o+dieresis @(100,0) via a");
  // ç: Ç comes first in the donor order, ţ is of ç's own case (whose
  // cedilla sits 60 right of t's foot: c's foot 240 + 30 - 150).
  EXPECT_EQ(rules.at("ç"), "c+cedilla @(90,-5) via C");
  EXPECT_EQ(font.at("ç"), "c+cedilla @(120,-7) via t");
}

TEST(FontRules, KeepTheMarksDistanceAboveADonorBaseOfAnotherHeight) {
  // Ä carries the dieresis at 250 over A; U's top is 700. A 20 taller (2 %
  // of the em) lends its height, A 60 taller its distance above the base.
  const struct {
    int a_top;
    const char* u;
  } cases[] = {
      {720, "U+dieresis @(180,250) via A"},
      {760, "U+dieresis @(180,190) via A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a_top);
    FontBuilder b = latin_font();
    add_marks(b);
    b.rect_glyph("A", 20, 0, 680, c.a_top, 700).map('A', "A");
    b.composite("Adieresis", {{"A", 0, 0}, {"dieresis", 200, 250}}, 700).map(0x00C4, "Adieresis");
    EXPECT_EQ(created(b.open(), Placement::font).at("Ü"), c.u);
    EXPECT_EQ(created(b.open(), Placement::rules).at("Ü"), "U+dieresis @(180,250) via A");
  }
}

TEST(FontRules, AreThoseOfTheFixedRulesForPlainUprightLetters) {
  // Rectangles, no bias letter, 1000 units, no donor: nothing to change.
  FontBuilder b = latin_font();
  add_marks(b);
  const auto font = created(b.open(), Placement::font);
  const auto rules = created(b.open(), Placement::rules);
  for (const char* letter : {"Ç", "ç", "İ", "Ö", "Ü"}) {
    EXPECT_EQ(font.at(letter), rules.at(letter)) << letter;
  }
  // ö and ü take the new Ö's dieresis: a donor of the other case, so at
  // its distance above the base in both placements (not 210, its height).
  EXPECT_EQ(font.at("ö"), "o+dieresis @(100,10) via O");
  EXPECT_EQ(rules.at("ö"), "o+dieresis @(100,10) via O");
  EXPECT_EQ(font.at("ü"), "u+dieresis @(100,10) via o");
}

TEST(PlacementNames, AreRulesAndFont) {
  EXPECT_EQ(placement_from_name("rules"), Placement::rules);
  EXPECT_EQ(placement_from_name("font"), Placement::font);
  for (const char* name : {"", "Font", "anchors", "rules "}) {
    try {
      placement_from_name(name);
      ADD_FAILURE() << name;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "Geçersiz yerleşim: " + std::string(name) + " (\"rules\" ya da \"font\" olmalı)");
    }
  }
}

// --- A real font -------------------------------------------------------------------

// How HarfBuzz sets "base + combining mark": the mark glyph it shows and
// the mark's origin from the base's; none when it gives other glyphs.
struct Shaped {
  std::string mark;
  Offset offset;
};
std::optional<Shaped> harfbuzz_mark(const std::filesystem::path& font, const std::string& text) {
  const auto run = run_program(
      "/usr/bin/hb-shape", {"--output-format=json", "--font-file", font.string(), "--text", text});
  if (run.exit_code != 0) {
    throw std::runtime_error(run.errors);
  }
  const Json glyphs = Json::parse(run.output);
  if (glyphs.size() != 2 || glyphs[0]["dx"] != 0 || glyphs[0]["dy"] != 0) {
    return std::nullopt;
  }
  return Shaped{glyphs[1]["g"], Offset{glyphs[0]["ax"].get<int>() + glyphs[1]["dx"].get<int>(),
                                       glyphs[1]["dy"].get<int>()}};
}

// Letter, its base and combining mark in UTF-8.
const std::map<std::string, std::string> DECOMPOSED{
    {"Ç", "C\u0327"}, {"ç", "c\u0327"}, {"Ğ", "G\u0306"}, {"ğ", "g\u0306"},
    {"İ", "I\u0307"}, {"Ö", "O\u0308"}, {"ö", "o\u0308"}, {"Ş", "S\u0327"},
    {"ş", "s\u0327"}, {"Ü", "U\u0308"}, {"ü", "u\u0308"},
};

// Each letter's combining mark.
const std::map<std::string, std::uint32_t> COMBINING{
    {"Ç", 0x0327}, {"ç", 0x0327}, {"Ğ", 0x0306}, {"ğ", 0x0306}, {"İ", 0x0307}, {"Ö", 0x0308},
    {"ö", 0x0308}, {"Ş", 0x0327}, {"ş", 0x0327}, {"Ü", 0x0308}, {"ü", 0x0308},
};

double centre_x(const sfnt::Font& font, const std::string& glyph) {
  const auto bounds = _bounds_of_glyph(font, glyph);
  return bounds ? (bounds->x_min + bounds->x_max) / 2 : 0;
}

// Where HarfBuzz shows the same mark glyph (over capitals DejaVu swaps in
// its capital marks, which may hang elsewhere), both put it at one place;
// a spacing mark kept where HarfBuzz shows the combining one has its centre
// where HarfBuzz puts the combining mark's.
TEST(RealFontAnchors, PutTheMarkWhereHarfBuzzPutsTheCombiningMark) {
#ifdef _WIN32
  GTEST_SKIP() << "hb-shape is a Linux program, which a Windows test cannot start";
#endif
  if (!std::filesystem::exists("/usr/bin/hb-shape")) {
    GTEST_SKIP() << "hb-shape is not installed";
  }
  int compared = 0;
  for (const char* file : {"DejaVuSans-latin-marks.ttf", "DejaVuSans-Oblique-latin-marks.ttf"}) {
    SCOPED_TRACE(file);
    const auto path = testing::testdata_font(file);
    const ConvertedFont converted =
        convert(sfnt::Font::open(path), "out.ttf", true, true, " TR", Placement::font);
    const sfnt::Font result = sfnt::Font::from_bytes(converted.bytes);
    const sfnt::CodepointMap result_map = *result.best_unicode_map();
    int anchored = 0;
    for (const CreatedEntry& entry : converted.result.created) {
      const std::string letter = entry.char_;
      if (!entry.how.ends_with(" (çapa)")) {
        continue;
      }
      ++anchored;
      const auto shaped = harfbuzz_mark(path, DECOMPOSED.at(letter));
      ASSERT_TRUE(shaped) << letter;
      const auto& mark = result.glyph(entry.glyph).components.at(1);
      const Offset offset = _component_xy(mark);
      if (shaped->mark != mark.glyph_name) {
        const auto combining = result_map.find(COMBINING.at(letter));
        if (combining == result_map.end() || combining->second != shaped->mark) {
          continue;
        }
        ++compared;
        EXPECT_NEAR(offset.x + centre_x(result, mark.glyph_name),
                    shaped->offset.x + centre_x(result, shaped->mark), 1)
            << letter << ": " << entry.how;
        continue;
      }
      ++compared;
      EXPECT_EQ(offset.x, shaped->offset.x) << letter << ": " << entry.how;
      EXPECT_EQ(offset.y, shaped->offset.y) << letter << ": " << entry.how;
    }
    // Every letter of the upright font; in the oblique one C, c, S and s
    // have no cedilla anchor.
    EXPECT_EQ(anchored, std::string(file).find("Oblique") == std::string::npos ? 11 : 7);
  }
  EXPECT_GE(compared, 10);
}

} // namespace
} // namespace turkify
