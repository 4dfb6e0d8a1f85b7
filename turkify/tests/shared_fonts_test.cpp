// Analysis over the developers' font set, against the statuses its manifest
// expects, and with marks derived against what conversion builds. Skipped
// when the set is not beside the project.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "analysis.h"
#include "repertoire.h"
#include "result_print.h"
#include "test_fonts.h"
#include "texts.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

// "will_create: direct U+02D8: breve" -> ("will_create", "breve" as the
// expected mark, when the entry names a mark found directly or as the dot of
// i). Donor entries are read by the manifest's builder with the literal
// donor rule, so only their status is compared.
std::pair<std::string, std::string> expected_of(const std::string& entry) {
  const std::string status = entry.substr(0, entry.find_first_of(": "));
  std::string mark;
  if (entry.find(": direct ") != std::string::npos ||
      entry.find(": dot of i: ") != std::string::npos) {
    mark = entry.substr(entry.rfind(": ") + 2);
  }
  return {status, mark};
}

const std::string UNDOTTED_HOW(texts::DOTLESS_FROM_UNDOTTED_I);

TEST(SharedFonts, AnalysisGivesTheStatusesTheManifestExpects) {
  const auto manifest_path = testing::shared_font("manifest.json");
  if (!manifest_path) {
    GTEST_SKIP() << testing::NO_SHARED_FONTS;
  }
  std::ifstream in(*manifest_path);
  const auto manifest = nlohmann::json::parse(in);
  int fonts = 0;
  for (const auto& font : manifest["fonts"]) {
    if (!font.contains("expected_analysis") || font["expected_analysis"].is_null()) {
      continue;
    }
    const std::string file = font["file"];
    SCOPED_TRACE(file);
    const Analysis analysis = analyze(*testing::shared_font(file));
    ASSERT_EQ(analysis.chars.size(), 12u);
    for (const CharStatus& c : analysis.chars) {
      SCOPED_TRACE(c.char_);
      auto [status, mark] = expected_of(font["expected_analysis"][c.char_]);
      // The manifest's rule promises ı whenever there is an i; the analysis
      // asks the cutter, which finds no dot where the manifest found no way,
      // unless the i has no dot at all and is ı as it stands.
      if (c.cp == 0x0131 && status == "will_create" &&
          font.value("dotless_i_way", "").starts_with("none") && c.how != UNDOTTED_HOW) {
        status = "missing_deps";
      }
      EXPECT_EQ(::testing::PrintToString(c.status), status);
      if (!mark.empty()) {
        EXPECT_EQ(c.detail, "işaret: " + mark);
      }
    }
    EXPECT_EQ(analysis.glyph_count, font["mapped_code_points"].get<int>());
    ++fonts;
  }
  EXPECT_GT(fonts, 20);
}

TEST(SharedFonts, UnreadableFilesGiveTheOpenFailure) {
  for (const char* file : {"not-a-font.ttf", "progenisis-truncated.ttf"}) {
    const auto path = testing::shared_font(file);
    if (!path) {
      GTEST_SKIP() << testing::NO_SHARED_FONTS;
    }
    SCOPED_TRACE(file);
    const Analysis analysis = analyze(*path);
    EXPECT_EQ(analysis.message.rfind("Font açılamadı: ", 0), 0u) << analysis.message;
    EXPECT_TRUE(analysis.chars.empty());
  }
}

TEST(SharedFonts, WithDerivedMarksAnalysisPromisesWhatConversionBuilds) {
  const auto folder = testing::shared_font("manifest.json");
  if (!folder) {
    GTEST_SKIP() << testing::NO_SHARED_FONTS;
  }
  int derived = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder->parent_path())) {
    if (entry.path().extension() != ".ttf") {
      continue;
    }
    std::optional<sfnt::Font> font;
    try {
      font.emplace(sfnt::Font::open(entry.path()));
    } catch (const sfnt::Error&) {
      continue; // the set's damaged files
    }
    for (const Placement placement : {Placement::rules, Placement::font}) {
      SCOPED_TRACE(entry.path().filename().string() +
                   (placement == Placement::font ? " (font)" : " (rules)"));
      Options options(placement);
      options.derive_marks = true;
      const Analysis plain = analyze(*font, entry.path(), Options(placement));
      const Analysis analysis = analyze(*font, entry.path(), options);
      std::vector<std::string> promised;
      for (std::size_t k = 0; k < analysis.chars.size(); ++k) {
        const CharStatus& c = analysis.chars[k];
        // What the search finds is said as without the option.
        if (plain.chars[k].status != LetterStatus::missing_deps) {
          EXPECT_EQ(c.status, plain.chars[k].status) << c.char_;
          EXPECT_EQ(c.detail, plain.chars[k].detail) << c.char_;
        }
        // ı has no mark: whether it can be cut is not this option's matter.
        if (c.status == LetterStatus::will_create && c.cp != 0x0131) {
          promised.push_back(c.char_);
        }
      }
      const ConvertedFont converted =
          convert(sfnt::Font::open(entry.path()), "out-TR.ttf", true, true, " TR", options);
      std::vector<std::string> created;
      for (const CreatedEntry& e : converted.result.created) {
        if (e.char_ != "ı") {
          created.push_back(e.char_);
        }
        derived += e.how.ends_with("türetildi)");
      }
      EXPECT_EQ(promised, created) << ::testing::PrintToString(converted.result);
    }
  }
  EXPECT_GT(derived, 20);
}

} // namespace
} // namespace turkify
