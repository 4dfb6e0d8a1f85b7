#pragma once

// Shared pieces of the bridge's tests: temporary folders, environment
// overrides, fonts (copied real ones and small built ones) and running the
// command-line tool.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/api.h"

namespace app::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return m_path; }
  fs::path operator/(const fs::path& relative) const { return m_path / relative; }

private:
  fs::path m_path;
};

// The keys of a JSON object in their order.
std::vector<std::string> keys_of(const Json& object);

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string m_name;
  std::optional<std::string> m_saved;
};

// A font of testdata/fonts/.
fs::path testdata_font(const std::string& file_name);
// Copies a testdata font to `destination` (creating its folder) and gives it.
fs::path copy_testdata_font(const std::string& file_name, const fs::path& destination);
void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_bytes(const fs::path& path);

// Built fonts (rectangles for outlines):
// C c S s and a stand-alone cedilla (U+00B8): Ç ç Ş ş can be built, the
// other eight letters cannot.
std::vector<std::uint8_t> cedilla_font(const std::string& family = "Test Sans");
// The same with Ç present already.
std::vector<std::uint8_t> cedilla_font_with_ccedilla();
// All twelve Turkish letters mapped to outlines.
std::vector<std::uint8_t> complete_font();
// Only "A": every letter lacks its base.
std::vector<std::uint8_t> baseless_font();
// A font whose character map is damaged: it opens, its analysis fails later.
std::vector<std::uint8_t> broken_cmap_font();

// The family (name 1) of a font file, through the engine's analysis.
std::string family_of(const fs::path& font);

struct ProgramRun {
  int exit_status = -1;
  std::string out;
  std::string err;
};
// Runs ketrilo-cli with `args` (no shell) in the folder `cwd`.
ProgramRun run_cli(const std::vector<std::string>& args, const fs::path& cwd);
// ots-sanitize on a font file; `report` gets its words.
bool ots_accepts(const fs::path& font, std::string* report = nullptr);

} // namespace app::testing
