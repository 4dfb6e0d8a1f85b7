/*
 * Checks that a mark is judged by its drawing before letters are built from it. The conversion
 * tests start from sound_marks, spoil one mark with a helper, convert the font and read the failed
 * or created entries. The spoiling has to come second, because it redefines a glyph of the same
 * name. Some tests then offer another source or a precedent and expect the letters not to fail
 * after all. The last test needs no font: it calls mark_is_sound on plain boxes and pins its
 * limits down in numbers.
 */
#include <gtest/gtest.h>

#include <map>

#include "letters/mark_checks.h"
#include "result_print.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

// The tiny Latin font with marks where one of them is not what its code
// says.
struct Lie {
  const char* what;
  void (*mark)(FontBuilder&);
  std::string letters; // the letters it must not make
  // Opens the expected failure message, so it must be spelled just as the converter names the
  // kind.
  std::string kind;
};

// A single block 420 wide and 500 tall on the baseline, where the sound dieresis is two pieces 100
// tall that start at 560.
void letter_sized_dieresis(FontBuilder& b) {
  b.rect_glyph("dieresis", 40, 0, 460, 500, 500).map(0x00A8, "dieresis"); // an upsilon
}
// The two pieces are alike and level, as dots should be, but together they span 0 to 1000. The
// width against the base is what fails, so the same drawing can pass in a font that has a
// precedent for it.
void full_width_dieresis(FontBuilder& b) {
  b.simple_glyph("dieresis", {rect(0, 560, 150, 660), rect(850, 560, 1000, 660)}, 1000)
      .map(0x00A8, "dieresis");
}
// The lowest point is at 520, so no ink reaches the baseline, let alone goes below it.
void breve_shaped_cedilla(FontBuilder& b) {
  b.simple_glyph("cedilla", {{{10, 700, true}, {250, 700, true}, {130, 520, true}}}, 300)
      .map(0x00B8, "cedilla"); // a cup above the baseline
}
void double_dot(FontBuilder& b) {
  b.rect_glyph("dotaccent", 50, 560, 250, 760, 300).map(0x02D9, "dotaccent"); // i's is 100
}

const Lie LIES[] = {
    {"a letter-sized dieresis", letter_sized_dieresis, "ÖöÜü", "dieresis"},
    {"a full-width dieresis", full_width_dieresis, "ÖöÜü", "dieresis"},
    {"a breve-shaped cedilla above the baseline", breve_shaped_cedilla, "ÇçŞş", "cedilla"},
    {"a dot twice the size of i's", double_dot, "İ", "dotaccent"},
};

// The control font: its marks must pass every check, or a failure in a spoiled copy would prove
// nothing about the spoiled mark.
FontBuilder sound_marks() {
  FontBuilder b = latin_font();
  b.rect_glyph("breve", 10, 520, 250, 640, 300).map(0x02D8, "breve");
  b.rect_glyph("cedilla", 100, -200, 200, 0, 300).map(0x00B8, "cedilla");
  b.simple_glyph("dieresis", {rect(20, 560, 110, 660), rect(190, 560, 280, 660)}, 300)
      .map(0x00A8, "dieresis");
  b.rect_glyph("dotaccent", 100, 560, 200, 660, 300).map(0x02D9, "dotaccent");
  return b;
}

// Keyed by letter, so the map's size counts failed letters, and a letter listed twice would keep
// its last reason.
std::map<std::string, std::string> reasons_of(const ConversionResult& result) {
  std::map<std::string, std::string> reasons;
  for (const FailedEntry& e : result.failed) {
    reasons[e.char_] = e.reason;
  }
  return reasons;
}

std::vector<std::string> letters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    // The lead byte gives the length of a UTF-8 character: Ö is C3 96, and C3 & E0 is C0, so two
    // bytes are taken. "ÖöÜü" is eight bytes and gives four strings. Whatever is neither one nor
    // two bytes long counts as three.
    const std::size_t n = (text[i] & 0x80) == 0 ? 1 : (text[i] & 0xE0) == 0xC0 ? 2 : 3;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

TEST(MarkChecks, AMarkThatDoesNotLookLikeItsKindBuildsNoLetter) {
  const ConvertedFont sound = convert(sound_marks().open(), "t.ttf");
  ASSERT_EQ(sound.result.failed.size(), 0u) << ::testing::PrintToString(sound.result);
  for (const Lie& lie : LIES) {
    SCOPED_TRACE(lie.what);
    FontBuilder b = sound_marks();
    lie.mark(b);
    // Built once and parsed twice, so that convert and analyze judge the same bytes, each with a
    // Font of its own.
    const auto bytes = b.build();
    const ConvertedFont converted = convert(sfnt::Font::from_bytes(bytes), "t.ttf");
    const auto reasons = reasons_of(converted.result);
    const std::string reason = lie.kind + " işareti fontta var ama işaret gibi görünmüyor";
    for (const std::string& letter : letters(lie.letters)) {
      ASSERT_TRUE(reasons.contains(letter)) << letter << ::testing::PrintToString(converted.result);
      EXPECT_EQ(reasons.at(letter), reason);
    }
    // Twelve is ç, ğ, ı, ö, ş, ü and their capitals: a letter is either made or reported as
    // failed, and none drops out silently.
    EXPECT_EQ(converted.result.created.size() + reasons.size(), 12u);
    // The analysis must foretell what the conversion does, down to the same reason text.
    const Analysis analysis = analyze(sfnt::Font::from_bytes(bytes), "t.ttf");
    for (const CharStatus& c : analysis.chars) {
      if (reasons.contains(c.char_)) {
        EXPECT_EQ(c.status, LetterStatus::missing_deps) << c.char_;
        EXPECT_EQ(c.detail, reason) << c.char_;
      }
    }
  }
}

// The next source is tried: the combining dieresis where the spacing one is
// full-width.
TEST(MarkChecks, AnotherCandidateOfTheKindIsTriedFirst) {
  FontBuilder b = sound_marks();
  full_width_dieresis(b);
  // The same two dots as the sound dieresis, under another name and with no advance width, so the
  // name in the created entry tells which glyph was used.
  b.simple_glyph("uni0308", {rect(20, 560, 110, 660), rect(190, 560, 280, 660)}, 0)
      .map(0x0308, "uni0308");
  const ConvertedFont converted = convert(b.open(), "t.ttf");
  std::map<std::string, std::string> how;
  for (const CreatedEntry& e : converted.result.created) {
    how[e.char_] = e.how;
  }
  for (const char* letter : {"Ö", "ö", "Ü", "ü"}) {
    ASSERT_TRUE(how.contains(letter)) << letter << ::testing::PrintToString(converted.result);
    EXPECT_NE(how.at(letter).find("+uni0308"), std::string::npos) << how.at(letter);
  }
}

// The next source is tried: with marks taken from the font's own letters,
// İ takes i's dot in place of the dot accent twice its size.
TEST(MarkChecks, AMarkThatFailsGivesWayToTheNextSource) {
  FontBuilder b = sound_marks();
  double_dot(b);
  Options options;
  // Without this option the same double dot leaves İ unmade, as the last row of LIES expects.
  options.derive_marks = true;
  const ConvertedFont converted = convert(b.open(), "t.ttf", true, true, " TR", options);
  const auto dotted = std::find_if(converted.result.created.begin(), converted.result.created.end(),
                                   [](const CreatedEntry& e) { return e.char_ == "İ"; });
  // Must stop the test here, since the next line dereferences the iterator.
  ASSERT_NE(dotted, converted.result.created.end()) << ::testing::PrintToString(converted.result);
  EXPECT_NE(dotted->how.find("i harfinin noktasından"), std::string::npos) << dotted->how;
}

// A full-width mark on a half-width letter is the font's own way where its
// own accented letters set it so: then a new letter may take it too.
TEST(MarkChecks, AMarkWiderThanItsBaseIsTakenWhereTheFontsOwnLettersDoTheSame) {
  FontBuilder b = sound_marks();
  full_width_dieresis(b);
  b.rect_glyph("a", 40, -10, 460, 510).map('a', "a");
  // The precedent: a is 420 wide and carries the 1000 wide mark at offset 0, so the ink sticks out
  // 40 to the left and 540 to the right.
  b.composite("adieresis", {{"a", 0, 0}, {"dieresis", 0, 0}}).map(0x00E4, "adieresis");
  const ConvertedFont converted = convert(b.open(), "t.ttf");
  const auto reasons = reasons_of(converted.result);
  for (const char* letter : {"Ö", "ö", "Ü", "ü"}) {
    EXPECT_FALSE(reasons.contains(letter)) << letter << ::testing::PrintToString(converted.result);
  }
}

TEST(MarkChecks, MeasureEachKindByItsShapePlaceAndSize) {
  FontMeasures font;
  font.x_height = 500;
  font.i_dot = Bounds{100, 600, 200, 700};
  const Bounds o{40, -10, 640, 710};
  // The boxes are x_min, y_min, x_max, y_max, one for each piece of ink. The flag is set for the
  // ring alone, whose box equals that of the accepted breve, so nothing but the flag can refuse
  // it.
  const auto ink = [](std::vector<Bounds> pieces, bool counter = false) {
    return MarkInk{std::move(pieces), counter};
  };
  const struct {
    const char* what;
    std::string_view kind;
    MarkInk ink;
    Offset offset;
    bool sound;
  } cases[] = {
      {"two dots", "dieresis", ink({{0, 0, 90, 100}, {170, 0, 260, 100}}), {}, true},
      {"two dots, one a little higher",
       "dieresis",
       ink({{0, 0, 90, 100}, {170, 60, 260, 160}}),
       {},
       true},
      {"one dot", "dieresis", ink({{0, 0, 90, 100}}), {}, false},
      {"stacked dots", "dieresis", ink({{0, 0, 90, 100}, {0, 150, 90, 250}}), {}, false},
      {"a big and a small dot", "dieresis", ink({{0, 0, 90, 100}, {170, 0, 200, 30}}), {}, false},
      {"a dot", "dotaccent", ink({{0, 0, 100, 100}}), {}, true},
      {"a dot 1.9 times i's", "dotaccent", ink({{0, 0, 190, 190}}), {}, true},
      {"a dot twice i's", "dotaccent", ink({{0, 0, 200, 200}}), {}, false},
      {"a rule", "dotaccent", ink({{0, 0, 400, 100}}), {}, false},
      {"a breve", "breve", ink({{0, 0, 240, 120}}), {}, true},
      {"a ring", "breve", ink({{0, 0, 240, 120}}, true), {}, false},
      {"a tall stroke", "breve", ink({{0, 0, 100, 200}}), {}, false},
      {"a cedilla at the foot", "cedilla", ink({{0, -200, 100, 0}}), {200, 0}, true},
      {"a cedilla above the baseline", "cedilla", ink({{0, 10, 100, 200}}), {200, 0}, false},
      {"a cup drawn above the baseline, moved below",
       "cedilla",
       ink({{0, 500, 200, 620}}),
       {200, -700},
       false},
      {"a cedilla into the letter's body", "cedilla", ink({{0, -200, 100, 300}}), {200, 0}, false},
      {"a mark wider than the base", "breve", ink({{0, 0, 720, 100}}), {}, false},
      {"a mark taller than x allows", "breve", ink({{0, 0, 500, 400}}), {}, false},
  };
  // The base o is 600 wide, so the 720 wide breve is refused for its width, while the 500 by 400
  // one fits the width and fails on height. The cup moved by -700 ends at -200 to -80, yet is
  // still refused: being moved below the baseline does not make it a cedilla.
  for (const auto& c : cases) {
    EXPECT_EQ(mark_is_sound(c.kind, c.ink, c.offset, o, font), c.sound) << c.what;
  }
}

} // namespace
} // namespace turkify
