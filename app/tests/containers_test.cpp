// Fonts in containers through the bridge: the JSON of their analysis and
// conversion, and the preview the page can load.

#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "app/api.h"
#include "external_tools.h"
#include "support.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::keys_of;
using testing::ScopedEnv;
using testing::TempFolder;

// The options that let CFF outlines and containers in. The bridge refuses both without them, so
// nearly all calls in these tests pass this object.
const Json ALL{{"outlines", "any"}, {"containers", "all"}};

// Cuts the URI after its first comma and decodes the rest, so "data:font/ttf;base64,AAEA" yields
// the bytes of "AAEA". The decoded buffer belongs to the caller; the unique_ptr gives it back to
// g_free once the returned vector has copied it.
std::vector<std::uint8_t> uri_bytes(const std::string& uri) {
  const std::string data = uri.substr(uri.find(',') + 1);
  gsize length = 0;
  std::unique_ptr<guchar, decltype(&g_free)> decoded(g_base64_decode(data.c_str(), &length),
                                                     &g_free);
  return {decoded.get(), decoded.get() + length};
}

// The compressed fonts and the collection are built anew for each test from the plain test fonts,
// by a Python script that needs fontTools.
class Containers : public ::testing::Test {
protected:
  Json analysis(const std::string& file, const Json& options = ALL) {
    return m_api.analyze_font(file, options)["analysis"];
  }
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so no test meets a folder without its
    // containers.
    if (!sfnt::testing::fonttools_available()) {
      GTEST_SKIP() << "fontTools is not installed";
    }
    run({"make", m_temp.path().string(), testing::testdata_font("AtariSmall.ttf").string()});
    // The order of the two fonts fixes the face numbers that the tests rely on: DejaVu Sans is
    // face 0 and Atari is face 1.
    run({"collection", (m_temp / "pair.ttc").string(),
         testing::testdata_font("DejaVuSans-latin-marks.ttf").string(),
         testing::testdata_font("AtariSmall.ttf").string()});
  }
  // ASSERT_EQ leaves the function with a plain return, so it has to be void. A fatal failure here,
  // during SetUp, also stops the test body from running.
  static void run(const std::vector<std::string>& args) {
    std::vector<std::string> full{KETRILO_CONTAINER_SCRIPT};
    full.insert(full.end(), args.begin(), args.end());
    const auto result = sfnt::testing::run_program("/usr/bin/python3", full);
    ASSERT_EQ(result.exit_code, 0) << result.output << result.errors;
  }
  std::string path(const std::string& name) const { return (m_temp / name).string(); }

  // The order of these members matters. The variable's value is a path in m_temp, so the folder
  // must exist first, and m_api is built last, when APPDATA already points there.
  TempFolder m_temp;
  ScopedEnv m_appdata{"APPDATA", (m_temp / "appdata").string()};
  Api m_api;
};

// The keys are compared as a list, so their order counts as well as their names.
const std::vector<std::string> PLAIN_KEYS{"path",        "family",      "format", "glyph_count",
                                          "can_convert", "message",     "chars",  "present",
                                          "will_create", "missing_deps"};

// Takes the list by value, so PLAIN_KEYS itself stays as it is. The additions go at the end, where
// the analysis has to put them too.
std::vector<std::string> with(std::vector<std::string> keys, const std::vector<std::string>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

TEST_F(Containers, AnalysisKeepsThePlainFormAndNamesTheContainerAndTheFaces) {
  EXPECT_EQ(keys_of(analysis(testing::testdata_font("AtariSmall.ttf").string())), PLAIN_KEYS);
  const Json woff2 = analysis(path("AtariSmall.woff2"));
  EXPECT_EQ(keys_of(woff2), with(PLAIN_KEYS, {"container"}));
  EXPECT_EQ(woff2["container"], "woff2");
  EXPECT_EQ(analysis(path("AtariSmall.woff"))["container"], "woff");

  const Json pair = analysis(path("pair.ttc"));
  EXPECT_EQ(keys_of(pair), with(PLAIN_KEYS, {"container", "faces"}));
  EXPECT_EQ(pair["container"], "collection");
  ASSERT_EQ(pair["faces"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // A face has the plain form plus its number and style; the container is named once, for the
    // whole file.
    EXPECT_EQ(keys_of(pair["faces"][i]), with(PLAIN_KEYS, {"face", "style"}));
    EXPECT_EQ(pair["faces"][i]["face"], i);
    // The faces have no files of their own, so each one gives the collection's path.
    EXPECT_EQ(pair["faces"][i]["path"], path("pair.ttc"));
  }
  EXPECT_EQ(pair["faces"][0]["family"], "DejaVu Sans");
  EXPECT_EQ(pair["faces"][0]["style"], "Book");
  EXPECT_EQ(pair["faces"][1]["family"], "Atari");

  // The bridge's default refuses them as it did.
  EXPECT_EQ(analysis(path("AtariSmall.woff2"), nullptr)["message"],
            "Font açılamadı: WOFF/WOFF2 sıkıştırılmış fontlar desteklenmiyor");
}

TEST_F(Containers, AConvertedCollectionGivesEachFacesResult) {
  const Json result = m_api.convert_font(path("pair.ttc"), path("out"), true, true, ALL);
  ASSERT_EQ(result["success"], true) << result;
  EXPECT_EQ(result["output"], (m_temp / "out" / "pair-TR.ttc").string());
  ASSERT_EQ(result["faces"].size(), 2u);
  // A face reports like a single font, with its number and names in front. The outer created list
  // holds the letters of both faces, so its length is the sum of theirs.
  EXPECT_EQ(keys_of(result["faces"][1]),
            (std::vector<std::string>{"face", "family", "style", "success", "output", "created",
                                      "skipped", "failed", "message"}));
  EXPECT_EQ(result["faces"][1]["family"], "Atari");
  EXPECT_EQ(result["created"].size(),
            result["faces"][0]["created"].size() + result["faces"][1]["created"].size());
  // The written collection is read back, to show that the faces kept their order and that each was
  // renamed.
  const Json again = analysis(result["output"]);
  EXPECT_EQ(again["faces"][0]["family"], "DejaVu Sans TR");
  EXPECT_EQ(again["faces"][1]["family"], "Atari TR");

  const Json woff2 = m_api.convert_font(path("AtariSmall.woff2"), path("out"), true, true, ALL);
  EXPECT_EQ(woff2["output"], (m_temp / "out" / "AtariSmall-TR.woff2").string());
  // A compressed file holds one font, so its result has no list of faces although it came from a
  // container.
  EXPECT_FALSE(woff2.contains("faces"));
}

TEST_F(Containers, ThePreviewGivesTheWebFontsAsTheyAreAndACollectionsFaceAsAFont) {
  for (const auto& [name, mime] :
       {std::pair{"AtariSmall.woff2", "font/woff2"}, std::pair{"AtariSmall.woff", "font/woff"}}) {
    const Json result = m_api.make_preview(path(name), ALL);
    ASSERT_EQ(result["success"], true) << result;
    EXPECT_TRUE(result["before_uri"].get<std::string>().starts_with(std::string("data:") + mime +
                                                                    ";base64,"));
    // The page gets the compressed file byte for byte, under its own type. The converted side
    // below is a plain TrueType font whichever container the source had.
    EXPECT_EQ(uri_bytes(result["before_uri"]), testing::read_bytes(path(name)));
    EXPECT_EQ(result["changed"], true);
    EXPECT_TRUE(result["after_uri"].get<std::string>().starts_with("data:font/ttf;base64,"));
  }
  const Json pair = m_api.make_preview(path("pair.ttc"), ALL);
  ASSERT_EQ(pair["success"], true) << pair;
  const std::string before = pair["before_uri"];
  EXPECT_TRUE(before.starts_with("data:font/ttf;base64,"));
  // family_of reads a file, so the decoded fonts are written out first. The names then show that
  // the preview of a collection is that of its first face.
  testing::write_bytes(m_temp / "before.ttf", uri_bytes(before));
  testing::write_bytes(m_temp / "after.ttf", uri_bytes(pair["after_uri"]));
  EXPECT_EQ(testing::family_of(m_temp / "before.ttf"), "DejaVu Sans");
  EXPECT_EQ(testing::family_of(m_temp / "after.ttf"), "DejaVu Sans TR");
}

} // namespace
} // namespace app
