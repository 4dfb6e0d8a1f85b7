/*
 * Fonts whose letters are reached only through a Macintosh Roman or a symbol character map go
 * through analysis and conversion here. Two builders extend one shared alphabet font with marks
 * and then fix its single cmap subtable. The test runs both through the same steps, reads the
 * converted bytes back as a font and compares its maps with those of the source.
 */
#include <gtest/gtest.h>

#include "external_tools.h"
#include "result_print.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using sfnt::testing::TempDir;
using testing::FontBuilder;
using testing::latin_font;
using testing::letters_of;
using testing::rect;

// The tiny Latin font with more letters, so that its capitals and small
// letters make an alphabet.
FontBuilder alphabet_font() {
  FontBuilder b = latin_font();
  for (const char* letter : {"A", "B", "D", "E", "a", "b", "d", "e"}) {
    // The case of the first character sets the height: 'A' is below 'a' and stands 700 high, 'b'
    // is not and stands 500.
    b.rect_glyph(letter, 40, 0, 400, letter[0] < 'a' ? 700 : 500, 500).map(letter[0], letter);
  }
  return b;
}

// The alphabet font with its marks, its letters mapped only in a Macintosh
// Roman map (by Mac OS Roman byte), or only in a symbol map at U+F0xx.
FontBuilder mac_roman_only() {
  FontBuilder b = alphabet_font();
  b.rect_glyph("breve", 10, 520, 250, 700, 300).map(0xF9, "breve");
  b.rect_glyph("cedilla", 100, -200, 200, 0, 300).map(0xFC, "cedilla");
  b.simple_glyph("dieresis", {rect(20, 560, 110, 660), rect(190, 560, 280, 660)}, 300)
      .map(0xAC, "dieresis");
  b.rect_glyph("dotaccent", 100, 560, 200, 660, 300).map(0xFA, "dotaccent");
  // The letters keep the codes they already have, since Mac OS Roman agrees with ASCII below 0x80;
  // only the marks need codes of their own.
  b.cmap_subtables({{1, 0, 0}});
  return b;
}

FontBuilder symbol_only() {
  FontBuilder b = alphabet_font();
  for (const char* letter : {"A", "B", "C", "D", "E", "G", "I", "O", "S", "U",
                             "a", "b", "c", "d", "e", "g", "i", "o", "s", "u"})
    b.map(0xF000 + static_cast<std::uint8_t>(letter[0]), letter);
  // 'C' (0x43) lands on U+F043 above, and the marks follow the same rule from their Latin-1 codes,
  // 0xB8 and 0xA8. With no breve or dot accent added, Ğ, ğ and İ are absent from the letters
  // expected of this font, while ı needs no mark.
  b.rect_glyph("cedilla", 100, -200, 200, 0, 300).map(0xF0B8, "cedilla");
  b.simple_glyph("dieresis", {rect(20, 560, 110, 660), rect(190, 560, 280, 660)}, 300)
      .map(0xF0A8, "dieresis");
  b.cmap_subtables({{3, 0, 4}});
  return b;
}

TEST(OddCharacterMaps, AreReadThroughAndTheCopyGetsAUnicodeMapBesideThem) {
  const struct {
    const char* what;
    FontBuilder font;
    std::uint16_t platform, encoding;
    const char* created;
  } cases[] = {
      {"Macintosh Roman only", mac_roman_only(), 1, 0, "ÇçĞğİıÖöŞşÜü"},
      {"symbol only", symbol_only(), 3, 0, "ÇçıÖöŞşÜü"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = c.font.build();
    const Analysis analysis = analyze(sfnt::Font::from_bytes(bytes), "odd.ttf");
    EXPECT_TRUE(analysis.can_convert) << analysis.message;

    const std::filesystem::path output = dir.path() / "odd-TR.ttf";
    const ConvertedFont converted = convert(sfnt::Font::from_bytes(bytes), output);
    EXPECT_EQ(letters_of(converted.result.created), c.created)
        << ::testing::PrintToString(converted.result);
    ASSERT_FALSE(converted.bytes.empty());

    const sfnt::Font written = sfnt::Font::from_bytes(converted.bytes);
    const auto subtables = written.cmap_subtables();
    // Stops the test before the indexing below. Subtables are ordered by platform, then encoding,
    // so the source's (1, 0) or (3, 0) comes before the new (3, 1).
    ASSERT_EQ(subtables.size(), 2u);
    EXPECT_EQ(subtables[0].platform_id, c.platform);
    EXPECT_EQ(subtables[0].encoding_id, c.encoding);
    EXPECT_EQ(sfnt::Font::from_bytes(bytes).cmap_subtable_map(0), written.cmap_subtable_map(0));
    EXPECT_EQ(subtables[1].platform_id, 3);
    EXPECT_EQ(subtables[1].encoding_id, 1);
    EXPECT_EQ(subtables[1].format, 4);
    const sfnt::CodepointMap unicode = written.cmap_subtable_map(1);
    EXPECT_EQ(unicode.at('C'), "C");
    // U+00C7 is Ç, the first letter in both expected lists, hence the front entry.
    EXPECT_EQ(unicode.at(0xC7), converted.result.created.front().glyph);
    if (sfnt::testing::ots_available()) {
      std::string words;
      EXPECT_TRUE(sfnt::testing::ots_accepts(dir.write("odd-TR.ttf", converted.bytes), &words))
          << words;
    }
  }
}

} // namespace
} // namespace turkify
