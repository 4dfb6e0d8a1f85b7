// Analysis and conversion decide each letter with one planner: every letter
// the analysis marks to be built is built, with the mark it names, and no
// other, in either placement, with marks from the outlines or without.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "analysis.h"
#include "repertoire.h"
#include "test_fonts.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

// A font whose only dieresis is in Ü: Ö takes it, ö then takes Ö's (Ö
// comes before Ü among the donors of a small letter).
FontBuilder dieresis_in_u_only() {
  FontBuilder b = latin_font();
  b.rect_glyph("umlaut", 20, 760, 280, 860, 0);
  b.composite("Udieresis", {{"U", 0, 0}, {"umlaut", 170, 0}}).map(0x00DC, "Udieresis");
  return b;
}

// A font whose i is one contour: no dot can be cut from it.
FontBuilder one_contour_i() {
  FontBuilder b = latin_font();
  add_marks(b);
  b.rect_glyph("i", 100, 0, 200, 700, 300);
  return b;
}

void expect_analysis_matches_conversion(const sfnt::Font& font, const Options& options) {
  const Analysis analysis = analyze(font, "font.ttf", options);
  const ConvertedFont converted =
      convert(sfnt::Font::from_bytes(font.to_bytes()), "out.ttf", true, true, " TR", options);
  std::map<std::string, std::string> created;
  for (const CreatedEntry& entry : converted.result.created) {
    created[entry.char_] = entry.how;
  }
  for (const CharStatus& c : analysis.chars) {
    SCOPED_TRACE(c.char_ + ": " + c.detail);
    const auto built = created.find(c.char_);
    if (c.status != LetterStatus::will_create) {
      EXPECT_EQ(built, created.end());
      continue;
    }
    ASSERT_NE(built, created.end());
    EXPECT_EQ(c.how, built->second);
    if (c.mark_kind) {
      // A mark from the outlines is named by where it came from.
      EXPECT_TRUE(c.detail.starts_with("işaret: ")) << c.detail;
      EXPECT_NE(c.how.find("+" + c.mark_name + " @"), std::string::npos) << c.how;
    }
  }
  EXPECT_EQ(analysis.can_convert, !created.empty());
}

TEST(OnePlan, EveryLetterTheAnalysisPromisesIsBuiltWithTheMarkItNames) {
  const struct {
    const char* what;
    sfnt::Font font;
  } cases[] = {
      {"spacing marks",
       [] {
         FontBuilder b = latin_font();
         return add_marks(b).open();
       }()},
      {"a dieresis only in Ü", dieresis_in_u_only().open()},
      {"i of one contour", one_contour_i().open()},
      {"DejaVu Sans", sfnt::Font::open(testing::testdata_font("DejaVuSans-latin-marks.ttf"))},
      {"DejaVu Sans Oblique",
       sfnt::Font::open(testing::testdata_font("DejaVuSans-Oblique-latin-marks.ttf"))},
      {"FreeSerif", sfnt::Font::open(testing::testdata_font("FreeSerif-ascii-marks.ttf"))},
      {"Humor Sans", sfnt::Font::open(testing::testdata_font("Humor-Sans.ttf"))},
      {"Domestic Manners", sfnt::Font::open(testing::testdata_font("Domestic_Manners.ttf"))},
  };
  for (const auto& c : cases) {
    for (const Placement placement : {Placement::rules, Placement::font}) {
      for (const bool derive : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (placement == Placement::font ? ", font" : ", rules") +
                     (derive ? ", marks from outlines" : ""));
        Options options(placement);
        options.derive_marks = derive;
        expect_analysis_matches_conversion(c.font, options);
      }
    }
  }
}

CharStatus letter_of(const Analysis& analysis, std::uint32_t cp) {
  for (const CharStatus& c : analysis.chars) {
    if (c.cp == cp) {
      return c;
    }
  }
  throw std::logic_error("no such letter");
}

TEST(OnePlan, AnIThatCannotBeCutIsMissingItsDependencies) {
  const CharStatus dotless = letter_of(analyze(one_contour_i().open(), "font.ttf"), 0x0131);
  EXPECT_EQ(dotless.status, LetterStatus::missing_deps);
  EXPECT_EQ(dotless.detail, "i'den nokta ayrılamadı");
}

// Humor Sans writes every letter as a capital: its i is a plain stroke no
// taller than its n, and ı is that i.
TEST(OnePlan, AnIWithoutADotIsPromisedAsItsDotlessI) {
  const Analysis humor = analyze(sfnt::Font::open(testing::testdata_font("Humor-Sans.ttf")), "H");
  const CharStatus dotless = letter_of(humor, 0x0131);
  EXPECT_EQ(dotless.status, LetterStatus::will_create);
  EXPECT_EQ(dotless.how, "i noktasız: ı, i'nin kendisi");
  EXPECT_TRUE(humor.can_convert);
}

// DejaVu Sans attaches its capital breve to G by its anchors: placed as the
// font would, Ğ is built with it and the analysis names it.
TEST(OnePlan, TheAnalysisNamesTheMarkOfThePlacementChosen) {
  const sfnt::Font font = sfnt::Font::open(testing::testdata_font("DejaVuSans-latin-marks.ttf"));
  const CharStatus by_rules = letter_of(analyze(font, "font.ttf", Placement::rules), 0x011E);
  const CharStatus as_font = letter_of(analyze(font, "font.ttf", Placement::font), 0x011E);
  EXPECT_EQ(by_rules.detail, "işaret: breve");
  EXPECT_EQ(as_font.detail, "işaret: Breve"); // its capital form
  EXPECT_EQ(as_font.mark_kind, MarkKind::breve);
}

} // namespace
} // namespace turkify
