// What the letters built from the developers' font set must show: the
// analysis promises only what a conversion builds; ö and ü do not wear their
// dots higher above the letter than Ö does; ı keeps no piece of its dot.
// Skipped when the set is not beside the project.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "font_access.h"
#include "letters/dotless_i.h"
#include "letters/mark_discovery.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

// Gives an empty list when the set's manifest is not found, which the tests take as their cue to
// skip. The directory is read in no particular order, so the paths are sorted to make failures
// appear in the same order on each run.
std::vector<std::filesystem::path> shared_fonts() {
  std::vector<std::filesystem::path> fonts;
  const auto manifest = testing::shared_font("manifest.json");
  if (!manifest) {
    return fonts;
  }
  for (const auto& entry : std::filesystem::directory_iterator(manifest->parent_path())) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".ttf" || ext == ".otf") {
      fonts.push_back(entry.path());
    }
  }
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

// Only sfnt::Error becomes an empty result, which callers pass over; another kind of exception
// still fails the test.
std::optional<sfnt::Font> opened(const std::filesystem::path& path) {
  try {
    return sfnt::Font::open(path);
  } catch (const sfnt::Error&) {
    return std::nullopt; // the unreadable files of the set
  }
}

// The four pairings of placement and mark derivation, with rules before font and underived before
// derived.
std::vector<Options> every_option() {
  std::vector<Options> all;
  for (const Placement placement : {Placement::rules, Placement::font}) {
    for (const bool derive : {false, true}) {
      Options options(placement);
      options.derive_marks = derive;
      all.push_back(options);
    }
  }
  return all;
}

std::string label(const Options& options) {
  return std::string(options.placement == Placement::font ? "font" : "rules") +
         (options.derive_marks ? ", derived marks" : "");
}

TEST(SharedFontLetters, EveryLetterTheAnalysisPromisesIsBuilt) {
  const auto fonts = shared_fonts();
  if (fonts.empty()) {
    GTEST_SKIP() << testing::NO_SHARED_FONTS;
  }
  int promised = 0;
  for (const auto& path : fonts) {
    auto font = opened(path);
    if (!font) {
      continue;
    }
    for (const Options& options : every_option()) {
      SCOPED_TRACE(path.filename().string() + ", " + label(options));
      const Analysis analysis = analyze(*font, path, options);
      // Conversion gets a font rebuilt from the bytes, because the opened one is analysed again
      // under the next options.
      const ConvertedFont converted =
          convert(sfnt::Font::from_bytes(font->to_bytes()), "out.ttf", true, true, " TR", options);
      std::map<std::string, std::string> created;
      for (const CreatedEntry& entry : converted.result.created) {
        created[entry.char_] = entry.how;
      }
      for (const CharStatus& c : analysis.chars) {
        if (c.status == LetterStatus::will_create) {
          ++promised;
          // A missing letter must end the test here, since at() on the next line would throw for
          // it.
          ASSERT_TRUE(created.contains(c.char_)) << c.char_ << ": " << c.detail;
          EXPECT_EQ(created.at(c.char_), c.how) << c.char_;
        }
      }
    }
  }
  // Counts promises over fonts and options together, so one letter of one font can add up to four.
  // The floor keeps the test from passing when hardly anything was promised.
  EXPECT_GT(promised, 100);
}

// The bounds of a composite's mark component where it is placed, with the
// base letter's bounds; none for any other glyph.
struct PlacedMarkBounds {
  Bounds base;
  Bounds mark;
};
// Accepts only a composite of exactly two counted components with the base first, so the second
// can be taken as the mark. The mark's box is moved in y alone, because the caller compares
// heights and never reads x.
std::optional<PlacedMarkBounds> mark_on_base(const sfnt::Font& font, const std::string& glyph,
                                             const std::string& base_name) {
  if (!_has_glyph(font, glyph) || !_get_glyph(font, glyph).is_composite()) {
    return std::nullopt;
  }
  const std::vector<PlacedComponent> counted = _counted_components(font, _get_glyph(font, glyph));
  if (counted.size() != 2 || counted[0].glyph_name != base_name) {
    return std::nullopt;
  }
  auto base = _bounds_of_glyph(font, base_name);
  auto mark = _bounds_of_glyph(font, counted[1].glyph_name);
  if (!base || !mark) {
    return std::nullopt;
  }
  mark->y_min += counted[1].y;
  mark->y_max += counted[1].y;
  return PlacedMarkBounds{*base, *mark};
}

// Whether a letter's "how" names a small letter's base as its donor.
bool same_case_donor(const sfnt::Font& source, const std::string& how) {
  const auto via = how.find(" via ");
  if (via == std::string::npos) {
    return false;
  }
  // The donor is the word after " via ", which is five characters long. With " via " at 10 and the
  // next space at 16, the name starts at 15 and has 16 - 10 - 5 = 1 character. If no space
  // follows, the count is huge and substr takes the rest of the text.
  const std::string donor = how.substr(via + 5, how.find(' ', via + 5) - via - 5);
  const CodepointMap cmap = _cmap_best(source);
  for (const std::uint32_t cp : {U'a', U'e', U'o', U'u', U'\u0131'}) {
    if (cmap.contains(cp) && cmap.at(cp) == donor) {
      return true;
    }
  }
  return false;
}

TEST(SharedFontLetters, SmallLettersWearTheirDotsNoHigherThanTheCapital) {
  const auto fonts = shared_fonts();
  if (fonts.empty()) {
    GTEST_SKIP() << testing::NO_SHARED_FONTS;
  }
  int measured = 0;
  for (const auto& path : fonts) {
    auto source = opened(path);
    if (!source) {
      continue;
    }
    for (const Placement placement : {Placement::rules, Placement::font}) {
      for (const bool only_missing : {true, false}) {
        SCOPED_TRACE(path.filename().string() + (placement == Placement::font ? ", font" : "") +
                     (only_missing ? "" : ", all letters"));
        const ConvertedFont converted = convert(sfnt::Font::from_bytes(source->to_bytes()),
                                                "out.ttf", only_missing, true, " TR", placement);
        if (converted.bytes.empty()) {
          continue;
        }
        const sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
        const CodepointMap cmap = _cmap_best(font);
        if (!cmap.contains(0xD6) || !cmap.contains('O')) {
          continue;
        }
        // Ö is measured in the converted font, whether it was built or came with the source. When
        // it is not a plain pair of base and mark there is no height to compare with, and the font
        // is passed over.
        const auto capital = mark_on_base(font, cmap.at(0xD6), cmap.at('O'));
        if (!capital) {
          continue;
        }
        // The rise is the gap from the top of the base to the bottom of its mark. With O ending at
        // 700, its dots starting at 760 and an em of 1000, the rise is 60 and the slack 20, so the
        // dots of ö may start at most 80 above the top of o.
        const double capital_rise = capital->mark.y_min - capital->base.y_max;
        const double slack = 0.02 * _units_per_em(font);
        for (const CreatedEntry& entry : converted.result.created) {
          // Looked up by code point: a font without glyph names gets new ones.
          const std::uint32_t cp = entry.char_ == "ö" ? 0xF6 : entry.char_ == "ü" ? 0xFC : 0;
          // Letters other than ö and ü also get 'u' here, but their cp of 0 drops them on the next
          // line.
          const std::uint32_t base_cp = cp == 0xF6 ? 'o' : 'u';
          if (cp == 0 || !cmap.contains(base_cp)) {
            continue;
          }
          // Building every letter, ö may take ä's dots where the font's ä
          // has them: a donor of its own case keeps its height, as designed.
          if (!only_missing && same_case_donor(*source, entry.how)) {
            continue;
          }
          const auto small = mark_on_base(font, cmap.at(cp), cmap.at(base_cp));
          ASSERT_TRUE(small) << entry.char_ << ": " << entry.how;
          ++measured;
          EXPECT_LE(small->mark.y_min - small->base.y_max, capital_rise + slack)
              << entry.char_ << ": " << entry.how;
        }
      }
    }
  }
  EXPECT_GT(measured, 20);
}

TEST(SharedFontLetters, ABuiltDotlessIHasNoInkAboveItsStem) {
  const auto fonts = shared_fonts();
  if (fonts.empty()) {
    GTEST_SKIP() << testing::NO_SHARED_FONTS;
  }
  int measured = 0;
  for (const auto& path : fonts) {
    auto source = opened(path);
    if (!source) {
      continue;
    }
    SCOPED_TRACE(path.filename().string());
    const ConvertedFont converted =
        convert(sfnt::Font::from_bytes(source->to_bytes()), "out.ttf", false, true, " TR");
    const auto built =
        std::find_if(converted.result.created.begin(), converted.result.created.end(),
                     [](const CreatedEntry& e) { return e.char_ == "ı"; });
    if (built == converted.result.created.end()) {
      continue;
    }
    const sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
    std::vector<Bounds> contours;
    const std::string dotless = _cmap_best(font).at(0x131);
    // Each contour is measured by itself: a piece of dot left behind shows as a separate contour
    // starting above the stem, which one box around the whole glyph would hide.
    for (const auto& contour : split_contours(_record_outline(font, dotless))) {
      if (auto bounds = _bounds_of_outline(font, _build_outline(contour))) {
        contours.push_back(*bounds);
      }
    }
    ASSERT_FALSE(contours.empty());
    double lowest = contours.front().y_min;
    for (const Bounds& b : contours) {
      lowest = std::min(lowest, b.y_min);
    }
    double stem_top = lowest;
    for (const Bounds& b : contours) {
      // Contours starting within 2 % of the em of the lowest point count as the stem, and the
      // highest top among them is its top. In an em of 1000, a contour from 0 to 500 sets the top
      // at 500, and a leftover from 600 to 700 then fails.
      if (b.y_min <= lowest + 0.02 * _units_per_em(font)) {
        stem_top = std::max(stem_top, b.y_max);
      }
    }
    ++measured;
    for (const Bounds& b : contours) {
      // Compares where a contour starts, not where it ends, so a part that overlaps the stem and
      // rises past it is accepted.
      EXPECT_LE(b.y_min, stem_top) << built->how;
    }
  }
  EXPECT_GT(measured, 10);
}

// The copy installs beside its source: no record of its family names still
// names the source, and the weights of a typographic family stay one family.
TEST(SharedFontLetters, EveryFamilyRecordOfTheCopyNamesTheCopy) {
  const auto fonts = shared_fonts();
  if (fonts.empty()) {
    GTEST_SKIP() << testing::NO_SHARED_FONTS;
  }
  for (const char* file : {"Domestic_Manners.ttf", "JetBrainsMono-Light-latin1-post3.ttf",
                           "NanumSquareR.ttf", "DejaVuSans-latin1-macnames.ttf"}) {
    SCOPED_TRACE(file);
    const auto path = testing::shared_font(file);
    // With the set present, each of these files is required: a missing one fails the test instead
    // of skipping it.
    ASSERT_TRUE(path);
    const ConvertedFont converted = convert(sfnt::Font::open(*path), "out.ttf");
    ASSERT_FALSE(converted.bytes.empty());
    const sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
    int family_records = 0;
    for (const sfnt::NameRecord& record : font.name_records()) {
      // Name IDs 1, 16 and 21 hold the family, the typographic family and the WWS family; other
      // records are not looked at.
      if (record.name_id != 1 && record.name_id != 16 && record.name_id != 21) {
        continue;
      }
      std::string text;
      try {
        text = record.decode();
      } catch (const sfnt::Error&) {
        continue; // left as it was
      }
      ++family_records;
      EXPECT_TRUE(text.ends_with(" TR"))
          << record.name_id << " (" << record.platform_id << ", " << record.encoding_id << ", "
          << record.language_id << "): " << text;
    }
    // Only records that could be decoded are counted, so a font whose names were mostly unreadable
    // cannot pass unnoticed.
    EXPECT_GE(family_records, 4);
  }
  const auto light = testing::shared_font("JetBrainsMono-Light-latin1-post3.ttf");
  const ConvertedFont converted = convert(sfnt::Font::open(*light), "out.ttf");
  const sfnt::Font font = sfnt::Font::from_bytes(converted.bytes);
  int typographic_records = 0;
  for (const sfnt::NameRecord& record : font.name_records()) {
    if (record.name_id == 16) {
      ++typographic_records;
      // The weight must stay out of this name: "JetBrains Mono Light TR" would split Light off
      // from the other weights' family.
      EXPECT_EQ(record.decode(), "JetBrains Mono TR");
    }
  }
  EXPECT_GT(typographic_records, 0);
}

} // namespace
} // namespace turkify
