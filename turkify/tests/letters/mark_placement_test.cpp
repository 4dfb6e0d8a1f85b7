/*
 * Pins down the arithmetic that sets a mark on a base letter. Horizontally, the mark's centre is
 * taken from the base's optical centre and the difference rounded half to even; vertically, the
 * two boxes and an optional donor offset give a height that is truncated toward zero. The first
 * tests check these steps alone on literal boxes, and the PositionMark tests run them together on
 * small fonts built in memory.
 */
#include <gtest/gtest.h>

#include "geometry.h"
#include "letters/mark_placement.h"
#include "repertoire.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using testing::FontBuilder;

// Ties go to the even neighbour, so 300.5 gives 300 but 301.5 gives 302, while truncation drops
// the fraction on both sides of zero. The 1e12 row requires clamping to the largest 32-bit int,
// because a plain cast of an out-of-range double is undefined.
TEST(Rounding, RoundsHalvesToEvenAndTruncatesTowardZero) {
  const struct {
    double value;
    int rounded;
    int truncated;
  } cases[] = {
      {300.5, 300, 300}, {301.5, 302, 301}, {-2.5, -2, -2},    {-3.5, -4, -3},
      {0.5, 0, 0},       {-0.5, 0, 0},      {2.4999, 2, 2},    {2.5001, 3, 2},
      {120.9, 121, 120}, {-30.5, -30, -30}, {-68.6, -69, -68}, {1e12, 2147483647, 2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(round_half_even(c.value), c.rounded);
    EXPECT_EQ(truncate_toward_zero(c.value), c.truncated);
  }
}

// The bias is a share of the width added to the box centre: g's 0.07 moves the centre of a
// 100-wide box from 50 to 57.
TEST(OpticalCentre, MovesGgSsByAFractionOfTheWidth) {
  const struct {
    std::optional<std::uint32_t> cp;
    const char* name;
    Bounds bounds;
    double centre;
  } cases[] = {
      {'G', "G", {40, -12, 640, 712}, 388},        // 340 + 0.08 x 600
      {'s', "s", {50, 0, 450, 500}, 242},          // 250 - 0.02 x 400
      {'g', "anything", {0, 0, 100, 10}, 57},      // the code point decides
      {std::nullopt, "g", {0, 0, 100, 10}, 57},    // no code point: the name decides
      {'o', "g", {0, 0, 100, 10}, 57},             // no entry for o: the name decides
      {'G', "G", {10, 0, 10.5, 10}, 10.25 + 0.08}, // width below 1 counts as 1
      {'C', "C", {40, 0, 600, 700}, 320},          // no bias: the box centre
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(center_x(c.bounds, optical_bias(c.cp, c.name)), c.centre);
  }
}

TEST(CenteredX, RoundsTheDifferenceOfTheCentres) {
  EXPECT_EQ(centered_x(388, 130), 258);
  EXPECT_EQ(centered_x(300.5, 0), 300);
  EXPECT_EQ(centered_x(301.5, 0), 302);
  EXPECT_EQ(centered_x(301.5, std::nullopt), 302); // a mark without bounds sits at 0
  // Without a base centre the result is 0, not -130.
  EXPECT_EQ(centered_x(std::nullopt, 130), 0);
}

// A top more than 40 away from the baseline is moved to 8 below the base's bottom: 60 gives -14 -
// 8 - 60 = -82, and -41 gives -14 - 8 + 41 = 19. A mark without bounds counts as having its top at
// 0, hence -22.
TEST(VerticalOffset, PlacesACedillaUnderTheBase) {
  const Bounds base{0, -14, 500, 500};
  const auto cedilla_top = [](double y_max) { return Bounds{0, y_max - 200, 100, y_max}; };
  const struct {
    const char* what;
    std::optional<Bounds> base;
    std::optional<Bounds> mark;
    int y;
  } cases[] = {
      {"top within the tolerance stays", base, cedilla_top(5), 0},
      {"top 60 goes below the base", base, cedilla_top(60), -82},
      {"top -41 is beyond the tolerance", base, cedilla_top(-41), 19},
      {"top exactly 40 stays", base, cedilla_top(40), 0},
      {"a mark without bounds", base, std::nullopt, -22},
      {"truncated toward zero", Bounds{0, -10.6, 500, 500}, cedilla_top(50), -68},
      {"a base without bounds", std::nullopt, cedilla_top(60), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vertical_offset(MARK_CEDILLA, c.base, c.mark, std::pair{0, 0}, false, false), c.y);
  }
}

// The gap over the base is 40, or 60 for a capital. A mark whose top exceeds the gap is placed by
// its bottom: 500 + 40 - 480 = 60. Otherwise it counts as drawn around its baseline and gets base
// top plus gap, 500 + 40 = 540. The last two rows straddle that limit: top 60 gives 760, top 61
// gives 700 + 60 + 100 = 860.
TEST(VerticalOffset, PlacesMarksAboveTheBaseWithACapitalGap) {
  const Bounds small{0, 0, 500, 500};
  const struct {
    const char* what;
    std::string_view kind;
    Bounds base;
    std::optional<Bounds> mark;
    bool capital;
    int y;
  } cases[] = {
      {"mark above its baseline", MARK_DIERESIS, small, Bounds{0, 480, 100, 600}, false, 60},
      {"mark around its baseline", MARK_DIERESIS, small, Bounds{0, -150, 100, 40}, false, 540},
      {"mark without bounds", MARK_DIERESIS, small, std::nullopt, false, 740},
      {"fractional top truncated", MARK_DIERESIS, Bounds{0, 0, 500, 512.7}, Bounds{0, 480, 1, 600},
       false, 72},
      {"breve over G", MARK_BREVE, Bounds{40, -12, 640, 712}, Bounds{10, 520, 250, 700}, true, 252},
      {"combining mark over a capital", MARK_DOTACCENT, Bounds{0, 0, 100, 700},
       Bounds{0, -100, 50, 60}, true, 760},
      {"top above the capital gap", MARK_DOTACCENT, Bounds{0, 0, 100, 700}, Bounds{0, -100, 50, 61},
       true, 860},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vertical_offset(c.kind, c.base, c.mark, std::pair{0, 0}, false, c.capital), c.y);
  }
}

// With the donor flag set, a cedilla takes the donor's height even when it is 0 or the base has no
// bounds. A mark above ignores a donor at (0, 0) and gives 0 on a base without bounds.
TEST(VerticalOffset, TakesTheDonorHeightAsTheRulesSay) {
  const Bounds base{0, -14, 500, 500};
  // By the box rules alone this cedilla would go to -82 and the dieresis to 60, so rows expecting
  // a donor's height cannot pass without it.
  const Bounds cedilla{0, -200, 100, 60};
  const Bounds dieresis{0, 480, 100, 600};
  const struct {
    const char* what;
    std::string_view kind;
    std::optional<Bounds> base;
    std::pair<int, int> donor_xy;
    bool donor_base;
    int y;
  } cases[] = {
      {"cedilla donor at (140, 0) keeps 0", MARK_CEDILLA, base, {140, 0}, true, 0},
      {"cedilla donor height", MARK_CEDILLA, base, {0, -30}, true, -30},
      {"cedilla donor on a base without bounds", MARK_CEDILLA, std::nullopt, {0, -30}, true, -30},
      {"cedilla offset without a donor base", MARK_CEDILLA, base, {0, -30}, false, -82},
      {"above-mark donor at (0, 0) is no donor", MARK_DIERESIS, base, {0, 0}, true, 60},
      {"above-mark donor at (120, 0)", MARK_DIERESIS, base, {120, 0}, true, 0},
      {"above-mark donor at (0, 150)", MARK_DIERESIS, base, {0, 150}, true, 150},
      {"above-mark donor, base without bounds", MARK_DIERESIS, std::nullopt, {0, 150}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bounds mark = c.kind == MARK_CEDILLA ? cedilla : dieresis;
    EXPECT_EQ(vertical_offset(c.kind, c.base, mark, c.donor_xy, c.donor_base, false), c.y);
  }
}

TEST(PositionMark, PlacesABreveOverGAt258And252) {
  FontBuilder b;
  b.rect_glyph("G", 40, -12, 640, 712, 700).rect_glyph("breve", 10, 520, 250, 700, 300);
  const sfnt::Font font = b.open();
  // x is 388 - 130 = 258 and y is 712 + 60 - 520 = 252, with the capital's gap.
  EXPECT_EQ(
      _position_mark(font, "G", "breve", MARK_BREVE, std::pair{0, 0}, true, std::nullopt, 0x0047),
      (Offset{258, 252}));
}

TEST(PositionMark, CentresACedillaFromADonorAtTheDonorHeight) {
  FontBuilder b;
  // The cedilla's top of 10 is within the tolerance and would give 0, so the expected -3 can only
  // be the donor's height.
  b.rect_glyph("s", 50, -14, 450, 514, 500).rect_glyph("cedilla", 100, -200, 200, 10, 300);
  const sfnt::Font font = b.open();
  // Optical centre 250 - 8 = 242, mark centre 150: x 92; the donor's 140 is not used.
  EXPECT_EQ(_position_mark(font, "s", "cedilla", MARK_CEDILLA, std::pair{140, -3}, false,
                           std::string("c"), 0x0073),
            (Offset{92, -3}));
}

TEST(PositionMark, GivesZeroForABaseWithoutOutline) {
  FontBuilder b;
  b.empty_glyph("O").rect_glyph("dieresis", 0, 560, 300, 660, 300);
  const sfnt::Font font = b.open();
  // The donor's (10, 200) is no fallback for a missing outline.
  EXPECT_EQ(_position_mark(font, "O", "dieresis", MARK_DIERESIS, std::pair{10, 200}, true,
                           std::string("A"), 0x004F),
            (Offset{0, 0}));
}

} // namespace
} // namespace turkify
