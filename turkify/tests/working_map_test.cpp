/*
 * Checks that a code point map cut down to the engine's own code points leads to the same results
 * as the font's whole map. For one font, both maps are built and put through the same questions:
 * which Turkish letters are usable, how each would be planned, which marks are found and how a
 * dotless i would be made. The tests feed this comparison with fonts built in memory and with font
 * files from two folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "analysis.h"
#include "conversion.h"
#include "letters/dotless_i.h"
#include "letters/mark_discovery.h"
#include "repertoire.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;

// A letter's plan as text: what it lacks, or what it is built from.
std::string decision(const sfnt::Font& font, const CodepointMap& cmap, const TurkishChar& letter) {
  const WorkingSet working{cmap, {}, cmap, {}, {}, {}, std::make_shared<FontFacts>(font, cmap)};
  const LetterPlan plan = plan_letter(font, working, find_recipe(letter.cp).value(), letter, {});
  if (const auto* composite = std::get_if<CompositePlan>(&plan)) {
    return composite->base_name + "+" + composite->mark.mark_name + " @" +
           std::to_string(composite->offset.x) + "," + std::to_string(composite->offset.y);
  }
  if (const auto* dotless = std::get_if<DotlessIPlan>(&plan)) {
    return dotless->how;
  }
  // The reason's enum number is kept in the text, so two plans that lack different things compare
  // as different. std::get throws if the plan holds any other alternative.
  return "lacks " + std::to_string(static_cast<int>(std::get<Lack>(plan)));
}

// The engine asks its map only for the code points of its tables, so the
// entries of those alone must lead every decision where the whole map does.
void expect_same_decisions(const sfnt::Font& font) {
  const CodepointMap whole = _cmap_best(font);
  const CodepointMap part = _cmap_best(font, engine_code_points());
  for (const TurkishChar& letter : TURKISH_CHARS) {
    SCOPED_TRACE(std::string(letter.letter));
    EXPECT_EQ(_has_usable(font, part, letter.cp), _has_usable(font, whole, letter.cp));
    // Plans, marks and the dotless i are compared just for fonts with glyf outlines; other fonts
    // get the usable check alone.
    if (font.has_glyf()) {
      EXPECT_EQ(decision(font, part, letter), decision(font, whole, letter));
    }
  }
  if (!font.has_glyf()) {
    return;
  }
  for (const std::string_view kind : {MARK_BREVE, MARK_CEDILLA, MARK_DIERESIS, MARK_DOTACCENT}) {
    for (const bool capital : {true, false}) {
      SCOPED_TRACE(std::string(kind) + (capital ? " capital" : " small"));
      EXPECT_EQ(_find_mark(font, part, kind, capital), _find_mark(font, whole, kind, capital));
    }
  }
  const auto from_part = _plan_dotless_i(font, part);
  const auto from_whole = _plan_dotless_i(font, whole);
  // Stops here on a mismatch, so testing from_part below is enough to dereference both.
  ASSERT_EQ(from_part.has_value(), from_whole.has_value());
  if (from_part) {
    EXPECT_EQ(from_part->glyph_name, from_whole->glyph_name);
    EXPECT_EQ(from_part->how, from_whole->how);
  }
}

std::vector<std::filesystem::path> fonts_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> fonts;
  // directory_iterator would throw on a missing folder; an empty list comes back instead.
  if (!std::filesystem::is_directory(folder)) {
    return fonts;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto ext = entry.path().extension();
    if (ext == ".ttf" || ext == ".otf") {
      fonts.push_back(entry.path());
    }
  }
  return fonts;
}

void expect_same_decisions_for_fonts_in(const std::filesystem::path& folder) {
  for (const std::filesystem::path& path : fonts_in(folder)) {
    SCOPED_TRACE(path.filename().string());
    // Lives outside the try so that the comparison runs after it: an sfnt::Error thrown while
    // comparing fails the test, and just a failed open is passed over.
    std::optional<sfnt::Font> font;
    try {
      font.emplace(sfnt::Font::open(path));
    } catch (const sfnt::Error&) {
      continue; // the damaged files of the set are not opened at all
    }
    expect_same_decisions(*font);
  }
}

TEST(WorkingMap, LeadsToTheDecisionsOfTheWholeMapOnBuiltFonts) {
  FontBuilder marked = latin_font();
  add_marks(marked);
  FontBuilder donors = latin_font();
  // Here the cedilla glyph has no code point of its own; it is reachable through the mapped
  // ccedilla, which places it 20 units to the right over c.
  donors.rect_glyph("cedilla", 100, -200, 200, 0, 300)
      .composite("ccedilla", {{"c", 0, 0}, {"cedilla", 20, 0}})
      .map(0x00E7, "ccedilla");
  for (const FontBuilder* b : {&marked, &donors}) {
    expect_same_decisions(b->open());
  }
}

TEST(WorkingMap, LeadsToTheDecisionsOfTheWholeMapOnRealFonts) {
  expect_same_decisions_for_fonts_in(std::filesystem::path(KETRILO_TESTDATA_DIR) / "fonts");
}

TEST(WorkingMap, LeadsToTheDecisionsOfTheWholeMapOnTheDevelopersFonts) {
  const std::filesystem::path folder = KETRILO_SHARED_FONTS_DIR;
  // Without this check an absent folder would give no fonts and the test would pass having
  // compared nothing.
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << testing::NO_SHARED_FONTS;
  }
  expect_same_decisions_for_fonts_in(folder);
}

} // namespace
} // namespace turkify
