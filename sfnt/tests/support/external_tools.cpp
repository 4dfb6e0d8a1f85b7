/*
 * Starts outside programs through the shell and turns what they print into an exit code, a verdict
 * or parsed JSON. The fontTools and ots-sanitize helpers go through run_program, which quotes
 * every word and collects stderr in a file inside its own TempDir. Scripts and sanitized copies
 * sit in further TempDirs, so they vanish when the helper returns or throws.
 */
#include "external_tools.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sfnt::testing {

namespace {
constexpr const char* PYTHON = "/usr/bin/python3";
}

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so it needs a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "ketrilo-test-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a failed removal just leaves the
  // folder behind.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::write(const std::string& name,
                                     std::span<const std::uint8_t> bytes) const {
  const auto file = m_path / name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here too, since writing to an unopened stream sets its fail state.
  if (!out)
    throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& text) const {
  return write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string shell_quote(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) {
    // Nothing can be escaped inside single quotes, so the quote is closed, added escaped and
    // reopened: it's becomes 'it'\''s'.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

CommandResult run_program(const std::string& program, const std::vector<std::string>& args) {
  TempDir dir;
  const auto errors = dir.path() / "stderr";
  std::string command = shell_quote(program);
  for (const auto& a : args)
    command += " " + shell_quote(a);
  // popen carries only stdout, so stderr goes to a file; the redirection itself must stay
  // unquoted.
  command += " 2>" + shell_quote(errors.string());
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return result;
  std::array<char, 4096> buffer;
  std::size_t n;
  // Reads to the end before pclose, or a program with much output would still be writing.
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  // 127 is the shell's answer for a program it cannot find; -1 also stands for a failed popen.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errors, std::ios::binary);
  result.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}

bool fonttools_available() {
  static const bool available = run_program(PYTHON, {"-c", "import fontTools"}).exit_code == 0;
  return available;
}

bool ots_available() {
  static const bool available = std::filesystem::exists("/usr/bin/ots-sanitize");
  return available;
}

bool ots_accepts(const std::filesystem::path& font, std::string* output) {
  // The sanitized copy goes to a folder of its own: the font may lie in a folder that must stay
  // as it is (the developers' set, read-only in CI).
  TempDir dir;
  const auto sanitized = dir.path() / "sanitized.ttf";
  const auto result = run_program("/usr/bin/ots-sanitize", {font.string(), sanitized.string()});
  if (output)
    *output = result.output + result.errors;
  return result.exit_code == 0;
}

nlohmann::ordered_json run_fonttools_script(const std::string& script,
                                            const std::vector<std::string>& args) {
  TempDir dir;
  const auto file = dir.write("script.py", script);
  // The script's path comes first, so its own arguments start at sys.argv[1].
  std::vector<std::string> all{file.string()};
  all.insert(all.end(), args.begin(), args.end());
  const auto result = run_program(PYTHON, all);
  if (result.exit_code != 0)
    throw std::runtime_error("fontTools script failed:\n" + result.output + result.errors);
  try {
    return nlohmann::ordered_json::parse(result.output);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("fontTools script printed no JSON: ") + e.what() + "\n" +
                             result.output);
  }
}

} // namespace sfnt::testing
