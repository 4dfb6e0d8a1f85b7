/*
 * Checks the desktop shell's parts without opening a window: dialog filters, navigation, bridge
 * messages, dropped files, the guard on paths, and the page's state and recovery. Many tests are
 * tables of inputs with the expected outcome, and a failure prints the input. The drop tests stack
 * two fixtures: a temporary folder of small files, then a MainLoopDrops over it whose search can
 * be held and released through a Gate. There the test's own thread plays the main loop by turning
 * GLib's default context, so deliveries are recorded and read on one thread, while the gate's
 * records are shared with the searching thread.
 */
#include <fnmatch.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_guard.h"
#include "bridge_message.h"
#include "dropped_files.h"
#include "file_filters.h"
#include "glib_ptr.h"
#include "main_loop_drops.h"
#include "navigation.h"
#include "page_keeper.h"
#include "walk_gate.h"

namespace app::desktop {
namespace {

namespace fs = std::filesystem;

// ---- dialog filters ----

TEST(FileFilter, KeepsTheLabelAndMakesPatternsCaseInsensitive) {
  struct Case {
    std::string text;
    std::vector<std::string> patterns;
  };
  // Each letter becomes a pair in brackets, so *.ttf turns into *.[tT][tT][fF]. The pattern *.* is
  // reduced to *, which also matches names without a dot. Spaces around a pattern and empty
  // entries between semicolons are dropped, and a text without parentheses falls back to *.
  const std::vector<Case> cases = {
      {"Font dosyaları (*.ttf;*.otf)", {"*.[tT][tT][fF]", "*.[oO][tT][fF]"}},
      {"TrueType (*.ttf)", {"*.[tT][tT][fF]"}},
      {"OpenType (*.otf)", {"*.[oO][tT][fF]"}},
      {"Tüm Dosyalar (*.*)", {"*"}},
      {"Ayrık ( *.ttf ; ;*.otf )", {"*.[tT][tT][fF]", "*.[oO][tT][fF]"}},
      {"Desensiz", {"*"}},
  };
  for (const auto& c : cases) {
    const auto filter = parse_file_filter(c.text);
    // The label is expected whole, with its list of patterns still in it.
    EXPECT_EQ(filter.name, c.text);
    EXPECT_EQ(filter.patterns, c.patterns) << c.text;
  }
}

TEST(FileFilter, FontPatternsMatchFileNamesInAnyCase) {
  const auto filter = parse_file_filter("Font dosyaları (*.ttf;*.otf)");
  auto matches = [&](const std::string& name) {
    for (const auto& pattern : filter.patterns) {
      // fnmatch returns 0 for a match, and the pattern has to cover the whole name.
      if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) {
        return true;
      }
    }
    return false;
  };
  for (const char* name : {"a.ttf", "B.TTF", "Çizgi.Otf", "x.oTf"}) {
    EXPECT_TRUE(matches(name)) << name;
  }
  // Near misses: another last letter, another type, no dot before the ending, and the ending in
  // the middle of the name.
  for (const char* name : {"a.ttc", "notlar.txt", "ttf", "a.ttf.bak"}) {
    EXPECT_FALSE(matches(name)) << name;
  }
}

TEST(FileFilter, LeavesBracketExpressionsAlone) {
  // Only the letters outside the brackets are doubled. Expanding the o and t of [ot] as well would
  // put brackets inside brackets, and the set would no longer mean one character out of two.
  EXPECT_EQ(case_insensitive_glob("*.[ot]tf"), "*.[ot][tT][fF]");
}

// ---- navigation ----

TEST(Navigation, AllowsOnlyThePageAndSendsWebLinksOut) {
  // The folder name has its Ç escaped as %C3%87, so the cases can spell the same file with
  // lower-case hex digits or with the letter itself and still mean the page.
  const std::string page = "file:///opt/ketrilo/share/%C3%87izgi/index.html";
  struct Case {
    std::string target;
    NavigationVerdict verdict;
  };
  // A fragment stays on the page, but a query makes it another address: index.html#fontlar is
  // allowed and index.html?x=1 is refused. The scheme is read without regard to case, so HTTPS
  // also goes to the browser. What is neither the page nor http(s) is refused, the empty address
  // included.
  const std::vector<Case> cases = {
      {page, NavigationVerdict::Allow},
      {page + "#fontlar", NavigationVerdict::Allow},
      {"file:///opt/ketrilo/share/%c3%87izgi/index.html", NavigationVerdict::Allow},
      {"file:///opt/ketrilo/share/Çizgi/index.html", NavigationVerdict::Allow},
      {"file:///opt/ketrilo/share/%C3%87izgi/index.html?x=1", NavigationVerdict::Refuse},
      {"file:///opt/ketrilo/share/%C3%87izgi/other.html", NavigationVerdict::Refuse},
      {"file:///home/user/Font.ttf", NavigationVerdict::Refuse},
      {"https://example.org/", NavigationVerdict::OpenExternally},
      {"http://example.org/a?b#c", NavigationVerdict::OpenExternally},
      {"HTTPS://EXAMPLE.ORG/", NavigationVerdict::OpenExternally},
      {"about:blank", NavigationVerdict::Refuse},
      {"data:text/html,<p>x</p>", NavigationVerdict::Refuse},
      {"javascript:alert(1)", NavigationVerdict::Refuse},
      {"ftp://example.org/", NavigationVerdict::Refuse},
      {"", NavigationVerdict::Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_navigation(page, c.target), c.verdict) << c.target;
  }
}

TEST(Navigation, RefusesEverythingLocalBeforeThePageIsKnown) {
  // Two empty strings are equal, so a plain comparison with the page's address would allow this
  // one.
  EXPECT_EQ(judge_navigation("", ""), NavigationVerdict::Refuse);
  EXPECT_EQ(judge_navigation("", "file:///index.html"), NavigationVerdict::Refuse);
}

// ---- bridge messages ----

struct Recorder {
  std::string method;
  Json args;
  // The callable keeps a pointer to this recorder, so the recorder must outlive it; the result is
  // held by copy and returned on each call. Only the last call's method and arguments are kept.
  BridgeCall call(Json result) {
    return [this, result](const std::string& m, const Json& a) {
      method = m;
      args = a;
      return result;
    };
  }
};

TEST(BridgeMessage, PassesMethodAndArgumentsAndReturnsTheResultAsJson) {
  Recorder recorder;
  const Json result = {{"success", true}, {"items", Json::array()}, {"ad", "Çağrı"}};
  const auto reply = answer_bridge_message(
      recorder.call(result), R"({"method":"analyze_fonts","args":[["/a/Ğ.ttf"],null,0]})");
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(recorder.method, "analyze_fonts");
  // The arguments arrive as they were sent: the inner list, the null and the number keep their
  // places and kinds.
  EXPECT_EQ(recorder.args, Json::parse(R"([["/a/Ğ.ttf"],null,0])"));
  // Keys keep their order and Turkish text stays unescaped.
  EXPECT_EQ(reply.text, R"({"success":true,"items":[],"ad":"Çağrı"})");
}

TEST(BridgeMessage, MissingArgumentsAreAnEmptyList) {
  for (const char* message :
       {R"({"method":"select_fonts"})", R"({"method":"select_fonts","args":null})"}) {
    // A fresh recorder starts with null arguments, which differ from an empty list, so the check
    // below cannot pass on something the previous message left behind.
    Recorder recorder;
    const auto reply = answer_bridge_message(recorder.call(Json::array()), message);
    ASSERT_TRUE(reply.ok) << message;
    EXPECT_EQ(recorder.args, Json::array());
    EXPECT_EQ(reply.text, "[]");
  }
}

TEST(BridgeMessage, RejectsMalformedMessagesWithoutCalling) {
  // In turn: text that does not parse, a list instead of an object, no method, a method that is no
  // text, and arguments that are a text instead of a list.
  for (const char* message : {"not json", "[]", R"({"args":[]})", R"({"method":3})",
                              R"({"method":"open_url","args":"https://x"})"}) {
    bool called = false;
    const auto reply = answer_bridge_message(
        [&](const std::string&, const Json&) {
          called = true;
          return Json();
        },
        message);
    EXPECT_FALSE(reply.ok) << message;
    // A rejected message still needs a text, since that is all the page gets to explain the
    // failure.
    EXPECT_FALSE(reply.text.empty()) << message;
    EXPECT_FALSE(called) << message;
  }
}

// The window defers dialog methods by this name; a malformed message names
// none and is answered (rejected) at once.
TEST(BridgeMessage, NamesTheMethodOfAWellFormedMessageOnly) {
  EXPECT_EQ(bridge_method_of(R"({"method":"select_fonts","args":[]})"), "select_fonts");
  EXPECT_EQ(bridge_method_of(R"({"method":"select_output_folder"})"), "select_output_folder");
  // The last message has a usable method name, but its arguments are a number, so the message as a
  // whole is malformed and names no method.
  for (const char* message :
       {"not json", R"({"method":3})", R"({"method":"select_fonts","args":7})"}) {
    EXPECT_EQ(bridge_method_of(message), "") << message;
  }
}

// An ISO-8859-9 name ("Çalışma" in old archives) is no UTF-8: it reaches the
// page as an address and comes back as the very bytes.
TEST(BridgeMessage, PathsThatAreNoUtf8TravelAsAddressesWithoutLoss) {
  // The bytes C7, FD and FE are Ç, ı and ş in ISO-8859-9. The literal is split after \xC7 because
  // a hex escape takes in every hex digit that follows, and the a of "al" would be read as one.
  const std::string latin5 = "/arşiv/\xC7"
                             "al\xFD\xFEma.ttf"; // folder UTF-8, name Latin-5
  const Json result = {{"path", latin5},
                       {"list", Json::array({latin5, "/düz/ad.ttf"})},
                       {"message", "metin"},
                       {"count", 3}};
  const Json shown = paths_for_page(result);
  // The whole path is escaped, not just the odd bytes: the ş of the UTF-8 folder becomes %C5%9F,
  // while the name's bytes stay single, as in %C7.
  EXPECT_EQ(shown["path"], "file:///ar%C5%9Fiv/%C7al%FD%FEma.ttf");
  EXPECT_EQ(shown["list"][1], "/düz/ad.ttf");
  EXPECT_EQ(shown["message"], "metin");
  EXPECT_EQ(shown["count"], 3);
  // The way back restores the exact bytes, inside the list as well as in the object.
  EXPECT_EQ(paths_from_page(shown), result);
  // An address of a UTF-8 name, or any other text, is left as the page sent it.
  for (const char* text : {"file:///d%C3%BCz/ad.ttf", "https://example.org", "file:///%ZZ"}) {
    // The first decodes to valid UTF-8, a path that would have been shown plainly, and %ZZ is no
    // valid escape. Neither is turned into a path.
    EXPECT_EQ(paths_from_page(Json(text)), text);
  }
  // Through a whole call.
  std::string received;
  const auto reply = answer_bridge_message(
      [&](const std::string&, const Json& args) {
        received = args[0].get<std::string>();
        return Json::array({received});
      },
      R"({"method":"analyze_fonts","args":["file:///ar%C5%9Fiv/%C7al%FD%FEma.ttf"]})");
  // The method was given raw bytes and returned them, while the reply holds the address again, so
  // both conversions happen within answer_bridge_message.
  EXPECT_EQ(received, latin5);
  EXPECT_EQ(Json::parse(reply.text), Json::array({"file:///ar%C5%9Fiv/%C7al%FD%FEma.ttf"}));
}

TEST(BridgeMessage, AnEscapingErrorRejectsWithItsMessage) {
  const auto reply = answer_bridge_message(
      [](const std::string&, const Json&) -> Json { throw CallError("Bilinmeyen yöntem: x"); },
      R"({"method":"x","args":[]})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "Bilinmeyen yöntem: x");

  // An int is no std::exception and has no message to pass on. The call must still end in a
  // rejection with some text instead of letting the throw escape.
  const auto odd = answer_bridge_message([](const std::string&, const Json&) -> Json { throw 42; },
                                         R"({"method":"x"})");
  EXPECT_FALSE(odd.ok);
  EXPECT_FALSE(odd.text.empty());
}

TEST(BridgeMessage, FileNameBytesThatAreNotUtf8DoNotFailTheCall) {
  // The bytes FF and FE occur nowhere in valid UTF-8, so this name cannot go into a JSON text as
  // it is.
  const std::string bad_name = "/tmp/\xff\xfe-font.ttf";
  const auto reply = answer_bridge_message(
      [&](const std::string&, const Json&) { return Json::array({bad_name}); },
      R"({"method":"select_fonts"})");
  ASSERT_TRUE(reply.ok);
  const auto parsed = Json::parse(reply.text);
  // A path keeps its bytes as an address; a text that is no path, its letters.
  EXPECT_EQ(parsed[0], "file:///tmp/%FF%FE-font.ttf");

  const auto rejected = answer_bridge_message(
      [&](const std::string&, const Json&) -> Json {
        throw std::runtime_error("Font açılamadı: " + bad_name);
      },
      R"({"method":"x"})");
  EXPECT_FALSE(rejected.ok);
  // The error text is a sentence, not a path, so it is not made into an address. It has to be
  // valid UTF-8 with its readable start intact; what stands in for the two odd bytes is left open.
  // The -1 lets the check run to the terminating zero.
  EXPECT_TRUE(g_utf8_validate(rejected.text.c_str(), -1, nullptr));
  EXPECT_EQ(rejected.text.rfind("Font açılamadı: /tmp/", 0), 0u);
}

TEST(BridgeMessage, DroppedFilesReachThePageAsAJsonList) {
  const std::vector<std::string> paths = {"/a/\"tırnak\".ttf", "/b/ters\\bölü.ttf"};
  const Json report = {{"skipped", Json::array({"/c/not\"lar.txt"})}};
  const auto script = files_dropped_script(paths, report);
  // With ?. the script does nothing when the page has no ketriloShell yet, instead of raising an
  // error.
  const std::string head = "window.ketriloShell?.filesDropped(";
  ASSERT_EQ(script.rfind(head, 0), 0u) << script;
  ASSERT_EQ(script.substr(script.size() - 2), ");");
  // What lies between the head and the closing ");" is the argument list. In square brackets it
  // parses as one JSON array, which fails if a quote or backslash in a path was not escaped.
  const auto args =
      Json::parse("[" + script.substr(head.size(), script.size() - head.size() - 2) + "]");
  EXPECT_EQ(args, Json::array({Json(paths), report}));
}

// ---- dropped files ----

class DroppedFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The XXXXXX is replaced so that the folder is new for each test, and tests running side by
    // side do not share files.
    m_dir = take_string(g_dir_make_tmp("ketrilo-drop-XXXXXX", nullptr));
    // A fatal failure in SetUp keeps the test body from running with an empty folder path.
    ASSERT_FALSE(m_dir.empty());
    fs::create_directories(m_dir / "klasör");
    // One letter is enough as content where a file is judged by the ending of its name; only the
    // test of written copies needs a real font.
    std::ofstream(m_dir / "Örnek Font.ttf") << "x";
    std::ofstream(m_dir / "b.otf") << "x";
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Escapes spaces and Turkish letters the way a dragged file's address has them. The path must be
  // absolute, since g_filename_to_uri gives null for a relative one.
  std::string uri(const fs::path& path) const {
    return take_string(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  }

  fs::path m_dir;
};

TEST_F(DroppedFiles, KeepsExistingFontsInOrderOnceAndNamesWhatIsNoFont) {
  const auto font = m_dir / "Örnek Font.ttf";
  const auto other = m_dir / "b.otf";
  std::ofstream(m_dir / "notlar.txt") << "x";
  // Of these seven addresses two come out as fonts. The second b.otf is a repeat, and notlar.txt
  // exists but is no font, so it is named as skipped. The missing yok.ttf, the web address and the
  // malformed text disappear without being named.
  const std::vector<std::string> uris = {
      uri(other),
      uri(font),
      uri(m_dir / "notlar.txt"),
      uri(m_dir / "yok.ttf"),
      "https://example.org/a.ttf",
      "not a uri",
      uri(other),
  };
  const Dropped dropped = dropped_paths(local_paths(uris));
  EXPECT_EQ(dropped.fonts, (std::vector<std::string>{other.string(), font.string()}));
  EXPECT_EQ(dropped.skipped, std::vector<std::string>{(m_dir / "notlar.txt").string()});
  EXPECT_TRUE(dropped.folders.empty());
}

TEST_F(DroppedFiles, AFolderAddsTheFontsInsideItAndItsSubfoldersWithACount) {
  fs::create_directories(m_dir / "klasör" / "alt" / "daha alt");
  std::ofstream(m_dir / "klasör" / "z.TTF") << "x";
  std::ofstream(m_dir / "klasör" / "alt" / "a.otf") << "x";
  std::ofstream(m_dir / "klasör" / "alt" / "daha alt" / "m.ttf") << "x";
  std::ofstream(m_dir / "klasör" / "alt" / "okubeni.txt") << "x";
  // A font inside the folder that was also dropped by itself counts once.
  const auto dropped = dropped_paths(
      local_paths({uri(m_dir / "klasör" / "z.TTF"), uri(m_dir / "klasör"), uri(m_dir / "b.otf")}));
  const fs::path folder = m_dir / "klasör";
  // z.TTF keeps the first place it was dropped in. The folder's other fonts follow where the
  // folder stood, ahead of b.otf, which was dropped last.
  EXPECT_EQ(dropped.fonts,
            (std::vector<std::string>{
                (folder / "z.TTF").string(), (folder / "alt" / "a.otf").string(),
                (folder / "alt" / "daha alt" / "m.ttf").string(), (m_dir / "b.otf").string()}));
  ASSERT_EQ(dropped.folders.size(), 1U);
  EXPECT_EQ(dropped.folders[0].path, folder.string());
  // Two and not three: z.TTF was already in the list when the folder's turn came.
  EXPECT_EQ(dropped.folders[0].fonts, 2);
  EXPECT_TRUE(dropped.skipped.empty()); // files inside folders are not listed
}

TEST_F(DroppedFiles, TheCopiesThisProgramWroteBesideTheirSourcesAreCountedNotListed) {
  const fs::path folder = m_dir / "klasör";
  // A real font is needed here, because the conversion has to read it and a copy is recognised by
  // its family name as well as its file name.
  fs::copy_file(fs::path(KETRILO_TESTDATA_DIR) / "fonts" / "AtariSmall.ttf", folder / "Ağır.ttf");
  const Json written = Api().convert_font((folder / "Ağır.ttf").string());
  ASSERT_EQ(written["output"], (folder / "Ağır-TR.ttf").string()) << written.dump();
  // The same converted font under a numbered name. Its family ends in " TR" and Ağır.ttf lies
  // beside it, so it counts as a copy too.
  fs::copy_file(folder / "Ağır-TR.ttf", folder / "Ağır-TR-2.ttf");
  // Named like a copy, but no family ending in " TR" or no source beside it:
  // the user's own fonts.
  fs::copy_file(folder / "Ağır.ttf", folder / "Ağır-TR-3.ttf");
  // This one has the converted family name, but there is no Yalnız.ttf beside it.
  fs::copy_file(folder / "Ağır-TR.ttf", folder / "Yalnız-TR.ttf");
  // A file that cannot be read as a font is not taken for a copy and stays in the list.
  std::ofstream(folder / "Başka-TR.ttf") << "x";
  const auto dropped = dropped_paths({folder.string()});
  // The folder holds six files: these four are listed, and Ağır-TR.ttf and Ağır-TR-2.ttf are only
  // counted. Ağır-TR-3.ttf comes before Ağır.ttf because "-" sorts before "." in byte order.
  EXPECT_EQ(dropped.fonts, (std::vector<std::string>{(folder / "Ağır-TR-3.ttf").string(),
                                                     (folder / "Ağır.ttf").string(),
                                                     (folder / "Başka-TR.ttf").string(),
                                                     (folder / "Yalnız-TR.ttf").string()}));
  ASSERT_EQ(dropped.folders.size(), 1U);
  EXPECT_EQ(dropped.folders[0].fonts, 4);
  EXPECT_EQ(dropped.folders[0].copies, 2);
  // The drop's report tells the page.
  EXPECT_NE(files_dropped_script(dropped).find("\"copies\":2"), std::string::npos);
}

TEST_F(DroppedFiles, NothingUsableGivesNothing) {
  EXPECT_TRUE(dropped_paths(local_paths({})).fonts.empty());
  const auto dropped = dropped_paths(local_paths({uri(m_dir / "klasör"), "file:///yok/yok.ttf"}));
  EXPECT_TRUE(dropped.fonts.empty());
  // An empty folder still gets its entry, with a count of 0, while the missing file leaves no
  // trace.
  ASSERT_EQ(dropped.folders.size(), 1U);
  EXPECT_EQ(dropped.folders[0].fonts, 0);
}

TEST_F(DroppedFiles, LinkedFoldersInsideAreNotFollowedAndAStoppedSearchEndsEarly) {
  const fs::path folder = m_dir / "klasör";
  fs::create_directories(folder / "alt");
  std::ofstream(folder / "a.ttf") << "x";
  std::ofstream(folder / "alt" / "b.ttf") << "x";
  // Following this link would lead back into the folder that holds it, without end. The next one
  // leads up to m_dir, whose own two fonts would then turn up in the list.
  fs::create_directory_symlink(folder, folder / "alt" / "döngü");
  fs::create_directory_symlink(m_dir, folder / "yukarı");
  const auto dropped = dropped_paths({folder.string()});
  EXPECT_EQ(dropped.fonts, (std::vector<std::string>{(folder / "a.ttf").string(),
                                                     (folder / "alt" / "b.ttf").string()}));
  ASSERT_EQ(dropped.folders.size(), 1U);
  EXPECT_EQ(dropped.folders[0].fonts, 2);

  // Told to stop, as when the window closes: the folder is not searched.
  const std::atomic<bool> stop = true;
  // The stop applies to searching folders: the folder keeps its entry with 0 fonts, and the file
  // dropped by itself is still taken.
  const auto stopped = dropped_paths({folder.string(), (m_dir / "b.otf").string()}, &stop);
  EXPECT_EQ(stopped.fonts, std::vector<std::string>{(m_dir / "b.otf").string()});
  ASSERT_EQ(stopped.folders.size(), 1U);
  EXPECT_EQ(stopped.folders[0].fonts, 0);
}

// ---- drops searched off the main loop ----

// Runs the main loop until `done` holds; gives up after a long while.
template <class Done> bool iterate_until(const Done& done) {
  // The iteration below blocks until a source is ready, so a result that never comes would hang
  // the test. After 20 seconds the timer sets this flag and, being a source itself, also wakes the
  // loop.
  bool gave_up = false;
  const guint timer = g_timeout_add_seconds(
      20,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &gave_up);
  while (!done() && !gave_up) {
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!gave_up) {
    // Once the timer has fired, its source is already gone and must not be removed again. If it
    // has not, it has to go now, because it points at a local variable of this call.
    g_source_remove(timer);
  }
  // Asked once more, since the condition may have come true in the very round in which the timer
  // fired.
  return done();
}

// With FALSE an iteration does not wait and returns whether it dispatched anything, so this ends
// as soon as nothing is ready. The tests use it to show that no wake has come yet, or that none is
// left over.
void iterate_pending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

class MainLoopDropsTest : public DroppedFiles {
protected:
  void SetUp() override {
    // The base goes first, because it creates m_dir, on which the paths below are built.
    DroppedFiles::SetUp();
    fs::create_directories(m_dir / "klasör" / "alt");
    std::ofstream(m_dir / "klasör" / "alt" / "a.ttf") << "x";
    std::ofstream(m_dir / "notlar.txt") << "x";
  }
  // Both callbacks write into this fixture, so the object returned must not outlive it; the tests
  // hold it in a local variable. The gate is shared with the walk, which runs on the searching
  // thread.
  std::unique_ptr<MainLoopDrops> drops(const std::shared_ptr<Gate>& gate) {
    return std::make_unique<MainLoopDrops>(
        [this](const Dropped& dropped) {
          delivered.push_back(dropped);
          delivered_on.push_back(std::this_thread::get_id());
        },
        Gate::walk(gate),
        [this](int searching) { told.emplace_back(searching, delivered.size()); });
  }
  std::string folder() const { return (m_dir / "klasör").string(); }

  std::vector<Dropped> delivered;
  // The thread of each delivery, index for index with `delivered`.
  std::vector<std::thread::id> delivered_on;
  // Each count of folder searches told, with how many drops had been handed over.
  std::vector<std::pair<int, std::size_t>> told;
};

TEST_F(MainLoopDropsTest, ADragIsOnlyNotedItsDropSearchedOnceOffTheMainLoopAndHandedBackOnIt) {
  auto gate = std::make_shared<Gate>();
  auto target = drops(gate);
  // The window is asked for the drag's data again and again as the pointer moves.
  for (int motion = 0; motion < 20; ++motion) {
    // Twenty notes of the same two paths: the gate must count no search during them, and a single
    // one after the drop.
    target->queue().note_drag({uri(m_dir / "klasör"), uri(m_dir / "b.otf")});
  }
  iterate_pending();
  EXPECT_EQ(gate->count(), 0U) << "searched during the drag";
  EXPECT_TRUE(delivered.empty());

  ASSERT_TRUE(target->queue().drop_dragged());
  ASSERT_TRUE(iterate_until([&] { return !delivered.empty(); }));
  // Turns the loop once more, so that a second delivery, if one had been posted, would show in the
  // counts below.
  iterate_pending();
  ASSERT_EQ(gate->count(), 1U);
  EXPECT_EQ(gate->calls[0], (std::vector<std::string>{folder(), (m_dir / "b.otf").string()}));
  // The search ran on another thread, while the delivery below is expected on this one, which is
  // the thread that turns the main context.
  EXPECT_NE(gate->threads[0], std::this_thread::get_id());
  ASSERT_EQ(delivered.size(), 1U);
  EXPECT_EQ(delivered_on[0], std::this_thread::get_id());
  EXPECT_EQ(delivered[0].fonts,
            (std::vector<std::string>{(m_dir / "klasör" / "alt" / "a.ttf").string(),
                                      (m_dir / "b.otf").string()}));
  ASSERT_EQ(delivered[0].folders.size(), 1U);
  EXPECT_EQ(delivered[0].folders[0].fonts, 1);
  // The drop took the noted drag with it.
  EXPECT_FALSE(target->queue().drop_dragged());
}

TEST_F(MainLoopDropsTest, ADropIsTakenWhenItNamesALocalFileOrFolderThatExists) {
  struct Case {
    std::vector<std::string> uris;
    bool taken;
  };
  // One existing local path is enough for a drop to be taken, even beside a web address and even
  // if it is no font. An empty drag, a missing file and addresses that name no local file are
  // turned down.
  const std::vector<Case> cases = {
      {{uri(m_dir / "klasör")}, true},
      {{uri(m_dir / "notlar.txt")}, true},
      {{"https://example.org/a.ttf", uri(m_dir / "b.otf")}, true},
      {{}, false},
      {{uri(m_dir / "yok.ttf")}, false},
      {{"https://example.org/a.ttf", "not a uri"}, false},
  };
  auto gate = std::make_shared<Gate>();
  auto target = drops(gate);
  // Comes to 3 for the cases above. The wait at the end needs the exact number, as a drop that was
  // turned down is never delivered.
  std::size_t taken = 0;
  for (const auto& c : cases) {
    target->queue().note_drag(c.uris);
    EXPECT_EQ(target->queue().drop_dragged(), c.taken) << ::testing::PrintToString(c.uris);
    taken += c.taken ? 1 : 0;
  }
  // A drag forgotten for a new one is not dropped.
  target->queue().note_drag({uri(m_dir / "b.otf")});
  target->queue().forget_drag();
  EXPECT_FALSE(target->queue().drop_dragged());
  ASSERT_TRUE(iterate_until([&] { return delivered.size() == taken; }));
  // Index 1 is notlar.txt, the second drop taken. This relies on deliveries keeping the order of
  // the drops.
  EXPECT_EQ(delivered[1].skipped, std::vector<std::string>{(m_dir / "notlar.txt").string()});
}

TEST_F(MainLoopDropsTest, DropsAreHandedBackInTheOrderTheyCameThoughALaterOneIsQuicker) {
  auto gate = std::make_shared<Gate>();
  // The first drop's search is held at this folder until release(), so the quick second drop waits
  // behind a slow one.
  gate->held = folder();
  auto target = drops(gate);
  target->queue().add({folder()});
  target->queue().add({(m_dir / "b.otf").string()});
  // While the first is held, the second has every chance to overtake it.
  {
    std::unique_lock lock(gate->mutex);
    // The result is not checked, because either outcome will do. If drops are searched one at a
    // time, the second call never comes and the 300 ms run out; if they were searched side by
    // side, the wait would end early and the order would have to hold all the same.
    gate->changed.wait_for(lock, std::chrono::milliseconds(300),
                           [&] { return gate->calls.size() == 2; });
  }
  iterate_pending();
  EXPECT_TRUE(delivered.empty());
  gate->release();
  ASSERT_TRUE(iterate_until([&] { return delivered.size() == 2; }));
  EXPECT_FALSE(gate->gave_up);
  EXPECT_EQ(delivered[0].folders.at(0).path, folder());
  EXPECT_EQ(delivered[1].fonts, std::vector<std::string>{(m_dir / "b.otf").string()});
  // Both deliveries came on this thread: the list expected is its id twice.
  EXPECT_EQ(delivered_on, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

TEST_F(MainLoopDropsTest, FolderSearchesCountUntilTheirResultIsHandedBackThoughItCameToNothing) {
  auto gate = std::make_shared<Gate>();
  gate->held = folder();
  const fs::path going = m_dir / "gidecek";
  fs::create_directories(going);
  auto target = drops(gate);
  struct Step {
    std::vector<std::string> paths;
    int searching; // after the drop is taken
  };
  const std::vector<Step> steps = {
      {{folder()}, 1},
      {{(m_dir / "b.otf").string()}, 1}, // files alone are not counted
      {{going.string()}, 2},
      {{(m_dir / "yok").string()}, 2}, // nothing there: not counted, never handed over
  };
  for (const auto& step : steps) {
    target->queue().add(step.paths);
    // The loop has not turned since the drops were added, so nothing has been handed back and the
    // count cannot have fallen, however far the searching thread has come.
    EXPECT_EQ(target->queue().folder_searches(), step.searching) << step.paths[0];
  }
  {
    std::unique_lock lock(gate->mutex);
    // Once the first search has begun it stays held, and the folder removed below is still waiting
    // its turn behind it.
    ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(20),
                                       [&] { return !gate->calls.empty(); }));
  }
  // Gone before its search: it comes to nothing, and is handed back as such.
  fs::remove_all(going);
  iterate_pending();
  // Removing the folder changes nothing yet: its search still counts until the result is taken on
  // the main loop.
  EXPECT_EQ(target->queue().folder_searches(), 2);
  EXPECT_TRUE(told.empty());
  gate->release();
  // Waits for a count of 0 instead of a number of calls, since one wake may take several finished
  // drops at once and the number of wakes is not fixed.
  ASSERT_TRUE(iterate_until([&] { return !told.empty() && told.back().first == 0; }));
  iterate_pending();
  EXPECT_FALSE(gate->gave_up);
  // Two deliveries for four drops. The path that was never there was not taken, and the folder
  // that vanished brings nothing to deliver, yet its search still leaves the count.
  ASSERT_EQ(delivered.size(), 2U);
  EXPECT_EQ(delivered[1].fonts, std::vector<std::string>{(m_dir / "b.otf").string()});
  // Told after each wake's drops were handed over, fewer each time, and
  // none left only once every result had come.
  for (std::size_t i = 0; i < told.size(); ++i) {
    // A count of 0 is accepted only together with both deliveries; while a folder search is left,
    // one delivery is enough.
    EXPECT_TRUE(told[i].first > 0 || told[i].second == 2U) << i;
    EXPECT_GE(told[i].second, 1U) << i;
    if (i > 0) {
      // Equal neighbours are accepted: a wake that brought only b.otf leaves the number of folder
      // searches as it was.
      EXPECT_LE(told[i].first, told[i - 1].first) << i;
    }
  }
  EXPECT_EQ(told.back(), (std::pair<int, std::size_t>{0, 2}));
  EXPECT_EQ(target->queue().folder_searches(), 0);
}

TEST_F(MainLoopDropsTest, TornDownDuringASearchItIsToldToStopAndNothingIsHandedOverOrKept) {
  auto gate = std::make_shared<Gate>();
  gate->held = folder();
  // The future and the flag are taken out beforehand, because the test gives up its hold on the
  // gate before it looks at them.
  auto gone = gate->gone.get_future();
  const auto stopped = gate->stopped;
  auto target = drops(gate);
  target->queue().add({folder()});
  target->queue().add({(m_dir / "b.otf").string()}); // waits behind it
  {
    // Without this wait the teardown could come before the search had begun, and the test would
    // not show a search being interrupted.
    std::unique_lock lock(gate->mutex);
    ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(20),
                                       [&] { return !gate->calls.empty(); }));
  }
  target.reset(); // the window closes while the folder is searched
  // Released only after the teardown, so reset() has to return while the search is still held and
  // cannot count on its end.
  gate->release();
  // A weak pointer does not keep the gate alive. After the reset below it expires only when the
  // searching side has dropped its copies too.
  const std::weak_ptr<Gate> held = gate;
  gate.reset();
  // The searching thread lets go of all it had once it has finished.
  ASSERT_EQ(gone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(held.expired());
  EXPECT_TRUE(*stopped);
  // Runs any wake still posted; its weak link no longer locks, so it delivers nothing.
  iterate_pending();
  EXPECT_TRUE(delivered.empty());
}

} // namespace
} // namespace app::desktop

namespace app::desktop {
namespace {

// Calls the window's bridge makes after a pick, a drop and a conversion;
// each either passes the guard or is refused before the method runs.
TEST(BridgeGuard, LetsCallsActOnlyOnWhatTheUserHandedOverOrTheBridgeWrote) {
  BridgeGuard guard;
  guard.note("select_fonts", Json::array({"/fonts/a.ttf", "/fonts/b.ttf"}));
  guard.note("select_output_folder", "/out");
  guard.allow("/dropped/c.ttf");
  // The second result failed. Its output must not become usable, although it lies in the output
  // folder the user picked.
  guard.note("convert_fonts",
             Json{{"results", Json::array({{{"success", true}, {"output", "/out/a-TR.ttf"}},
                                           {{"success", false}, {"output", "/out/x-TR.ttf"}}})}});
  // A single conversion answers with the result itself and not with a list, so the guard has to
  // read both shapes.
  guard.note("convert_font", Json{{"success", true}, {"output", "/fonts/b-TR.ttf"}});
  struct Case {
    const char* method;
    Json args;
    bool allowed;
  };
  // One path that was not handed over is enough to refuse a whole list. Paths are compared in
  // resolved form, so /fonts/../fonts/b.ttf passes as /fonts/b.ttf. A null or empty output folder
  // names no place to judge and passes, as does open_url, whose argument is no path. The number 7
  // passes for analyze_font but not for install_font, which needs a path a conversion is known to
  // have written.
  const std::vector<Case> cases = {
      {"analyze_fonts", Json::array({Json::array({"/fonts/a.ttf", "/dropped/c.ttf"})}), true},
      {"analyze_fonts", Json::array({Json::array({"/fonts/a.ttf", "/etc/passwd"})}), false},
      {"make_preview", Json::array({"/fonts/../fonts/b.ttf"}), true},
      {"make_preview", Json::array({"/etc/shadow"}), false},
      {"forget_preview", Json::array({"/etc/shadow"}), false},
      {"convert_fonts", Json::array({Json::array({"/fonts/a.ttf"}), "/out"}), true},
      {"convert_fonts", Json::array({Json::array({"/fonts/a.ttf"}), nullptr}), true},
      {"convert_fonts", Json::array({Json::array({"/fonts/a.ttf"}), ""}), true},
      {"convert_font", Json::array({"/fonts/a.ttf", "/home/user/.config/autostart"}), false},
      {"existing_outputs", Json::array({Json::array({"/fonts/a.ttf"}), "/elsewhere"}), false},
      {"open_path", Json::array({"/out/a-TR.ttf"}), true},
      {"open_path", Json::array({"/fonts/b-TR.ttf"}), true},
      {"open_path", Json::array({"/out/x-TR.ttf"}), false}, // that conversion failed
      {"open_folder", Json::array({"/"}), false},
      {"open_url", Json::array({"https://example.org"}), true},
      {"select_fonts", Json::array(), true},
      // Wrong kinds are the method's to refuse, with its own message.
      {"analyze_font", Json::array({7}), true},
      // Only what a conversion wrote in this run is installed: not a font the
      // user picked, nor the output of a conversion that failed.
      {"install_font", Json::array({"/out/a-TR.ttf"}), true},
      {"install_font", Json::array({"/out/../out/a-TR.ttf"}), true},
      {"install_font", Json::array({"/fonts/b-TR.ttf"}), true},
      {"install_font", Json::array({"/fonts/a.ttf"}), false},
      {"install_font", Json::array({"/out/x-TR.ttf"}), false},
      {"install_font", Json::array({7}), false},
      {"install_font", Json::array(), false},
  };
  for (const Case& c : cases) {
    if (c.allowed) {
      EXPECT_NO_THROW(guard.check(c.method, c.args)) << c.method << " " << c.args.dump();
    } else {
      EXPECT_THROW(guard.check(c.method, c.args), CallError) << c.method << " " << c.args.dump();
    }
  }
}

TEST(BridgeGuard, RefusesWithATurkishMessageNamingThePath) {
  // Nothing has been noted or allowed, so this guard knows no path at all.
  const BridgeGuard guard;
  try {
    guard.check("make_preview", Json::array({"/etc/shadow"}));
    // Reached only if check() returns without throwing; otherwise the test would pass with nothing
    // checked.
    FAIL() << "not refused";
  } catch (const CallError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Bu dosya ya da klasör bu oturumda seçilmedi ya da bırakılmadı: /etc/shadow");
  }
}

// ---- the page's state and its reloads ----

TEST(PageState, GivesBackWhatThePageLastKept) {
  PageState state;
  EXPECT_TRUE(PageState::is_state_method("keep_page_state"));
  EXPECT_TRUE(PageState::is_state_method("page_state"));
  EXPECT_FALSE(PageState::is_state_method("analyze_fonts"));
  EXPECT_TRUE(state.answer("page_state", Json::array()).is_null()); // a first start
  // The two states differ in both fields, so the later checks can tell which of them was given
  // back.
  const Json first = {{"fonts", {{{"path", "/a/Ağır.ttf"}}}}, {"output_folder", nullptr}};
  const Json second = {{"fonts", Json::array()}, {"output_folder", "/çıktı"}};
  EXPECT_EQ(state.answer("keep_page_state", Json::array({first})), true);
  EXPECT_EQ(state.answer("page_state", Json::array()), first);
  state.answer("keep_page_state", Json::array({second}));
  EXPECT_EQ(state.answer("page_state", Json::array()), second);
  // Null is accepted as a state and puts things back to where they were before the first one was
  // kept.
  state.answer("keep_page_state", Json::array({nullptr}));
  EXPECT_TRUE(state.answer("page_state", Json::array()).is_null());
}

TEST(PageState, RefusesAStateThatIsNoObjectAndKeepsTheLastOne) {
  PageState state;
  const Json kept = {{"fonts", Json::array()}};
  state.answer("keep_page_state", Json::array({kept}));
  // In turn: no argument, a text, two arguments, a list where an object belongs, and arguments
  // that are no list at all.
  for (const Json& args : {Json::array(), Json::array({"metin"}), Json::array({1, 2}),
                           Json::array({Json::array()}), Json::object()}) {
    EXPECT_THROW(state.answer("keep_page_state", args), CallError) << args.dump();
  }
  // Shows that none of the refused calls touched the state kept before them.
  EXPECT_EQ(state.answer("page_state", Json::array()), kept);
}

TEST(PageRecovery, ReloadsOnceThenGivesUpWhileThePageKeepsEnding) {
  using namespace std::chrono_literals;
  using Verdict = PageRecovery::Verdict;
  PageRecovery recovery;
  // The later times are worked out from this one and passed in, so the test never has to wait for
  // real seconds to go by.
  const auto start = PageRecovery::Clock::now();
  EXPECT_EQ(recovery.ended(start), Verdict::Reload);
  // Five seconds after the first end, so it gives up. This end is noted as well, and the next one
  // comes exactly 30 seconds after it: that is no longer less than SHORT_WHILE, so the page is
  // loaded again.
  EXPECT_EQ(recovery.ended(start + 5s), Verdict::GiveUp);
  // Long after the last end, a page that ended is loaded again.
  EXPECT_EQ(recovery.ended(start + 5s + PageRecovery::SHORT_WHILE), Verdict::Reload);
  // One second after the reload above, which is within the 30 seconds.
  EXPECT_EQ(recovery.ended(start + 6s + PageRecovery::SHORT_WHILE), Verdict::GiveUp);
  // The user's own retry starts afresh.
  recovery.retried();
  // Again only one second after the last end. Without the reset in retried() this would be GiveUp.
  EXPECT_EQ(recovery.ended(start + 7s + PageRecovery::SHORT_WHILE), Verdict::Reload);
}

} // namespace
} // namespace app::desktop
