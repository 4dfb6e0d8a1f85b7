/*
 * Checks that asking a font for its best Unicode map at chosen code points gives what picking them
 * out of the whole map would give. One helper makes the comparison and also holds the reported
 * size against the whole map. The tests call it on small built fonts, before and after edits, and
 * on the font files of a folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "font_builder.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using testing::FontBuilder;

// The part of the whole best map that the listed code points select.
CodepointMap selected(const CodepointMap& whole, const std::vector<std::uint32_t>& code_points) {
  CodepointMap part;
  // A code point the whole map lacks is left out of the result, so an unmapped one must be absent
  // from the font's answer too.
  for (std::uint32_t cp : code_points)
    if (const auto found = whole.find(cp); found != whole.end())
      part.insert(*found);
  return part;
}

// A selection answers as the whole map would, and the size counts the
// whole map: before and after edits that add, replace and unmap entries.
void expect_selection_matches_whole(const Font& font, const std::vector<std::uint32_t>& cps) {
  const auto whole = font.best_unicode_map();
  const auto part = font.best_unicode_map(cps);
  ASSERT_EQ(part.has_value(), whole.has_value());
  if (!whole) {
    EXPECT_EQ(font.best_unicode_map_size(), 0u);
    return;
  }
  EXPECT_EQ(*part, selected(*whole, cps));
  EXPECT_EQ(font.best_unicode_map_size(), whole->size());
}

FontBuilder three_letters() {
  FontBuilder b;
  b.rect_glyph("A", 0, 0, 10, 10).map('A', "A");
  b.rect_glyph("B", 0, 0, 10, 10).map('B', "B");
  b.rect_glyph("C", 0, 0, 10, 10).map('C', "C");
  return b;
}

TEST(BestUnicodeMapSelection, AnswersAsTheWholeMapBeforeAndAfterEdits) {
  // B is mapped but not asked for, so the selection is smaller than the map; D, E and 0x10FFFF are
  // asked for but not mapped.
  const std::vector<std::uint32_t> cps{'A', 'C', 'D', 'E', 0x10FFFF};
  Font font = three_letters().open();
  expect_selection_matches_whole(font, cps);

  const auto subtables = font.cmap_subtables();
  // The same edits go into each Unicode subtable, so the result does not depend on which one is
  // picked as best.
  for (std::size_t i = 0; i < subtables.size(); ++i) {
    if (!subtables[i].is_unicode)
      continue;
    font.set_cmap_entry(i, 'D', "B");       // added
    font.set_cmap_entry(i, 'C', "A");       // replaced
    font.set_cmap_entry(i, 'A', ".notdef"); // unmapped
    font.set_cmap_entry(i, 'E', ".notdef"); // unmapping what was not mapped
  }
  expect_selection_matches_whole(font, cps);
  EXPECT_EQ(font.best_unicode_map(cps)->at('D'), "B");
  // Three letters, plus D, minus A.
  EXPECT_EQ(font.best_unicode_map_size(), 3u); // B, C, D
}

TEST(BestUnicodeMapSelection, IsNoneAndEmptyWithoutAUnicodeSubtable) {
  FontBuilder b = three_letters();
  // Mac Roman 1/0 and Windows symbol 3/0 do not count as Unicode.
  b.cmap_subtables({{1, 0, 0}, {3, 0, 4}});
  expect_selection_matches_whole(b.open(), {'A'});
  FontBuilder without = three_letters();
  without.no_cmap();
  expect_selection_matches_whole(without.open(), {'A'});
}

TEST(BestUnicodeMapSelection, AnswersAsTheWholeMapOnRealFonts) {
  const std::filesystem::path folder = std::filesystem::path(KETRILO_TESTDATA_DIR) / "fonts";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto ext = entry.path().extension();
    if (ext != ".ttf" && ext != ".otf")
      continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Font font = Font::open(entry.path());
    std::vector<std::uint32_t> cps;
    for (std::uint32_t cp = 0; cp < 0x400; ++cp)
      cps.push_back(cp);
    expect_selection_matches_whole(font, cps);
  }
}

} // namespace
} // namespace sfnt
