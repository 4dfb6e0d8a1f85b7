// What goes wrong on disk and in the fonts themselves, through the bridge:
// folders that cannot be made, destinations that are folders, writes that
// fail part-way, damaged fonts. Every call answers with its result or a
// Turkish failure, leaves no partial or temporary file, and keeps a file that
// was at the destination as it was.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/api.h"
#include "font_builder.h"
#include "support.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::TempFolder;

// A text meant for the user: Turkish, not a C++ library's or the C
// library's own words.
::testing::AssertionResult is_turkish(const Json& text) {
  // A missing text arrives as null. It is reported here as a failed check, since reading it as a
  // string would throw.
  if (!text.is_string()) {
    return ::testing::AssertionFailure() << "no text: " << text.dump();
  }
  const std::string s = text.get<std::string>();
  // One marker is enough. The whole words are for messages that happen to have no special letter,
  // such as one with "bozuk" or "yok".
  static const char* const MARKERS[] = {"ç", "ğ", "ı", "ö", "ş",     "ü",   "Ç",     "Ğ",
                                        "İ", "Ö", "Ş", "Ü", "bozuk", "yok", "değil", "tablosu"};
  // These overrule the markers. A library message that quotes a path with a "ş" in it would pass
  // as Turkish by its letters, but its "No such" or "::" gives it away.
  static const char* const FOREIGN[] = {"::",   "No such",   "Not a",     "Permission",
                                        "Is a", "too large", "Read-only", "exists"};
  const auto in = [&](const char* word) { return s.find(word) != std::string::npos; };
  if (std::any_of(std::begin(MARKERS), std::end(MARKERS), in) &&
      std::none_of(std::begin(FOREIGN), std::end(FOREIGN), in)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "not a Turkish text: \"" << s << "\"";
}

std::vector<std::string> keys_of(const Json& object) {
  // Keys are kept in the order of the object, so comparisons with a list check the order too.
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) {
    keys.push_back(key);
  }
  return keys;
}

// The failure object: exactly "success" false and a Turkish "error".
void expect_failure(const Json& result, const std::string& where) {
  EXPECT_EQ(keys_of(result), (std::vector<std::string>{"success", "error"})) << where;
  // The fallback values are the ones that fail: a missing "success" reads as true, and a missing
  // "error" as null, which is_turkish rejects.
  EXPECT_EQ(result.value("success", true), false) << where;
  EXPECT_TRUE(is_turkish(result.value("error", Json()))) << where;
}

// Names in a folder (none when it does not exist), sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // Opening and stepping both use the error code, so a missing folder gives an empty list instead
  // of an exception. A plain ++ could throw.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted to be comparable. The order is by
  // bytes: "Sample.ttf" comes before "blocker", and "Sample-TR-2.ttf" before "Sample-TR.ttf",
  // because "-" is smaller than ".".
  std::sort(names.begin(), names.end());
  return names;
}

// The order of the members matters. They are built from top to bottom: the folder first, because
// the variable's value is a path inside it, then the variable, and the Api last, so that it starts
// with APPDATA already pointing into the temporary folder.
class Faults : public ::testing::Test {
protected:
  fs::path font(const std::string& name, const Bytes& bytes) {
    const fs::path path = m_temp / name;
    testing::write_bytes(path, bytes);
    return path;
  }
  fs::path temp(const std::string& relative) const { return m_temp / relative; }

  TempFolder m_temp;
  testing::ScopedEnv m_appdata{"APPDATA", (m_temp / "appdata").string()};
  Api m_api;
};

// ---- output folders and destinations ------------------------------------------

TEST_F(Faults, AnOutputFolderThatCannotBeCreatedIsATurkishFailure) {
  const fs::path source = font("Sample.ttf", testing::cedilla_font());
  testing::write_bytes(temp("blocker"), {1, 2, 3});
  // A path through a file, and one where not even root may create a folder.
  for (const fs::path& folder : {temp("blocker") / "out", fs::path("/proc/ketrilo-yok/out")}) {
    expect_failure(m_api.convert_font(source.string(), folder.string()), folder);
    const Json batch = m_api.convert_fonts(Json::array({source.string()}), folder.string());
    // A batch does not fail as a call here. It counts zero conversions and puts the reason into
    // the entry of the font.
    EXPECT_EQ(batch["converted"], 0) << folder;
    const Json& entry = batch["results"][0];
    EXPECT_EQ(keys_of(entry), (std::vector<std::string>{"path", "success", "error"})) << folder;
    EXPECT_TRUE(is_turkish(entry["error"])) << folder;
    EXPECT_FALSE(fs::exists(folder));
  }
  // The file in the way must survive with its bytes. The listing after it would show any stray
  // file or folder left next to it.
  EXPECT_EQ(testing::read_bytes(temp("blocker")), (Bytes{1, 2, 3}));
  EXPECT_EQ(names_in(m_temp.path()), (std::vector<std::string>{"Sample.ttf", "blocker"}));
}

TEST_F(Faults, ADestinationThatIsAFolderStaysAsItWasAndTheFontGoesBesideIt) {
  const fs::path source = font("in/Sample.ttf", testing::cedilla_font());
  // In the chosen output folder, and beside the source.
  for (const fs::path& occupied : {temp("out/Sample-TR.ttf"), temp("in/Sample-TR.ttf")}) {
    // Writing a file below the path turns "Sample-TR.ttf" itself into a folder, and one that is
    // not empty.
    testing::write_bytes(occupied / "kept.txt", {'k'});
  }
  const Json into_folder = m_api.convert_font(source.string(), temp("out").string());
  EXPECT_EQ(into_folder["output"], temp("out/Sample-TR-2.ttf").string());
  // With no output folder given, the destination is the source's own folder, where the same name
  // is taken by the second folder.
  const Json beside = m_api.convert_font(source.string());
  EXPECT_EQ(beside["output"], temp("in/Sample-TR-2.ttf").string());
  for (const Json& result : {into_folder, beside}) {
    EXPECT_EQ(result["note"],
              "“Sample-TR.ttf” bir font değil, değiştirilmedi; yeni font “Sample-TR-2.ttf” adıyla "
              "yazıldı.");
  }
  EXPECT_EQ(names_in(temp("out")), (std::vector<std::string>{"Sample-TR-2.ttf", "Sample-TR.ttf"}));
  for (const fs::path& occupied : {temp("out/Sample-TR.ttf"), temp("in/Sample-TR.ttf")}) {
    // The folder must still be there with its one file, neither emptied nor used as a place for
    // the font.
    EXPECT_EQ(names_in(occupied), std::vector<std::string>{"kept.txt"}) << occupied;
  }
}

// ---- writes that fail part-way ----------------------------------------------------

struct LimitedRun {
  // Stays -1 for a child that was ended by a signal, since there is no exit code then.
  int exit_status = -1;
  Json result;
  std::string err;
};

// Runs `ketrilo-cli call METHOD ARGS...` with every file it writes limited
// to `limit` bytes and SIGXFSZ ignored (as `ulimit -f` in a shell that traps
// it): a write past the limit fails with EFBIG part-way through the file,
// as on a full disk.
LimitedRun call_with_file_limit(const std::string& method, const std::vector<Json>& args,
                                rlim_t limit) {
  // The strings own the text that argv points into, so the list must not change once the pointers
  // are taken. It is all built before the fork, leaving the child little to do before execv.
  std::vector<std::string> words = {KETRILO_CLI_PATH, "call", method};
  for (const Json& arg : args) {
    // Each argument is passed as JSON, so a path arrives in quotes and a list of paths as a single
    // word.
    words.push_back(arg.dump());
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);

  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (pipe(out.data()) != 0 || pipe(err.data()) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = fork();
  if (child == 0) {
    // Set in the child only, so the test process can go on writing. Both the limit and the ignored
    // signal outlast execv. The limit applies to files and not to pipes, so the answer itself
    // still comes through whole.
    const rlimit file_limit{limit, limit};
    setrlimit(RLIMIT_FSIZE, &file_limit);
    signal(SIGXFSZ, SIG_IGN);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, which would otherwise run or appear twice.
    _exit(127);
  }
  // The parent has to give up its write ends, or the reads below would never see the end of the
  // output.
  close(out[1]);
  close(err[1]);
  auto read_all = [](int fd) {
    std::string text;
    std::array<char, 4096> block{};
    // A read gives whatever is available, so the loop goes on until it returns zero at the end, or
    // a negative value on an error.
    for (ssize_t n; (n = read(fd, block.data(), block.size())) > 0;) {
      text.append(block.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
  };
  LimitedRun run;
  const std::string printed = read_all(out[0]);
  run.err = read_all(err[0]);
  int status = 0;
  // Waiting comes after reading. A child blocked on a full pipe would never exit if nobody emptied
  // it.
  waitpid(child, &status, 0);
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Exceptions are turned off, so output that is no JSON gives a discarded value. The tests check
  // for that first and then show what the child wrote to its error output.
  run.result = Json::parse(printed, nullptr, false);
  return run;
}

// Well below the size of any converted font.
constexpr rlim_t FILE_LIMIT = 512;

TEST_F(Faults, AWriteThatFailsPartWayKeepsTheFileThatWasThere) {
  const fs::path source = font("in/Sample.ttf", testing::cedilla_font());
  // A real font, so the conversion tries to replace it instead of choosing a numbered name. It is
  // also a different font from the one being converted, so a changed file would show.
  const Bytes previous = testing::complete_font();
  testing::write_bytes(temp("out/Sample-TR.ttf"), previous);
  // The earlier file is itself over the limit, so the limited run could not have written it anew.
  // Finding its bytes afterwards means that it was left alone.
  ASSERT_GT(previous.size(), FILE_LIMIT);

  const LimitedRun run =
      call_with_file_limit("convert_font", {source.string(), temp("out").string()}, FILE_LIMIT);
  ASSERT_FALSE(run.result.is_discarded()) << run.err;
  expect_failure(run.result, "limited write");
  const std::string error = run.result["error"];
  EXPECT_TRUE(error.starts_with("Dosya yazılamadı: ")) << run.result;
  // It names the folder it could not write into.
  EXPECT_TRUE(error.ends_with(fmt::format(" (klasör: {})", temp("out").string()))) << error;
  // A single name here also means that no half-written temporary file was left beside the font.
  EXPECT_EQ(names_in(temp("out")), std::vector<std::string>{"Sample-TR.ttf"});
  EXPECT_EQ(testing::read_bytes(temp("out/Sample-TR.ttf")), previous);
  EXPECT_EQ(names_in(temp("in")), std::vector<std::string>{"Sample.ttf"});
}

TEST_F(Faults, ABatchWhoseWritesFailReportsEachInItsEntry) {
  const Json paths = Json::array({font("a/Sample.ttf", testing::cedilla_font()).string(),
                                  font("b/Other.ttf", testing::cedilla_font("Other")).string()});
  // The list of paths is one argument of the call, followed by the output folder.
  const LimitedRun run =
      call_with_file_limit("convert_fonts", {paths, temp("out").string()}, FILE_LIMIT);
  ASSERT_FALSE(run.result.is_discarded()) << run.err;
  EXPECT_EQ(run.result["success"], false);
  EXPECT_EQ(run.result["message"], "0/2 font dönüştürüldü.");
  for (const Json& entry : run.result["results"]) {
    EXPECT_EQ(entry["success"], false) << entry;
    EXPECT_TRUE(is_turkish(entry["error"])) << entry;
  }
  // Holds whether the folder was created and stayed empty or was never made, since names_in gives
  // no names in both cases.
  EXPECT_TRUE(names_in(temp("out")).empty());
}

TEST_F(Faults, APreviewThatCannotBeWrittenIsAFailureAndKeepsTheEarlierOne) {
  const fs::path source = font("Sample.ttf", testing::cedilla_font());
  // The first preview is made in this process without a limit, to have an earlier file that the
  // failing call could damage.
  ASSERT_EQ(m_api.make_preview(source.string())["changed"], true);
  const fs::path folder = temp("appdata/Ketrilo/preview");
  const std::vector<std::string> before = names_in(folder);
  ASSERT_EQ(before.size(), 1u);
  const Bytes earlier = testing::read_bytes(folder / before.front());

  // The child inherits APPDATA from the fixture, so it works in the same preview folder as the
  // call above.
  const LimitedRun run = call_with_file_limit("make_preview", {source.string()}, FILE_LIMIT);
  ASSERT_FALSE(run.result.is_discarded()) << run.err;
  expect_failure(run.result, "limited preview");
  // The same single name before and after: the failed call neither removed the earlier preview nor
  // left a partial one.
  EXPECT_EQ(names_in(folder), before);
  EXPECT_EQ(testing::read_bytes(folder / before.front()), earlier);
}

// ---- damaged fonts ------------------------------------------------------------------

std::uint16_t get_u16(const Bytes& b, std::size_t at) {
  // Font files store numbers with the high byte first, so the bytes 0x01 0x02 give 0x0102, or 258.
  // Reading past the end throws through at().
  return static_cast<std::uint16_t>(b.at(at) << 8 | b.at(at + 1));
}

// The font with the length of table `tag` in its directory set to zero.
Bytes with_empty_table(Bytes font, const std::string& tag) {
  // The table count is at byte 4 and the directory starts at byte 12, with 16 bytes per table.
  // With 10 tables the entries fill bytes 12 to 171. An entry starts with the tag and has the
  // table's length in its last four bytes, at offset 12.
  for (std::size_t at = 12; at < 12 + 16u * get_u16(font, 4); at += 16) {
    if (std::equal(tag.begin(), tag.end(), font.begin() + static_cast<long>(at))) {
      // Only the length is cleared. The table's data and its place in the file stay, and the
      // caller's font is unchanged because this works on a copy.
      std::fill_n(font.begin() + static_cast<long>(at + 12), 4, 0);
      return font;
    }
  }
  // A tag that is not found is an error in the test itself. Returning the font as it was would
  // quietly test an undamaged one.
  throw std::logic_error("no table " + tag);
}

TEST_F(Faults, DamagedFontsGiveEachCallItsResultOrATurkishFailure) {
  const Bytes good = testing::cedilla_font();
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"cut in half", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"cmap that fails after opening", testing::broken_cmap_font()},
      {"unreadable names", with_empty_table(good, "name")},
      {"OS/2 that cannot be rewritten", with_empty_table(good, "OS/2")},
  };
  // Counts the previews reported as changed. At the end this must equal the number of files in the
  // preview folder, so each one must leave exactly one file that the later cases keep.
  std::size_t previews = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string folder = "font" + std::to_string(i);
    const fs::path source = font(folder + "/Sample.ttf", c.bytes);
    const Json analysis = m_api.analyze_font(source.string());
    // The test leaves open which kinds of damage are fatal. Either answer will do if it is
    // complete: a success without any letters has to explain itself in its message.
    if (analysis["success"] == true) {
      const Json& record = analysis["analysis"];
      if (record["chars"].empty()) {
        EXPECT_TRUE(is_turkish(record["message"]));
      }
    } else {
      expect_failure(analysis, "analyze_font");
    }
    // The list keeps an item for a font that cannot be read, with its path and a reason, instead
    // of dropping it.
    const Json item = m_api.analyze_fonts(Json::array({source.string()}))["items"][0];
    EXPECT_EQ(item["path"], source.string());
    if (item["chars"].empty()) {
      EXPECT_TRUE(is_turkish(item["message"]));
    }

    const fs::path out = temp("out" + std::to_string(i));
    const Json result = m_api.convert_font(source.string(), out.string());
    // A success must leave the converted font and nothing else, a failure no file at all.
    if (result["success"] == true) {
      EXPECT_EQ(names_in(out), std::vector<std::string>{"Sample-TR.ttf"});
    } else {
      // Only the text is checked, not the exact keys, because a conversion that created no letter
      // also reports its failed and skipped lists.
      EXPECT_TRUE(is_turkish(result["error"]));
      EXPECT_TRUE(names_in(out).empty());
    }

    // There are three possible answers: a failure, a changed preview that is counted, and an
    // unchanged one that must give its reason in a note.
    const Json preview = m_api.make_preview(source.string());
    if (preview["success"] != true) {
      expect_failure(preview, "make_preview");
    } else if (preview["changed"] == true) {
      ++previews;
    } else {
      EXPECT_TRUE(is_turkish(preview["note"]));
    }
    // None of the calls may write beside the source or alter it, however damaged it is.
    EXPECT_EQ(names_in(source.parent_path()), std::vector<std::string>{"Sample.ttf"});
    EXPECT_EQ(testing::read_bytes(source), c.bytes);
  }
  // A preview file for each converted preview, and nothing else.
  EXPECT_EQ(names_in(temp("appdata/Ketrilo/preview")).size(), previews);
}

} // namespace
} // namespace app
