#include <gtest/gtest.h>

#include "letters/dotless_i.h"
#include "letters/undotted_i.h"
#include "result_print.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using testing::FontBuilder;
using testing::latin_font;
using testing::rect;

// An i without a dot, as an all-capitals font draws it, is ı as it stands:
// one contour, or several none of which is a dot. An i of one contour that
// reaches above x keeps its dot joined, and nothing can be cut from it.
TEST(UndottedI, IsTheDotlessIAsACompositeOfI) {
  const struct {
    const char* what;
    std::vector<sfnt::testing::Contour> i;
    bool made;
  } cases[] = {
      {"one stem at the x-height", {rect(100, 0, 200, 500)}, true},
      {"a stem with a top serif, both at the x-height",
       {rect(100, 0, 200, 480), rect(60, 470, 240, 510)},
       true},
      {"one contour reaching above x: a joined dot", {rect(100, 0, 200, 700)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder b = latin_font();
    b.simple_glyph("i", c.i, 300);
    sfnt::Font font = b.open();
    const auto made = _create_dotless_i(font, _cmap_best(font));
    ASSERT_EQ(made.has_value(), c.made);
    if (!c.made) {
      continue;
    }
    const sfnt::Glyph& glyph = font.glyph(made->first);
    ASSERT_TRUE(glyph.is_composite());
    ASSERT_EQ(glyph.components.size(), 1u);
    EXPECT_EQ(glyph.components[0].glyph_name, "i");
    EXPECT_EQ(_component_xy(glyph.components[0]), (Offset{0, 0}));
    EXPECT_EQ(font.metrics(made->first), font.metrics("i"));
  }
}

TEST(UndottedI, IsPromisedByTheAnalysisAndBuilt) {
  FontBuilder b = latin_font();
  b.simple_glyph("i", {rect(100, 0, 200, 500)}, 300);
  const auto bytes = b.build();
  const Analysis analysis = analyze(sfnt::Font::from_bytes(bytes), "Caps.ttf");
  const auto dotless = std::find_if(analysis.chars.begin(), analysis.chars.end(),
                                    [](const CharStatus& s) { return s.char_ == "ı"; });
  ASSERT_NE(dotless, analysis.chars.end());
  EXPECT_EQ(dotless->status, LetterStatus::will_create) << dotless->detail;

  const ConvertedFont converted = convert(sfnt::Font::from_bytes(bytes), "Caps-TR.ttf");
  const auto created =
      std::find_if(converted.result.created.begin(), converted.result.created.end(),
                   [](const CreatedEntry& e) { return e.char_ == "ı"; });
  ASSERT_NE(created, converted.result.created.end()) << ::testing::PrintToString(converted.result);
  EXPECT_EQ(created->how, "i noktasız: ı, i'nin kendisi");
}

TEST(UndottedI, IsAStemNoTallerThanXNamedAsAnI) {
  const struct {
    Bounds i;
    bool undotted;
  } cases[] = {
      {{100, 0, 200, 500}, true},  {{100, 0, 200, 530}, true},  // overshoot
      {{100, 0, 200, 531}, false},                              // a dot joined to the stem
      {{100, 0, 350, 500}, true},  {{100, 0, 351, 500}, false}, // as wide as a key's picture
  };
  for (const auto& c : cases) {
    EXPECT_EQ(i_has_no_dot(c.i, 500, 1000), c.undotted) << c.i.x_max << " " << c.i.y_max;
  }
  for (const char* name : {"i", "i.sc", "uni0069", "glyph00042"}) {
    EXPECT_TRUE(named_as_i(name)) << name;
  }
  for (const char* name : {"iota", "a68", "I", "dotlessi"}) {
    EXPECT_FALSE(named_as_i(name)) << name;
  }
}

} // namespace
} // namespace turkify
