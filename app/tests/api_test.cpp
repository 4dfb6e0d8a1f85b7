// The bridge without a window: values, analysis calls, dialogs, open calls,
// the dispatcher and the resource directory.

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "app/api.h"
#include "bridge/internal.h"
#include "platform/platform.h"
#include "support.h"

namespace app {
namespace {

using testing::keys_of;
using testing::TempFolder;

// Compared as a whole vector with keys_of, so the order of the keys is pinned as well as their
// names.
const std::vector<std::string> ANALYSIS_KEYS = {
    "path",    "family", "format",  "glyph_count", "can_convert",
    "message", "chars",  "present", "will_create", "missing_deps"};

// Records what the bridge hands to the desktop; optionally fails.
class RecordingLauncher : public Launcher {
public:
  void open_path(const std::filesystem::path& path) override {
    // Recorded before the throw, so a test can still see what was attempted when `fail` is set.
    opened.push_back(path);
    if (fail) {
      throw std::runtime_error("açılamadı");
    }
  }
  void open_url(const std::string& url) override {
    urls.push_back(url);
    if (fail) {
      throw std::runtime_error("tarayıcı yok");
    }
  }
  std::vector<std::filesystem::path> opened;
  std::vector<std::string> urls;
  bool fail = false;
};

// Answers the dialogs from preset lists without a window; a list left empty stands for a cancelled
// dialog.
class CannedDialogs : public DialogHost {
public:
  std::vector<std::string> choose_fonts(const std::vector<std::string>& filters) override {
    seen_filters = filters;
    return fonts;
  }
  std::vector<std::string> choose_folder() override { return folders; }
  std::vector<std::string> fonts;
  std::vector<std::string> folders;
  std::vector<std::string> seen_filters;
};

// Null, false, zero and empty values count as false and the rest as true. Text is judged by its
// length and not its meaning, so "false" and "0" are true, and a list holding only 0 is true
// because it is not empty.
TEST(Truthy, ReadsFlagsAsThePageMeansThem) {
  const std::vector<std::pair<Json, bool>> cases = {
      {nullptr, false},
      {false, false},
      {0, false},
      {0.0, false},
      {"", false},
      {Json::array(), false},
      {Json::object(), false},
      {true, true},
      {1, true},
      {-1, true},
      {0.5, true},
      {"false", true},
      {"0", true},
      {" ", true},
      {Json::array({0}), true},
      {Json::object({{"a", 0}}), true},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(truthy(value), expected) << value.dump();
  }
}

TEST(JsonText, KeepsTurkishAndReplacesBytesThatAreNotUtf8) {
  Json value;
  value["path"] = std::string("\xff") + "Ğ.ttf";
  const std::string text = to_json_text(value);
  EXPECT_EQ(text, "{\"path\":\"\xEF\xBF\xBDĞ.ttf\"}");
}

TEST(BridgeConstants, HoldTheFiltersAndTheSampleText) {
  EXPECT_EQ(FONT_TYPES,
            (std::vector<std::string>{"Font dosyaları (*.ttf;*.otf;*.ttc;*.otc;*.woff;*.woff2)",
                                      "TrueType (*.ttf)", "OpenType (*.otf)",
                                      "Font koleksiyonları (*.ttc;*.otc)",
                                      "Web fontları (*.woff;*.woff2)", "Tüm Dosyalar (*.*)"}));
  EXPECT_EQ(SAMPLE_TEXT, "ÇĞİÖŞÜ çğıöşü");
}

TEST(AnalyzeFont, WrapsTheAnalysisOfAFont) {
  const Json result = Api().analyze_font(testing::testdata_font("Humor-Sans.ttf").string());
  EXPECT_EQ(keys_of(result), (std::vector<std::string>{"success", "analysis"}));
  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(keys_of(result["analysis"]), ANALYSIS_KEYS);
  EXPECT_EQ(result["analysis"]["format"], "TrueType");
  EXPECT_EQ(result["analysis"]["chars"].size(), 12u);
}

// A file that cannot be opened still counts as a finished analysis: `success` stays true and the
// reason is in the analysis's `message`.
TEST(AnalyzeFont, ReportsAFileThatIsNoFontInsideTheAnalysis) {
  TempFolder temp;
  const Json result = Api().analyze_font((temp / "missing.ttf").string());
  EXPECT_EQ(result["success"], true);
  EXPECT_TRUE(result["analysis"]["message"].get<std::string>().starts_with("Font açılamadı: "));
}

// A font that fails after opening, a null and a number must each come back as a failure object; an
// exception leaving analyze_font would fail the test.
TEST(AnalyzeFont, TurnsErrorsIntoTheFailureObject) {
  TempFolder temp;
  testing::write_bytes(temp / "broken.ttf", testing::broken_cmap_font());
  for (const Json& path : {Json((temp / "broken.ttf").string()), Json(nullptr), Json(7)}) {
    const Json result = Api().analyze_font(path);
    EXPECT_EQ(keys_of(result), (std::vector<std::string>{"success", "error"})) << path;
    EXPECT_EQ(result["success"], false);
    EXPECT_FALSE(result["error"].get<std::string>().empty());
  }
}

TEST(AnalyzeFonts, GivesAnEmptyListForNullAndEmpty) {
  for (const Json& paths : {Json(nullptr), Json::array()}) {
    // The text is compared, not the value, so `success` must also be written before `items`.
    EXPECT_EQ(Api().analyze_fonts(paths).dump(), R"({"success":true,"items":[]})");
  }
}

// The missing and the broken font keep their places, second and third, with an empty format. The
// page can therefore match items to paths by index.
TEST(AnalyzeFonts, KeepsOneItemPerPathInOrderWhenSomeFail) {
  TempFolder temp;
  testing::write_bytes(temp / "broken.ttf", testing::broken_cmap_font());
  const Json paths = {testing::testdata_font("Humor-Sans.ttf").string(),
                      (temp / "missing.ttf").string(), (temp / "broken.ttf").string(),
                      testing::testdata_font("Prociono.otf").string()};
  const Json result = Api().analyze_fonts(paths);
  ASSERT_EQ(result["items"].size(), 4u);
  std::vector<std::string> formats;
  for (const Json& item : result["items"]) {
    EXPECT_EQ(keys_of(item), ANALYSIS_KEYS);
    formats.push_back(item["format"]);
  }
  EXPECT_EQ(formats, (std::vector<std::string>{"TrueType", "", "", "CFF"}));
  EXPECT_EQ(result["success"], true);
}

TEST(AnalyzeFonts, FallsBackToAnItemOfItsOwnForAnErrorAfterOpening) {
  TempFolder temp;
  testing::write_bytes(temp / "my.broken.ttf", testing::broken_cmap_font());
  const std::string path = (temp / "my.broken.ttf").string();
  // Json::array spells out the list, since braces around a single value may be taken as a copy of
  // that value.
  const Json item = Api().analyze_fonts(Json::array({path}))["items"][0];
  const std::string message = item["message"];
  EXPECT_FALSE(message.empty());
  EXPECT_FALSE(message.starts_with("Font açılamadı"));
  // The family falls back to the file name without its last extension only: my.broken.ttf gives
  // "my.broken". The message is copied from the result because its wording is not pinned here; the
  // checks above only require that it is there and is not the opening error.
  Json expected = {{"path", path},           {"family", "my.broken"}, {"format", ""},
                   {"glyph_count", 0},       {"can_convert", false},  {"message", message},
                   {"chars", Json::array()}, {"present", 0},          {"will_create", 0},
                   {"missing_deps", 0}};
  EXPECT_EQ(item.dump(), expected.dump());
}

// One path given as text is not taken as a list of one. The refusal is a CallError, where
// analyze_font answers a wrong argument with a failure object.
TEST(AnalyzeFonts, RefusesWhatIsNoList) {
  EXPECT_THROW(Api().analyze_fonts("a.ttf"), CallError);
}

// An entry that is no path text is reported as it was given, and the fonts
// after it are analysed, as convert_fonts does.
TEST(AnalyzeFonts, ReportsAnEntryThatIsNoPathTextAndGoesOn) {
  const Json paths = {42, nullptr, testing::testdata_font("Humor-Sans.ttf").string()};
  const Json result = Api().analyze_fonts(paths);
  EXPECT_EQ(result["success"], true);
  ASSERT_EQ(result["items"].size(), 3u);
  for (int i : {0, 1}) {
    const Json& item = result["items"][i];
    EXPECT_EQ(keys_of(item), ANALYSIS_KEYS);
    // The entry comes back with its own type, 42 as a number and null as null, so the caller can
    // recognise it.
    EXPECT_EQ(item["path"], paths[i]);
    EXPECT_EQ(item["family"], "");
    EXPECT_EQ(item["message"], "Dosya yolu bir metin olmalı.");
    EXPECT_EQ(item["can_convert"], false);
  }
  EXPECT_EQ(result["items"][2]["format"], "TrueType");
}

TEST(Dialogs, ReturnTheChosenFontsAndFolder) {
  CannedDialogs dialogs;
  dialogs.fonts = {"/a/B.ttf", "/a/C.otf"};
  dialogs.folders = {"/out", "/other"};
  Api api(&dialogs);
  EXPECT_EQ(api.select_fonts(), Json({"/a/B.ttf", "/a/C.otf"}));
  EXPECT_EQ(dialogs.seen_filters, FONT_TYPES);
  // Two folders are offered but only the first is returned, as plain text and not as a list.
  EXPECT_EQ(api.select_output_folder(), "/out");
}

// The two methods report a cancel differently: no fonts is an empty list, while no folder is null.
TEST(Dialogs, CancelledGiveAnEmptyListAndNull) {
  CannedDialogs dialogs;
  Api api(&dialogs);
  EXPECT_EQ(api.select_fonts(), Json::array());
  EXPECT_TRUE(api.select_output_folder().is_null());
}

// An Api built without a DialogHost must refuse both dialogs. is_dialog_method needs no Api
// object, so a caller can ask about a name before making the call.
TEST(Dialogs, AreRefusedWithoutAWindow) {
  Api api;
  EXPECT_THROW(api.select_fonts(), CallError);
  EXPECT_THROW(api.select_output_folder(), CallError);
  EXPECT_TRUE(Api::is_dialog_method("select_fonts"));
  EXPECT_TRUE(Api::is_dialog_method("select_output_folder"));
  EXPECT_FALSE(Api::is_dialog_method("make_preview"));
}

TEST(OpenFolder, OpensExistingEntriesOnly) {
  TempFolder temp;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // calls below look for it.
  std::ofstream(temp / "file.txt") << "x";
  RecordingLauncher launcher;
  Api api(nullptr, &launcher);
  EXPECT_EQ(api.open_folder(""), false);
  EXPECT_EQ(api.open_folder(nullptr), false);
  EXPECT_EQ(api.open_folder((temp / "missing").string()), false);
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_EQ(api.open_folder(temp.path().string()), true);
  EXPECT_EQ(api.open_folder((temp / "file.txt").string()), true);
  // A file is handed over as itself here, whereas open_path hands over the folder that holds it.
  // The refused paths left no trace in the list.
  EXPECT_EQ(launcher.opened, (std::vector<std::filesystem::path>{temp.path(), temp / "file.txt"}));
}

TEST(OpenPath, OpensTheFolderOfAFileOrTheFolderItself) {
  TempFolder temp;
  std::ofstream(temp / "font.ttf") << "x";
  RecordingLauncher launcher;
  Api api(nullptr, &launcher);
  EXPECT_EQ(api.open_path((temp / "font.ttf").string()), true);
  EXPECT_EQ(api.open_path(temp.path().string()), true);
  EXPECT_EQ(api.open_path((temp / "missing.ttf").string()), false);
  EXPECT_EQ(api.open_path(""), true); // the current folder
  // The file and its folder both give the folder, the missing file gives nothing, and the empty
  // path arrives as ".".
  EXPECT_EQ(launcher.opened, (std::vector<std::filesystem::path>{temp.path(), temp.path(), "."}));
}

// Launcher failures must reach the caller from these two methods; open_url, tested next, swallows
// them instead.
TEST(OpenPath, LetsLauncherErrorsThrough) {
  TempFolder temp;
  RecordingLauncher launcher;
  launcher.fail = true;
  Api api(nullptr, &launcher);
  EXPECT_THROW(api.open_path(temp.path().string()), std::runtime_error);
  EXPECT_THROW(api.open_folder(temp.path().string()), std::runtime_error);
}

TEST(OpenUrl, OpensOnlyWebAddressesAndIgnoresTheBrowsersAnswer) {
  RecordingLauncher launcher;
  // Each launch throws, yet the accepted addresses must still return true: the answer says that
  // the address was allowed, not that a browser opened.
  launcher.fail = true;
  Api api(nullptr, &launcher);
  const std::vector<std::pair<Json, bool>> cases = {{"http://example.org", true},
                                                    {"https://example.org/a?b=1", true},
                                                    {"HTTPS://example.org", false},
                                                    {"ftp://example.org", false},
                                                    {"mailto:a@example.org", false},
                                                    {"file:///etc/passwd", false},
                                                    {" https://example.org", false},
                                                    {"", false},
                                                    {nullptr, false}};
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(api.open_url(url), expected) << url;
  }
  // Only the two accepted addresses were handed on; the others were turned away before the
  // launcher was called.
  EXPECT_EQ(launcher.urls,
            (std::vector<std::string>{"http://example.org", "https://example.org/a?b=1"}));
}

// Pins both the names and their order, so adding, renaming or moving a method means changing this
// list too.
TEST(Dispatcher, ListsTheMethodsInOrder) {
  EXPECT_EQ(Api::method_names(),
            (std::vector<std::string>{"select_fonts", "select_output_folder", "analyze_font",
                                      "analyze_fonts", "convert_font", "convert_fonts",
                                      "existing_outputs", "open_folder", "open_path", "open_url",
                                      "make_preview", "forget_preview", "install_font"}));
}

TEST(Dispatcher, CallsMethodsByNameWithPositionalArguments) {
  CannedDialogs dialogs;
  dialogs.folders = {"/out"};
  RecordingLauncher launcher;
  Api api(&dialogs, &launcher);
  EXPECT_EQ(api.call("select_output_folder", Json::array()), "/out");
  // The list holds one null argument, which is not the same as having no arguments; the result
  // must equal that of the direct call.
  EXPECT_EQ(api.call("analyze_fonts", Json::array({nullptr})), api.analyze_fonts(nullptr));
  EXPECT_EQ(api.call("open_url", Json::array({"https://example.org"})), true);
  EXPECT_EQ(launcher.urls, std::vector<std::string>{"https://example.org"});
}

TEST(Dispatcher, RefusesCallsThatCannotBeMade) {
  Api api;
  // Each row breaks one rule of the dispatcher and must give a CallError. The last row has a known
  // name and an argument list of the right shape; it is refused because this Api has no dialogs.
  const std::vector<std::pair<std::string, Json>> cases = {
      {"no_such_method", Json::array()},
      {"analyze_font", Json::object()},                     // arguments not a list
      {"analyze_font", Json::array()},                      // required argument missing
      {"analyze_font", Json::array({"a.ttf", "rules", 1})}, // one too many
      {"convert_font", Json::array({"a", nullptr, true, true, "rules", 1})},
      {"select_fonts", Json::array()}, // no window
  };
  for (const auto& [method, args] : cases) {
    EXPECT_THROW(api.call(method, args), CallError) << method << " " << args;
  }
}

TEST(ResourceDir, IsTheProgramFolderWhenThePageIsBesideIt) {
  TempFolder temp;
  const auto bin = temp / "bin";
  std::filesystem::create_directories(bin);
  // Without index.html in bin, the answer is built from bin's parent: <temp>/bin gives
  // <temp>/share/ketrilo. The test never creates that folder, so its existence is not required.
  // This check has to come before the page is written, which changes the answer.
  EXPECT_EQ(detail::resource_dir_for(bin), temp / "share" / "ketrilo");
  std::ofstream(bin / "index.html") << "<!doctype html>";
  EXPECT_EQ(detail::resource_dir_for(bin), bin);
}

TEST(ResourceDir, JoinsTheRelativePathToTheRunningProgramsFolder) {
  const auto program_dir = platform::program_file().parent_path();
  // The expected path starts from the running test's own folder, so the check holds wherever the
  // test program is built.
  EXPECT_EQ(resource_path("index.html"),
            (detail::resource_dir_for(program_dir) / "index.html").string());
  EXPECT_TRUE(std::filesystem::path(resource_path("app.js")).is_absolute());
}

} // namespace
} // namespace app
