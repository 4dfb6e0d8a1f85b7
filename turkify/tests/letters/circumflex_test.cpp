/*
 * Builds small fonts in memory and runs them through conversion and analysis, with the circumflex
 * option on and off. The option adds six letters after the usual twelve. Conversion is checked
 * both in its report and in the font bytes it writes, and the analysis must announce the same
 * recipes that conversion then uses. The last test varies where the mark can come from: a donor
 * letter, or nowhere.
 */
#include <gtest/gtest.h>

#include <map>

#include "result_print.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

// The tiny Latin font with A and a, its marks and a circumflex found by its
// code point: a roof 240 wide, 120 tall.
FontBuilder circumflex_font() {
  FontBuilder b = latin_font();
  add_marks(b);
  b.rect_glyph("A", 20, 0, 660, 700, 700).map('A', "A");
  b.rect_glyph("a", 40, -10, 460, 510).map('a', "a");
  b.simple_glyph("circumflex", {{{10, 560, true}, {250, 560, true}, {130, 680, true}}}, 300)
      .map(0x02C6, "circumflex");
  return b;
}

Options with_circumflex() {
  Options options;
  options.circumflex = true;
  return options;
}

TEST(Circumflex, BuildsTheSixLettersAfterTheTwelveOnlyWhenAsked) {
  const auto bytes = circumflex_font().build();
  const ConvertedFont plain = convert(sfnt::Font::from_bytes(bytes), "t.ttf");
  for (const CreatedEntry& e : plain.result.created) {
    // Each letter is several UTF-8 bytes, so the search looks for its whole byte sequence; npos
    // means the created letter is none of the six.
    EXPECT_EQ(std::string("ÂâÎîÛû").find(e.char_), std::string::npos) << e.char_;
  }

  const ConvertedFont converted =
      convert(sfnt::Font::from_bytes(bytes), "t.ttf", true, true, " TR", with_circumflex());
  std::map<std::string, std::string> how;
  for (const CreatedEntry& e : converted.result.created) {
    how[e.char_] = e.how;
  }
  // The twelve usual letters plus six make 18. Counting the vector, not the map, would also reveal
  // a letter created twice, and the assert stops the test before back() could run on an empty
  // list.
  ASSERT_EQ(converted.result.created.size(), 18u) << ::testing::PrintToString(converted.result);
  EXPECT_EQ(converted.result.created.back().char_, "û");
  EXPECT_TRUE(how.at("Â").starts_with("A+circumflex @(")) << how.at("Â");
  EXPECT_TRUE(how.at("Î").starts_with("I+circumflex @(")) << how.at("Î");
  // î stands on the ı just cut from i, not on i with its dot.
  EXPECT_TRUE(how.at("î").starts_with("dotlessi+circumflex @(")) << how.at("î");

  // Parsing the output again checks the glyphs really written, not just what the result reports.
  const sfnt::Font written = sfnt::Font::from_bytes(converted.bytes);
  const auto map = written.best_unicode_map().value();
  const sfnt::Glyph& i_circumflex = written.glyph(map.at(0x00EE));
  ASSERT_EQ(i_circumflex.components.size(), 2u);
  EXPECT_EQ(i_circumflex.components[0].glyph_name, map.at(0x0131));
  // Over the x-height (500) with the small letters' gap, as ğ's breve.
  const auto a = written.glyph(map.at(0x00E2));
  // The roof's lowest points are at y = 560, so y + 560 is its bottom once placed; a's top is 510,
  // so any shift above -50 clears the letter.
  EXPECT_GT(a.components[1].y + 560, 510);
}

TEST(Circumflex, TheAnalysisShowsThemInRowsOfTheirOwn) {
  const auto bytes = circumflex_font().build();
  EXPECT_TRUE(analyze(sfnt::Font::from_bytes(bytes), "t.ttf").circumflex_chars.empty());
  const Analysis analysis = analyze(sfnt::Font::from_bytes(bytes), "t.ttf", with_circumflex());
  ASSERT_EQ(analysis.chars.size(), 12u);
  ASSERT_EQ(analysis.circumflex_chars.size(), 6u);
  EXPECT_EQ(analysis.circumflex_count(LetterStatus::will_create), 6);
  EXPECT_EQ(analysis.count(LetterStatus::will_create), 12);
  // î's row promises what the conversion builds, on the ı it will cut.
  const ConvertedFont converted =
      convert(sfnt::Font::from_bytes(bytes), "t.ttf", true, true, " TR", with_circumflex());
  for (const CharStatus& c : analysis.circumflex_chars) {
    const auto built =
        std::find_if(converted.result.created.begin(), converted.result.created.end(),
                     [&](const CreatedEntry& e) { return e.char_ == c.char_; });
    // Stops before the iterator is dereferenced if a promised letter was not created.
    ASSERT_NE(built, converted.result.created.end()) << c.char_;
    EXPECT_EQ(c.how, built->how) << c.char_;
  }
}

TEST(Circumflex, IsTakenFromADonorLetterAndWithoutOneNotBuilt) {
  FontBuilder donor = latin_font();
  add_marks(donor);
  donor.rect_glyph("e", 40, -10, 460, 510).map('e', "e");
  // The roof gets no code point, so it can only be reached as a component of ê.
  donor.simple_glyph("roof", {{{10, 560, true}, {250, 560, true}, {130, 680, true}}}, 300);
  donor.composite("ecircumflex", {{"e", 0, 0}, {"roof", 100, 0}}).map(0x00EA, "ecircumflex");
  const ConvertedFont lent = convert(donor.open(), "t.ttf", true, true, " TR", with_circumflex());
  std::map<std::string, std::string> how;
  for (const CreatedEntry& e : lent.result.created) {
    how[e.char_] = e.how;
  }
  ASSERT_TRUE(how.contains("û")) << ::testing::PrintToString(lent.result);
  EXPECT_NE(how.at("û").find("u+roof"), std::string::npos) << how.at("û");

  FontBuilder none = latin_font();
  add_marks(none);
  const ConvertedFont missing = convert(none.open(), "t.ttf", true, true, " TR", with_circumflex());
  std::map<std::string, std::string> reasons;
  for (const FailedEntry& e : missing.result.failed) {
    reasons[e.char_] = e.reason;
  }
  EXPECT_EQ(reasons.at("Î"), "circumflex işareti yok");
  // Â lacks both its base and a mark here; the missing base is the reason reported.
  EXPECT_EQ(reasons.at("Â"), "taban harf yok");
}

} // namespace
} // namespace turkify
