// convert_font and convert_fonts: destinations, flags, failures, the batch
// summary and fonts of one batch that would land on one file.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>

#include <fmt/format.h>

#include "app/api.h"
#include "support.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::keys_of;
using testing::TempFolder;

// Keeps the order of the entries, so a comparison with a list of letters checks the order too.
std::vector<std::string> letters_of(const Json& entries) {
  std::vector<std::string> letters;
  for (const Json& entry : entries) {
    letters.push_back(entry["char"]);
  }
  return letters;
}

// The Api is called directly here, without the program in between, so results are looked at as
// JSON values and files are found by their full paths.
class Conversion : public ::testing::Test {
protected:
  // The name may include folders, as in "in/Sample.ttf", which lets a test give two fonts the same
  // file name. The path returned is the full one.
  fs::path font(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = m_temp / name;
    testing::write_bytes(path, bytes);
    return path;
  }
  // Only joins the path and creates nothing, so a test can use it for files and folders that must
  // be missing.
  fs::path temp(const std::string& relative) const { return m_temp / relative; }

  Api m_api;
  TempFolder m_temp;
};

TEST_F(Conversion, WritesIntoTheOutputFolderAndReturnsTheEngineResult) {
  const fs::path source = font("in/Sample.ttf", testing::cedilla_font());
  // None of these three folders exists yet; the conversion has to create them all.
  const fs::path out = temp("out/new/deeper");
  const Json result = m_api.convert_font(source.string(), out.string());
  // The comparison takes in the order of the keys, so moving a field in the result breaks it just
  // as renaming one does.
  EXPECT_EQ(keys_of(result), (std::vector<std::string>{"success", "output", "created", "skipped",
                                                       "failed", "message"}));
  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(result["output"], (out / "Sample-TR.ttf").string());
  // The test font has what these four letters need, which is where the 4 in the message below
  // comes from.
  EXPECT_EQ(letters_of(result["created"]), (std::vector<std::string>{"Ç", "ç", "Ş", "ş"}));
  EXPECT_EQ(result["message"], "4 karakter eklendi: Sample-TR.ttf");
  EXPECT_TRUE(fs::is_regular_file(out / "Sample-TR.ttf"));
  EXPECT_EQ(testing::family_of(out / "Sample-TR.ttf"), "Test Sans TR");
}

TEST_F(Conversion, WritesBesideTheSourceWithoutAnOutputFolder) {
  // Only the last extension is taken off: "my.font.ttf" becomes "my.font-TR.ttf", and the inner
  // dot stays.
  const fs::path source = font("in/my.font.ttf", testing::cedilla_font());
  // Null and an empty text both mean the source's folder. The second round finds the first one's
  // font in place and still has to end up with the same name.
  for (const Json& output_dir : {Json(nullptr), Json("")}) {
    const Json result = m_api.convert_font(source.string(), output_dir);
    EXPECT_EQ(result["output"], (temp("in") / "my.font-TR.ttf").string()) << output_dir;
  }
  // Missing trailing arguments take their defaults through the dispatcher too.
  fs::remove(temp("in/my.font-TR.ttf"));
  // The earlier output was removed just before, so the file found afterwards can only come from
  // this call.
  EXPECT_EQ(m_api.call("convert_font", Json::array({source.string()}))["success"], true);
  EXPECT_TRUE(fs::exists(temp("in/my.font-TR.ttf")));
}

TEST_F(Conversion, ReadsTheOnlyMissingFlagByTruthiness) {
  const fs::path source = font("Sample.ttf", testing::cedilla_font_with_ccedilla());
  // The flag need not be a boolean. Zero, an empty text, an empty list and null count as false,
  // but the text "false" counts as true because it is not empty.
  const std::vector<std::pair<Json, bool>> cases = {
      {0, false},      {"", false}, {false, false},  {Json::array(), false},
      {"false", true}, {1, true},   {nullptr, false}};
  for (const auto& [flag, only_missing] : cases) {
    const Json result = m_api.convert_font(source.string(), temp("out").string(), flag);
    ASSERT_EQ(result["success"], true) << flag;
    // The font already has Ç. When only missing letters are wanted it is listed as skipped;
    // otherwise it is made again and nothing is skipped.
    EXPECT_EQ(letters_of(result["skipped"]),
              only_missing ? std::vector<std::string>{"Ç"} : std::vector<std::string>{})
        << flag;
  }
}

TEST_F(Conversion, ReadsTheRenameFlagByTruthiness) {
  const fs::path source = font("Sample.ttf", testing::cedilla_font());
  // The same reading of values as for the other flag: the text "false" is not empty, so it still
  // renames the family.
  const std::vector<std::pair<Json, std::string>> cases = {
      {0, "Test Sans"}, {"", "Test Sans"}, {"false", "Test Sans TR"}, {true, "Test Sans TR"}};
  for (const auto& [flag, family] : cases) {
    const Json result = m_api.convert_font(source.string(), temp("out").string(), true, flag);
    ASSERT_EQ(result["success"], true) << flag;
    EXPECT_EQ(testing::family_of(result["output"].get<std::string>()), family) << flag;
  }
}

TEST_F(Conversion, TurnsErrorsIntoTheFailureObject) {
  const fs::path source = font("Sample.ttf", testing::cedilla_font());
  // An output "folder" that is a file cannot be created.
  testing::write_bytes(temp("blocker"), {1, 2, 3});
  // In turn: a source that is not there, a source that is no text, an output folder that is a
  // number, and a folder that cannot be created because its parent is a file.
  const std::vector<std::pair<Json, Json>> cases = {
      {temp("missing.ttf").string(), nullptr},
      {nullptr, nullptr},
      {source.string(), 5},
      {source.string(), (temp("blocker") / "out").string()},
  };
  for (const auto& [path, output_dir] : cases) {
    const Json result = m_api.convert_font(path, output_dir);
    // A failure of this kind has these two keys only, so a caller cannot count on output or
    // message being there.
    EXPECT_EQ(keys_of(result), (std::vector<std::string>{"success", "error"})) << path;
    EXPECT_EQ(result["success"], false);
    EXPECT_FALSE(result["error"].get<std::string>().empty());
  }
}

TEST_F(Conversion, RefusesACffFont) {
  const Json result =
      m_api.convert_font(testing::testdata_font("Prociono.otf").string(), temp("out").string());
  // Comparing the dumped text also fixes the order of the keys and that the Turkish letters are
  // not escaped.
  EXPECT_EQ(result.dump(), R"({"success":false,"error":"Yalnızca TrueType (.ttf) desteklenir."})");
  // The refusal comes before the output folder is created, so not even an empty folder is left
  // behind.
  EXPECT_FALSE(fs::exists(temp("out")));
}

TEST_F(Conversion, EmptyAndNullBatchesConvertNothing) {
  // No fonts is not an error: the batch answers in its usual form, with zero counts, but success
  // is false.
  for (const Json& paths : {Json(nullptr), Json::array()}) {
    EXPECT_EQ(m_api.convert_fonts(paths).dump(),
              R"({"success":false,"converted":0,"total":0,"results":[],)"
              R"("message":"0/0 font dönüştürüldü."})");
  }
  // A single path where a list belongs is a wrong call and throws, unlike a bad font inside a
  // list, which only gets its own failed entry.
  EXPECT_THROW(m_api.convert_fonts("a.ttf"), CallError);
}

TEST_F(Conversion, BatchKeepsEveryFontInOrderWithItsOwnResult) {
  const std::string good = font("good.ttf", testing::cedilla_font()).string();
  const std::string missing = temp("missing.ttf").string();
  const std::string cff = testing::testdata_font("Prociono.otf").string();
  const std::string complete = font("complete.ttf", testing::complete_font()).string();
  std::vector<Json> streamed;
  // The four sources cover one success and three kinds of failure. The callback collects the
  // entries as they are handed over, to be held against the final list.
  const Json batch =
      m_api.convert_fonts(Json::array({good, missing, cff, complete}), temp("out").string(), true,
                          true, [&](const Json& entry) { streamed.push_back(entry); });
  EXPECT_EQ(keys_of(batch),
            (std::vector<std::string>{"success", "converted", "total", "results", "message"}));
  // One converted font makes the batch a success, even with three failures; the numbers tell the
  // rest.
  EXPECT_EQ(batch["success"], true);
  EXPECT_EQ(batch["converted"], 1);
  EXPECT_EQ(batch["total"], 4);
  EXPECT_EQ(batch["message"], "1/4 font dönüştürüldü.");
  const Json& results = batch["results"];
  ASSERT_EQ(results.size(), 4u);
  // The callback has to receive the same entries in the same order as the final list, failures
  // included.
  EXPECT_EQ(streamed, std::vector<Json>(results.begin(), results.end()));

  // An entry is the result of a single conversion with the source path put in front.
  EXPECT_EQ(keys_of(results[0]), (std::vector<std::string>{"path", "success", "output", "created",
                                                           "skipped", "failed", "message"}));
  EXPECT_EQ(results[0]["path"], good);
  EXPECT_EQ(keys_of(results[1]), (std::vector<std::string>{"path", "success", "error"}));
  EXPECT_EQ(results[1]["path"], missing);
  EXPECT_EQ(
      results[2].dump(),
      Json({{"path", cff}, {"success", false}, {"error", "Yalnızca TrueType (.ttf) desteklenir."}})
          .dump());
  // A font for which no letter was made fails with two more lists than an unreadable one, so the
  // reason can be seen: here nothing failed and all twelve letters were skipped as present.
  EXPECT_EQ(keys_of(results[3]),
            (std::vector<std::string>{"path", "success", "error", "failed", "skipped"}));
  EXPECT_EQ(results[3]["error"], "Hiçbir karakter oluşturulamadı.");
  EXPECT_EQ(results[3]["failed"], Json::array());
  EXPECT_EQ(results[3]["skipped"].size(), 12u);
}

TEST_F(Conversion, BatchWithNoFontConvertedIsNoSuccess) {
  // The other side of the rule: with 0 of 1 converted, success is false.
  const Json batch = m_api.convert_fonts(Json::array({temp("missing.ttf").string()}));
  EXPECT_EQ(batch["success"], false);
  EXPECT_EQ(batch["message"], "0/1 font dönüştürüldü.");
}

TEST_F(Conversion, BatchGivesFontsThatWouldShareADestinationNumberedNames) {
  // The three families differ, so the names read back below show which source ended up in which
  // file.
  const std::string a = font("a/Sample.ttf", testing::cedilla_font()).string();
  const std::string b = font("b/Sample.ttf", testing::cedilla_font("Second")).string();
  const std::string c = font("c/Sample.ttf", testing::cedilla_font("Third")).string();
  const fs::path out = temp("out");
  // A font from before the batch is replaced, as for a single conversion.
  testing::write_bytes(out / "Sample-TR.ttf", testing::cedilla_font("Old"));
  // Only files written by this batch push a font to a numbered name. The first source therefore
  // replaces the old font under the plain name, and the next two get -2 and -3.
  const Json batch = m_api.convert_fonts(Json::array({a, b, c}), out.string());
  ASSERT_EQ(batch["converted"], 3);
  EXPECT_EQ(batch["results"][0]["output"], (out / "Sample-TR.ttf").string());
  EXPECT_EQ(batch["results"][1]["output"], (out / "Sample-TR-2.ttf").string());
  EXPECT_EQ(batch["results"][2]["output"], (out / "Sample-TR-3.ttf").string());
  // The message names the file that was really written, with its number.
  EXPECT_EQ(batch["results"][1]["message"], "4 karakter eklendi: Sample-TR-2.ttf");
  // Each file holds its own font.
  EXPECT_EQ(testing::family_of(out / "Sample-TR.ttf"), "Test Sans TR");
  EXPECT_EQ(testing::family_of(out / "Sample-TR-2.ttf"), "Second TR");
  EXPECT_EQ(testing::family_of(out / "Sample-TR-3.ttf"), "Third TR");
}

TEST_F(Conversion, BatchNumbersOnlyAfterAFontWasWritten) {
  const std::string missing = temp("a/Sample.ttf").string();
  const std::string b = font("b/Sample.ttf", testing::cedilla_font()).string();
  // The same file spelled "b/./Sample.ttf". Compared as text the two destinations would differ,
  // and the second conversion would then overwrite the first.
  const std::string same_b = (temp("b") / "." / "Sample.ttf").string();
  const Json batch = m_api.convert_fonts(Json::array({missing, b, same_b}));
  EXPECT_EQ(batch["results"][0]["success"], false);
  EXPECT_EQ(batch["results"][1]["output"], (temp("b") / "Sample-TR.ttf").string());
  // Beside the source too, however the path is spelled.
  EXPECT_TRUE(
      fs::equivalent(batch["results"][2]["output"].get<std::string>(), temp("b/Sample-TR-2.ttf")));
}

// What lies at "{stem}-TR.ttf" before the conversion decides whether it is
// replaced: only a font is, and only unless the page declined.
TEST_F(Conversion, NeverReplacesAFileThatIsNotAFontNorAFontTheUserKept) {
  // These bytes stand for a user's text file that happens to have the output's name.
  const std::vector<std::uint8_t> note = {'b', 'e', 'n', 'i', 'm', '\n'};
  const std::vector<std::uint8_t> old_font = testing::cedilla_font();
  // One starting state of the folder and what must come of it: prepare fills the folder, written
  // is the file name expected for the new font, and note_start is how the note to the user must
  // begin.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare; // given the folder
    Json options;
    const char* written;
    const char* note_start; // empty: no note
  };
  const std::vector<Case> cases = {
      {"a text file", [&](const fs::path& d) { testing::write_bytes(d / "Sample-TR.ttf", note); },
       nullptr, "Sample-TR-2.ttf", "“Sample-TR.ttf” bir font değil, değiştirilmedi"},
      {"a text file and a taken -2",
       [&](const fs::path& d) {
         testing::write_bytes(d / "Sample-TR.ttf", note);
         testing::write_bytes(d / "Sample-TR-2.ttf", note);
       },
       nullptr, "Sample-TR-3.ttf", "“Sample-TR.ttf” bir font değil"},
      {"a folder", [](const fs::path& d) { fs::create_directories(d / "Sample-TR.ttf"); }, nullptr,
       "Sample-TR-2.ttf", "“Sample-TR.ttf” bir font değil"},
      {"an empty file", [&](const fs::path& d) { testing::write_bytes(d / "Sample-TR.ttf", {}); },
       nullptr, "Sample-TR-2.ttf", "“Sample-TR.ttf” bir font değil"},
      {"a font", [&](const fs::path& d) { testing::write_bytes(d / "Sample-TR.ttf", old_font); },
       nullptr, "Sample-TR.ttf", ""},
      {"a font, replacing declined",
       [&](const fs::path& d) { testing::write_bytes(d / "Sample-TR.ttf", old_font); },
       Json{{"placement", "rules"}, {"replace_existing", false}}, "Sample-TR-2.ttf",
       "“Sample-TR.ttf” korundu; yeni font yanına “Sample-TR-2.ttf” adıyla yazıldı."},
      {"nothing, replacing declined", [](const fs::path&) {}, Json{{"replace_existing", false}},
       "Sample-TR.ttf", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a folder of its own, so files left by one cannot change the numbering in
    // another.
    const fs::path dir = temp(fmt::format("case{}", n++));
    // font() takes names relative to the temporary folder, so only the last part of dir is passed
    // on.
    const fs::path source =
        font(fmt::format("{}/Sample.ttf", dir.filename().string()), testing::cedilla_font());
    c.prepare(dir);
    // The contents of the other files before the conversion, to be compared afterwards. The source
    // is left out, and so is the folder of the "a folder" case, since only regular files can be
    // read.
    std::map<fs::path, std::vector<std::uint8_t>> before;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path() != source) {
        before[entry.path()] = testing::read_bytes(entry.path());
      }
    }
    // Both ways of converting must choose the same name and write the same note. The second one
    // starts from the folder as restored at the end of this loop.
    for (const bool batch : {false, true}) {
      const Json result = batch
                              ? m_api.convert_fonts(Json::array({source.string()}), nullptr, true,
                                                    true, c.options)["results"][0]
                              : m_api.convert_font(source.string(), nullptr, true, true, c.options);
      EXPECT_EQ(result["success"], true) << c.what;
      EXPECT_EQ(result["output"], (dir / c.written).string()) << c.what;
      EXPECT_EQ(testing::family_of(dir / c.written), "Test Sans TR") << c.what;
      // A result without a note reads as an empty text here.
      const std::string told = result.value("note", "");
      EXPECT_TRUE(told.starts_with(c.note_start)) << c.what << ": " << told;
      // Every text starts with an empty one, so the check above cannot notice an unwanted note.
      // This one demands that a note be there exactly when the case names one.
      EXPECT_EQ(told.empty(), std::string_view(c.note_start).empty()) << c.what;
      for (const auto& [path, bytes] : before) {
        // The one file allowed to change is Sample-TR.ttf, and only when it is the expected
        // destination. The std::string makes this a comparison of text; two plain char pointers
        // would be compared by address.
        if (path.filename() != "Sample-TR.ttf" || c.written != std::string("Sample-TR.ttf")) {
          EXPECT_EQ(testing::read_bytes(path), bytes) << c.what << ": " << path;
        }
      }
      // Puts the folder back for the batch round: the new font goes, and a font that it replaced
      // is written again from the saved bytes. Otherwise the batch would meet the leftovers of the
      // single conversion, not the state the case describes.
      fs::remove(dir / c.written);
      if (c.written == std::string("Sample-TR.ttf") && before.count(dir / c.written)) {
        testing::write_bytes(dir / c.written, before[dir / c.written]);
      }
    }
  }
}

TEST_F(Conversion, ExistingOutputsNamesWhatAConversionWouldMeetAndWhetherItIsAFont) {
  const fs::path a = font("in/A.ttf", testing::cedilla_font());
  const fs::path b = font("in/B.ttf", testing::cedilla_font());
  const fs::path c = font("in/C.ttf", testing::cedilla_font());
  testing::write_bytes(temp("in/A-TR.ttf"), testing::cedilla_font());
  // Four bytes that are no font: the file is still reported, but with font set to false.
  testing::write_bytes(temp("in/B-TR.ttf"), {'x', 'y', 'z', 'w'});
  testing::write_bytes(temp("out/C-TR.ttf"), testing::cedilla_font());
  const Json paths = Json::array({a.string(), b.string(), c.string()});
  // The list of paths is wrapped in another array because call takes the list of arguments, and
  // the paths are only the first of them.
  const Json beside = m_api.call("existing_outputs", Json::array({paths}));
  // C.ttf is missing from the answer, since nothing lies at its destination beside the source.
  // Only destinations that are taken are listed, in the order of the paths.
  EXPECT_EQ(beside, (Json{{"success", true},
                          {"items", Json::array({
                                        {{"path", a.string()},
                                         {"output", (temp("in") / "A-TR.ttf").string()},
                                         {"font", true}},
                                        {{"path", b.string()},
                                         {"output", (temp("in") / "B-TR.ttf").string()},
                                         {"font", false}},
                                    })}}));
  // With an output folder the question is about that folder alone: A-TR.ttf and B-TR.ttf beside
  // the sources no longer matter, and C-TR.ttf now does.
  const Json into = m_api.existing_outputs(paths, temp("out").string());
  ASSERT_EQ(into["items"].size(), 1U);
  EXPECT_EQ(into["items"][0]["output"], (temp("out") / "C-TR.ttf").string());
  // A path that is no text gives a failure object here, not an exception.
  EXPECT_EQ(m_api.existing_outputs(Json::array({7}))["success"], false);
}

// The "how" texts of a result's created entries.
std::vector<std::string> hows_of(const Json& result) {
  // These texts tell how a letter was put together, so comparing them compares two conversions
  // without their output paths.
  std::vector<std::string> hows;
  for (const Json& entry : result["created"]) {
    hows.push_back(entry["how"]);
  }
  return hows;
}

// The anchor mark has to come last; other remarks, such as the one on hinting, stand before it.
bool anchored(const std::string& how) {
  return how.ends_with(" (çapa)");
}

TEST_F(Conversion, PlacementByTheFontFollowsItsAnchorsAndTheRulesAreTheDefault) {
  const fs::path source =
      testing::copy_testdata_font("DejaVuSans-latin-marks.ttf", temp("in/DejaVu.ttf"));
  const Json by_font =
      m_api.convert_font(source.string(), temp("font").string(), true, true, "font");
  ASSERT_EQ(by_font["success"], true) << by_font;
  std::vector<std::string> composites = hows_of(by_font);
  // Keeps only the letters with a position after "@", that is those made by placing a mark on a
  // base. An anchor says nothing about the others, which would fail the check below.
  std::erase_if(composites,
                [](const std::string& how) { return how.find('@') == std::string::npos; });
  EXPECT_EQ(composites.size(), 11u);
  EXPECT_TRUE(std::all_of(composites.begin(), composites.end(), anchored)) << by_font;

  // No placement is passed here. The result is the yardstick for the loop below, where "rules" and
  // null must give the same texts and the same bytes.
  const Json by_default = m_api.convert_font(source.string(), temp("default").string());
  const std::vector<std::string> default_hows = hows_of(by_default);
  EXPECT_TRUE(std::none_of(default_hows.begin(), default_hows.end(), anchored)) << by_default;
  for (const Json& rules : {Json("rules"), Json(nullptr)}) {
    const Json result =
        m_api.convert_font(source.string(), temp("rules").string(), true, true, rules);
    EXPECT_EQ(hows_of(result), default_hows) << rules;
    EXPECT_EQ(testing::read_bytes(temp("rules/DejaVu-TR.ttf")),
              testing::read_bytes(temp("default/DejaVu-TR.ttf")));
  }
  // The whole result is compared, output path included, so the call writes into the same folder as
  // before. The font already there is replaced under its own name, without a note.
  EXPECT_EQ(m_api.call("convert_font",
                       Json::array({source.string(), temp("font").string(), true, true, "font"})),
            by_font);
  const Json batch = m_api.convert_fonts(Json::array({source.string()}), temp("font").string(),
                                         true, true, "font");
  EXPECT_EQ(hows_of(batch["results"][0]), hows_of(by_font));
}

TEST_F(Conversion, AnInvalidPlacementIsATurkishFailureAndWritesNothing) {
  const fs::path source = font("in/Sample.ttf", testing::cedilla_font());
  // The second value is how the error names the first: a text as it is, anything else by its JSON
  // text, so the number 1 shows as 1. An empty text is refused as well; it does not stand for the
  // default as null does.
  const std::vector<std::pair<Json, std::string>> cases = {{"fonts", "fonts"},
                                                           {"", ""},
                                                           {1, "1"},
                                                           {true, "true"},
                                                           {Json::array({"font"}), "[\"font\"]"}};
  for (const auto& [placement, shown] : cases) {
    const std::string error = "Geçersiz yerleşim: " + shown + " (\"rules\" ya da \"font\" olmalı)";
    EXPECT_EQ(m_api.convert_font(source.string(), temp("out").string(), true, true, placement),
              (Json{{"success", false}, {"error", error}}));
    // The batch keeps its usual form and gives the error to each font, so the second entry is
    // checked, with its path in front.
    const Json batch = m_api.convert_fonts(Json::array({source.string(), source.string()}),
                                           temp("out").string(), true, true, placement);
    EXPECT_EQ(batch["converted"], 0);
    EXPECT_EQ(batch["results"][1],
              (Json{{"path", source.string()}, {"success", false}, {"error", error}}));
  }
  // The placement is checked before anything is written, so the output folder is not created.
  EXPECT_FALSE(fs::exists(temp("out")));
}

TEST_F(Conversion, OptionsComeAsAPlacementTextOrAnObjectOfKnownKeys) {
  const fs::path source = font("in/Sample.ttf", testing::cedilla_font());
  const Json by_text =
      m_api.convert_font(source.string(), temp("text").string(), true, true, "font");
  ASSERT_EQ(by_text["success"], true) << by_text;
  // The plain text is a short form of an object with only a placement, and derive_marks set to
  // false changes nothing against it. Only the texts are compared, as the two outputs lie in
  // different folders.
  const Json by_object = m_api.convert_font(source.string(), temp("object").string(), true, true,
                                            Json{{"placement", "font"}, {"derive_marks", false}});
  EXPECT_EQ(hows_of(by_object), hows_of(by_text));
  // An empty object leaves each option at its default, just as null does.
  EXPECT_EQ(m_api.convert_font(source.string(), temp("empty").string(), true, true,
                               Json::object())["created"],
            m_api.convert_font(source.string(), temp("null").string())["created"]);

  // Options are checked by key and by value. An unknown key such as the misspelled "placment" is
  // refused by name; if it were ignored, the user's choice would be lost without a word.
  const std::vector<std::pair<Json, std::string>> refused = {
      {Json{{"placement", "anchors"}},
       "Geçersiz yerleşim: anchors (\"rules\" ya da \"font\" olmalı)"},
      {Json{{"outlines", "cff"}}, "Geçersiz çizim biçimi: cff (\"truetype\" ya da \"any\" olmalı)"},
      // A value that is no text is named by its JSON text.
      {Json{{"placement", true}}, "Geçersiz yerleşim: true (\"rules\" ya da \"font\" olmalı)"},
      {Json{{"outlines", 5}}, "Geçersiz çizim biçimi: 5 (\"truetype\" ya da \"any\" olmalı)"},
      {Json{{"layout", "designers"}},
       "Geçersiz düzen: designers (\"base\" ya da \"designer\" olmalı)"},
      {Json{{"containers", "woff"}}, "Geçersiz dosya kabı: woff (\"sfnt\" ya da \"all\" olmalı)"},
      {Json{{"placment", "font"}},
       "Bilinmeyen seçenek: placment (\"placement\", \"derive_marks\", \"outlines\", "
       "\"layout\", \"containers\" ya da \"circumflex\" olmalı)"}};
  // The four methods have to refuse the same options with the very same object. analyze_fonts also
  // returns it for the call as a whole, unlike convert_fonts, which gives an entry for each font.
  for (const auto& [options, error] : refused) {
    const Json failure{{"success", false}, {"error", error}};
    EXPECT_EQ(m_api.convert_font(source.string(), temp("bad").string(), true, true, options),
              failure)
        << options;
    EXPECT_EQ(m_api.analyze_font(source.string(), options), failure) << options;
    EXPECT_EQ(m_api.analyze_fonts(Json::array({source.string()}), options), failure) << options;
    EXPECT_EQ(m_api.make_preview(source.string(), options), failure) << options;
  }
  EXPECT_FALSE(fs::exists(temp("bad")));
}

} // namespace
} // namespace app
