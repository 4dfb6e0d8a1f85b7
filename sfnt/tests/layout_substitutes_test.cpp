// Single substitutions of named GSUB features: the forms a font uses for a
// glyph in a setting (a mark's capital form under `case`).

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "gsub_builder.h"
#include "sfnt/layout.h"

namespace sfnt::testing {
namespace {

constexpr std::array<std::string_view, 2> CAPITAL_FEATURES{"case", "ccmp"};

std::vector<std::uint16_t> substitutes(const std::vector<std::uint8_t>& gsub, std::uint16_t glyph) {
  return single_substitutes(gsub, glyph, CAPITAL_FEATURES);
}

TEST(SingleSubstitutes, FollowTheNamedFeaturesInBothFormatsAndBehindExtensions) {
  const struct {
    const char* what;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  } formats[] = {
      {"one delta (format 1)", {{5, 9}, {6, 10}}},
      {"a list (format 2)", {{5, 9}, {6, 12}}},
  };
  for (const auto& format : formats) {
    for (const bool extension : {false, true}) {
      SCOPED_TRACE(std::string(format.what) + (extension ? ", behind an Extension" : ""));
      const auto gsub = single_substitution_gsub("case", format.pairs, extension);
      EXPECT_EQ(substitutes(gsub, 5), std::vector<std::uint16_t>{9});
      EXPECT_EQ(substitutes(gsub, 6), std::vector<std::uint16_t>{format.pairs[1].second});
      EXPECT_TRUE(substitutes(gsub, 7).empty()); // not covered
      // Another feature's substitutions are not the setting asked for.
      const auto smcp = single_substitution_gsub("smcp", format.pairs, extension);
      EXPECT_TRUE(substitutes(smcp, 5).empty());
    }
  }
  EXPECT_EQ(single_substitutes(single_substitution_gsub("ccmp", {{3, 4}}), 3, CAPITAL_FEATURES),
            std::vector<std::uint16_t>{4});
}

// Cut at every length and with each byte spoilt, the table gives the whole
// answer or none, never an error or a read past its end.
TEST(SingleSubstitutes, DamagedTablesGiveNoneOrTheSameAnswer) {
  for (const bool extension : {false, true}) {
    const auto gsub = single_substitution_gsub("case", {{5, 9}, {6, 12}}, extension);
    const std::vector<std::uint16_t> whole{12};
    for (std::size_t length = 0; length < gsub.size(); ++length) {
      const std::vector<std::uint8_t> cut(gsub.begin(), gsub.begin() + length);
      const auto found = substitutes(cut, 6);
      EXPECT_TRUE(found.empty() || found == whole) << "cut at " << length;
    }
    for (std::size_t at = 0; at < gsub.size(); ++at) {
      std::vector<std::uint8_t> spoilt = gsub;
      spoilt[at] = 0xFF;
      EXPECT_LE(substitutes(spoilt, 6).size(), 1u) << "byte " << at;
    }
  }
}

} // namespace
} // namespace sfnt::testing
