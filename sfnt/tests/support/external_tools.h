#pragma once

// Runs the independent oracles (fontTools through Debian's /usr/bin/python3,
// ots-sanitize) on fonts the tests write to a temporary folder.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sfnt::testing {

// A new folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // Writes `bytes` to `name` inside the folder and gives the file's path.
  std::filesystem::path write(const std::string& name, std::span<const std::uint8_t> bytes) const;
  std::filesystem::path write(const std::string& name, const std::string& text) const;

private:
  std::filesystem::path m_path;
};

struct CommandResult {
  int exit_code = -1;
  std::string output; // standard output
  std::string errors; // standard error
};

// Single-quotes `arg` for /bin/sh.
std::string shell_quote(const std::string& arg);
// Runs `program` with `args`, each quoted, through /bin/sh.
CommandResult run_program(const std::string& program, const std::vector<std::string>& args);

bool fonttools_available();
bool ots_available();

// ots-sanitize on a font file; true when it accepts it. `output` gets its words.
bool ots_accepts(const std::filesystem::path& font, std::string* output = nullptr);

// Runs a Python script (given as text) with fontTools' interpreter and the
// arguments, and parses what it prints as JSON. Throws std::runtime_error
// with the script's output when it fails.
nlohmann::ordered_json run_fonttools_script(const std::string& script,
                                            const std::vector<std::string>& args);

} // namespace sfnt::testing
