#include <gtest/gtest.h>

#include <map>

#include "letters/cedilla_foot.h"
#include "result_print.h"
#include "test_fonts.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

// A script s: its body floats 60 over the baseline and it ends in a stroke
// at the left (50..130), the lowest of its ink. The cedilla is drawn with
// its top on the baseline.
FontBuilder script_font(bool own_attached_cedilla) {
  FontBuilder b = latin_font();
  b.simple_glyph("s", {rect(50, 60, 130, 200), rect(50, 150, 450, 514)}, 500).map('s', "s");
  b.rect_glyph("cedilla", 100, -200, 200, 0, 300).map(0x00B8, "cedilla");
  if (own_attached_cedilla) {
    // ç of one piece: its cedilla drawn on.
    b.rect_glyph("ccedilla", 40, -150, 440, 510, 500).map(0x00E7, "ccedilla");
  }
  return b;
}

Offset cedilla_of(const ConvertedFont& converted, std::uint32_t cp) {
  const sfnt::Font written = sfnt::Font::from_bytes(converted.bytes);
  const sfnt::Glyph& glyph = written.glyph(written.best_unicode_map().value().at(cp));
  return _component_xy(glyph.components.at(1));
}

TEST(CedillaFoot, MeetsTheStrokeWhereTheFontsOwnCedillasAreAttached) {
  const ConvertedFont attached = convert(script_font(true).open(), "s.ttf");
  ASSERT_FALSE(attached.bytes.empty()) << ::testing::PrintToString(attached.result);
  // Up to the foot (60) and under it (its middle, 150, at the stroke's right end, 130).
  EXPECT_EQ(cedilla_of(attached, 0x015F), (Offset{-20, 60}));
  // Without cedilla letters of its own the font says nothing of how they attach.
  const ConvertedFont plain = convert(script_font(false).open(), "s.ttf");
  EXPECT_EQ(cedilla_of(plain, 0x015F).y, 0);
}

TEST(CedillaFoot, IsMeasuredOnTheInkNearTheBottom) {
  const std::vector<sfnt::PenStep> s = {
      {"moveTo", {{50, 60}}},   {"lineTo", {{130, 60}}}, {"lineTo", {{130, 200}}},
      {"lineTo", {{450, 514}}}, {"lineTo", {{50, 514}}}, {"closePath", {}},
  };
  const auto foot = foot_of(s, 1000);
  ASSERT_TRUE(foot);
  EXPECT_EQ(foot->x_min, 50);
  EXPECT_EQ(foot->x_max, 130);
  EXPECT_EQ(foot->y, 60);
  // A cedilla meeting the letter (within 2 % of the em) stays as it is set.
  EXPECT_EQ(meeting_foot(*foot, {100, -200, 200, 0}, {200, 45}, 1000), (Offset{200, 45}));
  EXPECT_EQ(meeting_foot(*foot, {100, -200, 200, 0}, {-200, 0}, 1000), (Offset{-100, 60}));
}

TEST(CedillaFoot, AnOwnLetterSaysWhetherItsCedillaIsAttached) {
  const auto steps = [](std::vector<std::vector<std::pair<int, int>>> contours) {
    std::vector<sfnt::PenStep> out;
    for (const auto& c : contours) {
      out.push_back({"moveTo", {{double(c[0].first), double(c[0].second)}}});
      for (std::size_t i = 1; i < c.size(); ++i) {
        out.push_back({"lineTo", {{double(c[i].first), double(c[i].second)}}});
      }
      out.push_back({"closePath", {}});
    }
    return out;
  };
  const std::vector<std::pair<int, int>> c = {{40, -10}, {440, -10}, {440, 510}, {40, 510}};
  EXPECT_TRUE(cedilla_attached(steps({c, {{200, -200}, {260, -200}, {260, -5}, {200, -5}}})));
  EXPECT_FALSE(cedilla_attached(steps({c, {{200, -300}, {260, -300}, {260, -100}, {200, -100}}})));
}

} // namespace
} // namespace turkify
