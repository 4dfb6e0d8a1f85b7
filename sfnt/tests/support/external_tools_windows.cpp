// The oracles on Windows: fontTools, ots-sanitize and hb-shape are the build
// machine's Linux programs, which a Windows test program cannot start. Every
// oracle reports itself missing, so the tests that need one skip and say so.

#include <windows.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "external_tools.h"

namespace sfnt::testing {

TempDir::TempDir() {
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the folder already exists, and then the next attempt
  // number is tried. Other errors throw, so the loop cannot spin on an unwritable folder.
  for (unsigned attempt = 0;; ++attempt) {
    const auto candidate =
        base / ("ketrilo-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(::GetTickCount64()) + "-" + std::to_string(attempt));
    if (std::filesystem::create_directory(candidate)) {
      m_path = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::write(const std::string& name,
                                     std::span<const std::uint8_t> bytes) const {
  // Going through u8string makes the name's bytes count as UTF-8; a plain std::string would be
  // read in the active code page.
  const auto file = m_path / std::filesystem::path(std::u8string(name.begin(), name.end()));
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + name);
  return file;
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& text) const {
  return write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string shell_quote(const std::string& arg) {
  return "\"" + arg + "\"";
}

// exit_code keeps its default of -1, so a caller that tests for 0 sees a failure and finds the
// reason in errors.
CommandResult run_program(const std::string& program, const std::vector<std::string>&) {
  CommandResult result;
  result.errors = program + " is a Linux program: not run from a Windows test";
  return result;
}

bool fonttools_available() {
  return false;
}

bool ots_available() {
  return false;
}

// False here means that nothing ran, not that the font was rejected, so ask ots_available() before
// reading it as a verdict.
bool ots_accepts(const std::filesystem::path&, std::string* output) {
  if (output)
    *output = "ots-sanitize is a Linux program: not run from a Windows test";
  return false;
}

// Throws instead of returning empty JSON, which a test could mistake for a script's real answer.
nlohmann::ordered_json run_fonttools_script(const std::string&, const std::vector<std::string>&) {
  throw std::runtime_error("fontTools is a Linux program: not run from a Windows test");
}

} // namespace sfnt::testing
