// Over the developers' real fonts that kern (kern table or GPOS): new letters
// are added as a conversion adds them (a composite of the base with the
// base's metrics, mapped in every Unicode subtable), given their base's
// layout, and HarfBuzz must set "ÇA", "ÖV", "Ğ.", "ŞT", "Üç" exactly as
// "CA", "OV", "G.", "ST", "Uc", and a combining mark after a new letter as
// after its base. Skipped when the font set is not beside the project.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "external_tools.h"
#include "layout_shaping.h"
#include "sfnt/font.h"
#include "sfnt/layout.h"

namespace sfnt::testing {
namespace {

const std::filesystem::path SHARED_FONTS = KETRILO_SHARED_FONTS_DIR;

struct Letter {
  std::uint32_t code_point;
  std::uint32_t base;
  const char* text; // UTF-8 of the letter
  const char* base_text;
};

constexpr std::array<Letter, 7> LETTERS{{
    {0x00C7, 'C', "Ç", "C"},
    {0x00D6, 'O', "Ö", "O"},
    {0x011E, 'G', "Ğ", "G"},
    {0x015E, 'S', "Ş", "S"},
    {0x00DC, 'U', "Ü", "U"},
    {0x00E7, 'c', "ç", "c"},
    {0x0131, 'i', "ı", "i"},
}};

const std::vector<std::pair<std::string, std::string>> PAIR_TEXTS{
    {"ÇA", "CA"}, {"ÖV", "OV"}, {"Ğ.", "G."}, {"ŞT", "ST"}, {"Üç", "Uc"},
    {"AÇ", "AC"}, {"VÖ", "VO"}, {"TŞ", "TS"}, {"ıT", "iT"}, {"LÜ", "LU"},
};

// Combining marks tried after each letter, where the font has them.
constexpr std::array<std::uint32_t, 5> MARKS{0x0301, 0x0300, 0x0302, 0x0308, 0x0323};

// Subtables whose 16-bit length cannot take the new pairs: the kern table
// is kept as it was, and HarfBuzz reads no other kerning in this font.
const std::set<std::string> KERN_PAST_LIMIT{"AveriaGWF-Regular.ttf"};

// Adds each letter as a new composite of its base and maps it; gives the
// clones. A letter the font has is added again under a new name, as a
// conversion that builds all letters does.
std::vector<GlyphClone> add_letters(Font& font, const CodepointMap& cmap) {
  std::vector<GlyphClone> clones;
  std::vector<std::string> order = font.glyph_order();
  const auto subtables = font.cmap_subtables();
  for (const Letter& letter : LETTERS) {
    const auto base = cmap.find(letter.base);
    if (base == cmap.end())
      continue;
    const std::string name = "layouttest." + base->second;
    Glyph glyph;
    glyph.number_of_contours = -1;
    glyph.components.push_back(
        {base->second,
         0,
         0,
         {},
         component_flags::ARGS_ARE_XY_VALUES | component_flags::USE_MY_METRICS});
    font.put_glyph(name, glyph);
    font.set_metrics(name, font.metrics(base->second));
    font.set_metrics_model(name, base->second);
    order.push_back(name);
    font.set_glyph_order(order);
    for (std::size_t i = 0; i < subtables.size(); ++i)
      if (subtables[i].is_unicode)
        font.set_cmap_entry(i, letter.code_point, name);
    clones.push_back({*font.glyph_id(name), *font.glyph_id(base->second)});
  }
  return clones;
}

std::vector<std::pair<std::string, std::string>> mark_texts(const CodepointMap& cmap) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (std::uint32_t mark : MARKS) {
    if (!cmap.count(mark))
      continue;
    for (const Letter& letter : LETTERS)
      texts.emplace_back(letter.text + sfnt::utf8_of(mark), letter.base_text + sfnt::utf8_of(mark));
  }
  return texts;
}

bool kerns(const Font& font) {
  return font.has_table("kern") || font.has_table("GPOS");
}

TEST(LayoutSharedFonts, NewLettersKernAndTakeMarksLikeTheirBases) {
  if (!std::filesystem::is_directory(SHARED_FONTS))
    GTEST_SKIP() << "the developers' font set is not beside the project";
  if (!hb_shape_available() || !ots_available())
    GTEST_SKIP() << "hb-shape or ots-sanitize missing";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(SHARED_FONTS))
    if (entry.path().extension() == ".ttf")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  int checked_fonts = 0;
  int telling_texts = 0; // set apart before the layout was cloned
  for (const auto& file : files) {
    std::optional<Font> opened;
    try {
      opened.emplace(Font::open(file));
    } catch (const Error&) {
      continue; // the set's broken files
    }
    Font& font = *opened;
    const auto cmap = font.best_unicode_map();
    if (!font.has_glyf() || !kerns(font) || !cmap)
      continue;
    SCOPED_TRACE(file.filename().string());
    TempDir dir;
    const std::vector<GlyphClone> clones = add_letters(font, *cmap);
    const auto before = dir.path() / "before.ttf";
    font.save(before);
    const std::vector<std::string> replaced = clone_glyph_layout(font, clones);
    const auto after = dir.path() / "after.ttf";
    font.save(after);
    ++checked_fonts;

    auto texts = KERN_PAST_LIMIT.count(file.filename().string())
                     ? std::vector<std::pair<std::string, std::string>>{}
                     : PAIR_TEXTS;
    if (font.has_table("GPOS")) {
      const auto marks = mark_texts(*cmap);
      texts.insert(texts.end(), marks.begin(), marks.end());
    }
    if (KERN_PAST_LIMIT.count(file.filename().string())) {
      EXPECT_EQ(std::count(replaced.begin(), replaced.end(), "kern"), 0);
    }
    for (const auto& [with_new, with_bases] : texts) {
      const auto base_run = shape(after, with_bases);
      const auto new_run = shape(after, with_new);
      // Texts the font cannot set (a base or the mark missing) or that the
      // shaper composes into another letter say nothing here.
      if (std::any_of(base_run.begin(), base_run.end(),
                      [](const auto& g) { return g.glyph == 0; }) ||
          base_run.size() != new_run.size())
        continue;
      if (!same_positions(shape(before, with_new), shape(before, with_bases)))
        ++telling_texts;
      EXPECT_TRUE(same_positions(new_run, base_run))
          << with_new << ": " << positions_of(new_run) << " vs " << positions_of(base_run);
      EXPECT_TRUE(same_positions(base_run, shape(before, with_bases))) << with_bases;
    }

    std::string ots_before;
    std::string ots_after;
    const bool accepted_before = ots_accepts(before, &ots_before);
    EXPECT_EQ(ots_accepts(after, &ots_after), accepted_before) << ots_after;
    for (const char* tag : {"kern:", "GPOS:", "GDEF:"}) {
      if (ots_before.find(tag) == std::string::npos) {
        EXPECT_EQ(ots_after.find(tag), std::string::npos) << ots_after;
      }
    }
  }
  EXPECT_GT(checked_fonts, 0);
  // Without this the comparisons could all be of texts nothing kerns.
  EXPECT_GT(telling_texts, 0);
}

} // namespace
} // namespace sfnt::testing
