/*
 * Checks glyph names in both directions at three depths: short hand-written tables, the list files
 * in the data directory, and fontTools run as a script. The last two skip when their source is
 * missing, so the hand-written cases are the ones that need nothing outside the build. An absent
 * name or code point gives no value, while an index past the Mac list gives an empty string.
 */
#include "glyph_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "external_tools.h"

namespace sfnt::detail {
namespace {

TEST(MacStandardNames, KnowsIndexAndNameBothWays) {
  const struct {
    std::size_t index;
    const char* name;
  } cases[] = {{0, ".notdef"}, {1, ".null"},      {3, "space"},        {36, "A"},
               {68, "a"},      {215, "dotlessi"}, {250, "Idotaccent"}, {257, "dcroat"}};
  for (const auto& c : cases) {
    EXPECT_EQ(mac_standard_glyph_name(c.index), c.name);
    EXPECT_EQ(mac_standard_glyph_index(c.name), c.index);
  }
  // The round trip also proves the names distinct: if two indexes shared a name, the reverse
  // lookup could return just one of them and the other would fail.
  for (std::size_t i = 0; i < MAC_STANDARD_GLYPH_COUNT; ++i)
    EXPECT_EQ(mac_standard_glyph_index(mac_standard_glyph_name(i)), i) << i;
  EXPECT_EQ(mac_standard_glyph_name(MAC_STANDARD_GLYPH_COUNT), "");
  // Near misses in case, suffix or one extra letter must fail, so the whole name has to match. The
  // empty string is here because it is also the out-of-range result above and must not map back to
  // an index.
  for (const char* absent : {"", "uni0130", "Ccedilla.1", "Space", ".notdeff"})
    EXPECT_FALSE(mac_standard_glyph_index(absent)) << absent;
}

TEST(Aglfn, NamesCodePoints) {
  const struct {
    std::uint32_t code_point;
    const char* name;
  } cases[] = {{0x20, "space"},       {0x41, "A"},         {0xC7, "Ccedilla"},  {0x11E, "Gbreve"},
               {0x130, "Idotaccent"}, {0x131, "dotlessi"}, {0x15F, "scedilla"}, {0x2D8, "breve"},
               {0x2D9, "dotaccent"},  {0x30, "zero"},      {0x3B6, "zeta"}};
  for (const auto& c : cases) {
    EXPECT_EQ(aglfn_name(c.code_point), c.name) << std::hex << c.code_point;
  }
  for (std::uint32_t absent : {0x0u, 0x416u, 0x327u, 0x1F600u, 0x110000u})
    EXPECT_FALSE(aglfn_name(absent)) << std::hex << absent;
}

TEST(Aglfn, GivesUniNamesOutsideTheList) {
  // Unlisted code points up to 0xFFFF take "uni" and four padded uppercase digits, so 0x416 gives
  // uni0416. From 0x10000 the prefix is "u" with as many digits as needed.
  const struct {
    std::uint32_t code_point;
    const char* name;
  } cases[] = {{0x41, "A"},         {0x0, "uni0000"},     {0x416, "uni0416"},
               {0x327, "uni0327"},  {0xFFFF, "uniFFFF"},  {0x10000, "u10000"},
               {0x1F600, "u1F600"}, {0x10FFFF, "u10FFFF"}};
  for (const auto& c : cases)
    EXPECT_EQ(code_point_glyph_name(c.code_point), c.name);
}

// The generated tables against the published lists they came from.
TEST(GlyphLists, MatchThePublishedFiles) {
  const std::filesystem::path data =
      std::filesystem::path(KETRILO_SHARED_FONTS_DIR) / ".." / "data";
  std::ifstream aglfn(data / "aglfn.txt"), mac(data / "mac-standard-glyph-names.txt");
  if (!aglfn || !mac)
    GTEST_SKIP() << "the published lists are not beside the project";
  std::size_t entries = 0;
  for (std::string line; std::getline(aglfn, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    // The name lies between the first two semicolons: in "0041;A;..." they are at 4 and 6, so one
    // character is taken from position 5. The code before them is hexadecimal.
    const auto first = line.find(';'), second = line.find(';', first + 1);
    const auto code = static_cast<std::uint32_t>(std::stoul(line.substr(0, first), nullptr, 16));
    EXPECT_EQ(aglfn_name(code), line.substr(first + 1, second - first - 1)) << line;
    ++entries;
  }
  // Without this count an empty or truncated file would pass, having compared nothing.
  EXPECT_EQ(entries, 586u);
  std::size_t index = 0;
  for (std::string line; std::getline(mac, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    // The file's lines carry no index, so position among the kept lines serves as one; skipped
    // lines must not advance it.
    EXPECT_EQ(mac_standard_glyph_name(index), line) << index;
    ++index;
  }
  EXPECT_EQ(index, MAC_STANDARD_GLYPH_COUNT);
}

// fontTools names glyphs of fonts without stored names the same way.
TEST(GlyphLists, NameCodePointsAsFontToolsDoes) {
  if (!testing::fonttools_available())
    GTEST_SKIP() << "fontTools is not installed";
  const auto facts = testing::run_fonttools_script(R"PY(
import json
from fontTools.ttLib import TTFont
from fontTools.ttLib.standardGlyphOrder import standardGlyphOrder
codes = list(range(0, 0x600)) + [0x1E9E, 0x20AC, 0xFB01, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF]
print(json.dumps({"names": [[c, TTFont._makeGlyphName(c)] for c in codes],
                  "mac": list(standardGlyphOrder)}))
)PY",
                                                   {});
  for (const auto& e : facts["names"])
    EXPECT_EQ(code_point_glyph_name(e[0].get<std::uint32_t>()), e[1].get<std::string>());
  const auto mac = facts["mac"].get<std::vector<std::string>>();
  // A length mismatch ends the test here instead of reporting a long run of shifted names.
  ASSERT_EQ(mac.size(), MAC_STANDARD_GLYPH_COUNT);
  for (std::size_t i = 0; i < mac.size(); ++i)
    EXPECT_EQ(mac_standard_glyph_name(i), mac[i]);
}

} // namespace
} // namespace sfnt::detail
