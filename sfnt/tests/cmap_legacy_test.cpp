/*
 * Checks how a font without a Unicode character map gets one derived from a Macintosh Roman or
 * symbol subtable, and when that must not happen. Fonts are built in memory by `alphabet` or
 * directly with FontBuilder, opened, and queried through best_unicode_map. Some tests also save
 * the font, to see which subtables reach the file. The refusals matter as much as the successes:
 * pictures must not be taken for letters, an existing Unicode map is left as it is, and a derived
 * map must not change a font that was not edited.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_builder.h"
#include "sfnt/error.h"
#include "sfnt/font.h"
#include "tables/cmap.h"

namespace sfnt {
namespace {

using testing::FontBuilder;

// Glyphs named `A`..`Z`, `a`..`z` and `Ccedilla`, each mapped at its letter's
// code plus `offset` in the subtables given.
FontBuilder alphabet(std::uint32_t offset,
                     std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> tables,
                     const std::string& prefix = "") {
  FontBuilder b;
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
    const std::string name = prefix + std::string(1, c);
    b.rect_glyph(name, 0, 0, 10, 10).map(offset + static_cast<std::uint8_t>(c), name);
  }
  // These two glyphs get no code here; a test maps them itself where it needs a character beyond
  // ASCII.
  b.rect_glyph("Ccedilla", 0, 0, 10, 10);
  b.rect_glyph("Gbreve", 0, 0, 10, 10);
  b.cmap_subtables(std::move(tables));
  return b;
}

// The subtables a saved font holds, by (platform, encoding).
std::map<std::pair<int, int>, detail::CmapEntries> saved_subtables(const Font& font) {
  // Goes through bytes and back so that the result shows what was written, not what the open font
  // holds in memory.
  const std::vector<std::uint8_t> bytes = font.to_bytes();
  const Font saved = Font::from_bytes(bytes);
  const auto table = saved.table_bytes("cmap");
  std::map<std::pair<int, int>, detail::CmapEntries> out;
  for (const auto& r : detail::parse_cmap_directory(table)) {
    out[{r.platform_id, r.encoding_id}] = detail::decode_cmap_subtable(table, r.offset);
    // Checked for every font saved through this helper: its (3, 1) subtable has to be in format 4.
    if (r.platform_id == 3 && r.encoding_id == 1)
      EXPECT_EQ(r.format, 4);
  }
  return out;
}

// Gives the position of the first Unicode subtable, in the numbering that set_cmap_entry takes.
std::optional<std::size_t> unicode_index(const Font& font) {
  const auto subtables = font.cmap_subtables();
  for (std::size_t i = 0; i < subtables.size(); ++i)
    if (subtables[i].is_unicode)
      return i;
  return std::nullopt;
}

TEST(LegacyCharacterMap, AMacintoshRomanMapIsReadAsUnicodeAndWrittenBesideItself) {
  FontBuilder b = alphabet(0, {{1, 0, 0}});
  b.map(0x82, "Ccedilla"); // Ç in Mac OS Roman
  Font font = b.open();
  const auto best = font.best_unicode_map();
  ASSERT_TRUE(best);
  EXPECT_EQ(best->at('A'), "A");
  EXPECT_EQ(best->at(0xC7), "Ccedilla");
  EXPECT_FALSE(best->contains(0x82));
  // The 52 letters and Ç. The glyph for Ğ exists but has no code yet.
  EXPECT_EQ(font.best_unicode_map_size(), 53u);

  const auto index = unicode_index(font);
  ASSERT_TRUE(index);
  // The font was built with a (1, 0) subtable alone, so this (3, 1) entry is the derived one.
  EXPECT_EQ(font.cmap_subtables()[*index].platform_id, 3);
  EXPECT_EQ(font.cmap_subtables()[*index].encoding_id, 1);
  const auto mac_before = font.cmap_subtable_map(0);
  font.set_cmap_entry(*index, 0x11E, "Gbreve");

  const auto written = saved_subtables(font);
  ASSERT_EQ(written.size(), 2u);
  const auto& unicode = written.at({3, 1});
  // One more than the 53 above: the edit is saved along with the whole derived map, not in place
  // of it.
  EXPECT_EQ(unicode.size(), 54u);
  EXPECT_EQ(*font.glyph_id("Gbreve"), std::find_if(unicode.begin(), unicode.end(), [](auto e) {
                                        return e.first == 0x11E;
                                      })->second);
  // The Macintosh subtable keeps its place at index 0 and its content, although the edit went to
  // the Unicode one.
  EXPECT_EQ(Font::from_bytes(font.to_bytes()).cmap_subtable_map(0), mac_before);
}

TEST(LegacyCharacterMap, ASymbolMapIsReadThroughOnlyWhenItHoldsLetters) {
  // The codes are the same in all three cases; what differs is the glyph names. Names that are not
  // letters rule the map out, while a font that stores no names is still read.
  const struct {
    const char* what;
    std::string prefix;
    int post_format;
    bool read;
  } cases[] = {
      {"letters named as letters", "", 2, true},
      {"glyphs without names", "", 3, true},
      {"pictures with names of their own", "picture_", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder b = alphabet(0xF000, {{3, 0, 4}}, c.prefix);
    b.post_format(c.post_format);
    const Font font = b.open();
    const auto best = font.best_unicode_map();
    ASSERT_EQ(best.has_value(), c.read);
    if (c.read) {
      EXPECT_TRUE(best->contains('q'));
      // 0xF071 is 0xF000 + "q". The letter must replace the symbol code, not stand beside it.
      EXPECT_FALSE(best->contains(0xF071));
    }
  }
}

// Window-control pictures named for the small letters of the keys they sit
// on, without a capital: no alphabet.
TEST(LegacyCharacterMap, PicturesNamedForSmallLettersAreNoAlphabet) {
  FontBuilder b;
  // Twenty-five of the small letters, "a" to "y", are mapped, and that still must not pass for an
  // alphabet.
  for (char c = 'a'; c <= 'y'; ++c)
    b.rect_glyph(std::string(1, c), 0, 0, 10, 10).map(0xF000 + c, std::string(1, c));
  b.cmap_subtables({{1, 0, 0}, {3, 0, 4}});
  EXPECT_EQ(b.open().best_unicode_map(), std::nullopt);
}

TEST(LegacyCharacterMap, SymbolBytesAboveAsciiAreWindowsLatin) {
  FontBuilder b = alphabet(0xF000, {{3, 0, 4}});
  // 0xC7 is Ç in Latin-1 as well, so 0x8A is the byte that tells the two apart: it has to come out
  // as U+0160.
  b.map(0xF0C7, "Ccedilla").map(0xF08A, "Gbreve"); // 0x8A is Š in code page 1252
  const auto best = b.open().best_unicode_map();
  ASSERT_TRUE(best);
  EXPECT_EQ(best->at(0xC7), "Ccedilla");
  EXPECT_EQ(best->at(0x160), "Gbreve");
}

TEST(LegacyCharacterMap, AFontWithAUnicodeMapOrAPictureSymbolMapIsReadAsItIs) {
  // A Unicode subtable wins; a Mac map beside a symbol map of pictures is not
  // read as letters either.
  FontBuilder with_unicode = alphabet(0, {{1, 0, 0}, {3, 1, 4}});
  with_unicode.map(0x82, "Ccedilla");
  // Still the two subtables it was built with, so none was derived.
  EXPECT_EQ(with_unicode.open().cmap_subtables().size(), 2u);
  // Code 0x82 would mean Ç if the Macintosh map were read; its absence at 0xC7 shows that the
  // Unicode map alone was used.
  EXPECT_FALSE(with_unicode.open().best_unicode_map()->contains(0xC7));

  FontBuilder pictures = alphabet(0, {{1, 0, 0}, {3, 0, 4}}, "picture_");
  // The capitals get a second code in the symbol range, on the same picture glyphs that carry the
  // plain codes.
  for (char c = 'A'; c <= 'Z'; ++c)
    pictures.map(0xF000 + c, "picture_" + std::string(1, c));
  EXPECT_EQ(pictures.open().best_unicode_map(), std::nullopt);
}

TEST(LegacyCharacterMap, AFontSavedUnchangedKeepsItsCharacterMap) {
  FontBuilder b = alphabet(0, {{1, 0, 0}});
  const std::vector<std::uint8_t> bytes = b.build();
  const Font font = Font::from_bytes(bytes);
  // Asking for the map first makes sure that a derived one exists; the saved bytes must be
  // identical all the same.
  ASSERT_TRUE(font.best_unicode_map());
  EXPECT_EQ(font.to_bytes(), bytes);
}

} // namespace
} // namespace sfnt
