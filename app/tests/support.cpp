#include "support.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <glib.h>

#include "font_builder.h"
#include "turkify/analyze.h"

namespace app::testing {

namespace {

struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};
using GlibText = std::unique_ptr<char, GFreeDeleter>;

using sfnt::testing::FontBuilder;

// Glyph boxes: capitals 700 high, small letters 500, marks small.
FontBuilder& add_capital(FontBuilder& font, std::uint32_t cp, const std::string& name) {
  return font.rect_glyph(name, 50, 0, 450, 700).map(cp, name);
}
FontBuilder& add_small(FontBuilder& font, std::uint32_t cp, const std::string& name) {
  return font.rect_glyph(name, 50, 0, 400, 500, 450).map(cp, name);
}

FontBuilder cedilla_builder(const std::string& family = "Test Sans") {
  FontBuilder font;
  font.name(1, family).name(4, family).name(6, "Test");
  add_capital(font, 'C', "C");
  add_small(font, 'c', "c");
  add_capital(font, 'S', "S");
  add_small(font, 's', "s");
  font.rect_glyph("cedilla", 200, -220, 300, 0, 500).map(0x00B8, "cedilla");
  return font;
}

ProgramRun run_program(const std::vector<std::string>& argv_strings, const fs::path& cwd) {
  std::vector<char*> argv;
  for (const std::string& arg : argv_strings) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  char* out = nullptr;
  char* err = nullptr;
  int wait_status = 0;
  GError* error = nullptr;
  const std::string folder = cwd.string();
  if (!g_spawn_sync(folder.c_str(), argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                    &err, &wait_status, &error)) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot run " + argv_strings.front() + ": " + message);
  }
  GlibText out_text(out);
  GlibText err_text(err);
  ProgramRun run;
  run.exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.out = out_text.get();
  run.err = err_text.get();
  return run;
}

} // namespace

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "ketrilo-app-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  // Canonical, so tests may compare it with the paths the bridge resolves.
  m_path = fs::canonical(pattern);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(m_path, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)) {
  if (const char* saved = std::getenv(m_name.c_str())) {
    m_saved = saved;
  }
  if (value) {
    setenv(m_name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (m_saved) {
    setenv(m_name.c_str(), m_saved->c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

fs::path testdata_font(const std::string& file_name) {
  return fs::path(KETRILO_TESTDATA_DIR) / "fonts" / file_name;
}

fs::path copy_testdata_font(const std::string& file_name, const fs::path& destination) {
  fs::create_directories(destination.parent_path());
  fs::copy_file(testdata_font(file_name), destination, fs::copy_options::overwrite_existing);
  return destination;
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> cedilla_font(const std::string& family) {
  return cedilla_builder(family).build();
}

std::vector<std::uint8_t> cedilla_font_with_ccedilla() {
  FontBuilder font = cedilla_builder();
  using Parts = std::vector<std::tuple<std::string, int, int>>;
  font.composite("Ccedilla", Parts{{"C", 0, 0}, {"cedilla", 0, 0}}).map(0x00C7, "Ccedilla");
  return font.build();
}

std::vector<std::uint8_t> complete_font() {
  FontBuilder font;
  const std::vector<std::pair<std::uint32_t, std::string>> letters = {
      {0x00C7, "Ccedilla"},   {0x00E7, "ccedilla"}, {0x011E, "Gbreve"},    {0x011F, "gbreve"},
      {0x0130, "Idotaccent"}, {0x0131, "dotlessi"}, {0x00D6, "Odieresis"}, {0x00F6, "odieresis"},
      {0x015E, "Scedilla"},   {0x015F, "scedilla"}, {0x00DC, "Udieresis"}, {0x00FC, "udieresis"}};
  for (const auto& [cp, name] : letters) {
    add_capital(font, cp, name);
  }
  return font.build();
}

std::vector<std::uint8_t> baseless_font() {
  FontBuilder font;
  add_capital(font, 'A', "A");
  return font.build();
}

std::vector<std::uint8_t> broken_cmap_font() {
  FontBuilder font = cedilla_builder();
  // A format 4 subtable whose segment count runs past the table's end.
  font.raw_table("cmap", {0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 12, 0, 4, 0, 40, 0, 0, 0x7f, 0xfe});
  return font.build();
}

std::string family_of(const fs::path& font) {
  return turkify::analyze(font).family;
}

ProgramRun run_cli(const std::vector<std::string>& args, const fs::path& cwd) {
  std::vector<std::string> argv = {KETRILO_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, cwd);
}

bool ots_accepts(const fs::path& font, std::string* report) {
  GlibText ots(g_find_program_in_path("ots-sanitize"));
  if (!ots) {
    throw std::runtime_error("ots-sanitize is not installed (scripts/deps.sh test)");
  }
  const ProgramRun run = run_program({ots.get(), font.string()}, font.parent_path());
  if (report) {
    *report = run.out + run.err;
  }
  return run.exit_status == 0;
}

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) {
    keys.push_back(key);
  }
  return keys;
}

} // namespace app::testing
