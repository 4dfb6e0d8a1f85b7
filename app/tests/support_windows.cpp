// The parts of the tests' support that ask the system, on Windows: the
// environment through its UTF-16 calls, programs started by CreateProcessW
// with their output in files.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "sfnt/path_text.h"
#include "support.h"
#include "windows/quoted_argument.h"

namespace app::testing {

namespace {

// Gives each test a folder and an environment value of its own, undone by destructors, and runs
// the command-line tool to completion. Strings arrive as UTF-8 and pass through wide before the
// system calls. run_cli builds one command line, lets the child write to two files in a TempFolder
// through inherited handles, waits for it to end and only then reads them back.
std::wstring wide(const std::string& text) {
  return sfnt::path_from_utf8(text).wstring();
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A child inherits only handles marked inheritable, hence the TRUE in the attributes; the caller
// must close the result.
HANDLE inheritable_file(const fs::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create " + sfnt::utf8_of(path));
  }
  return file;
}

} // namespace

TempFolder::TempFolder() {
  const fs::path base = fs::temp_directory_path();
  for (unsigned attempt = 0;; ++attempt) {
    const fs::path candidate =
        base / ("ketrilo-app-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(::GetTickCount64()) + "-" + std::to_string(attempt));
    // False means the folder already exists, so the next attempt number is tried; other failures
    // throw and end the loop.
    if (fs::create_directory(candidate)) {
      m_path = fs::canonical(candidate);
      return;
    }
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(m_path, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)) {
  const std::wstring key = wide(m_name);
  // The first size counts the terminating null, the second result does not: "abc" gives 4, then 3.
  // A variable set to empty text still gives 1, which tells it from an unset one.
  if (const DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0); size > 0) {
    std::wstring saved(size, L'\0');
    saved.resize(::GetEnvironmentVariableW(key.c_str(), saved.data(), size));
    m_saved = sfnt::utf8_of(fs::path(saved));
  }
  ::SetEnvironmentVariableW(key.c_str(), value ? wide(*value).c_str() : nullptr);
}

ScopedEnv::~ScopedEnv() {
  ::SetEnvironmentVariableW(wide(m_name).c_str(), m_saved ? wide(*m_saved).c_str() : nullptr);
}

ProgramRun run_cli(const std::vector<std::string>& args, const fs::path& cwd) {
  // With no separate application name, CreateProcessW takes the program from the first word, so
  // its path is quoted in case it holds spaces.
  std::wstring command = quoted(wide(KETRILO_CLI_PATH));
  for (const std::string& arg : args) {
    command += L" " + quoted(wide(arg));
  }
  const TempFolder streams;
  const fs::path out_file = streams / "out";
  const fs::path err_file = streams / "err";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = inheritable_file(out_file);
  startup.hStdError = inheritable_file(err_file);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, cwd.c_str(), &startup, &process);
  ::CloseHandle(startup.hStdOutput);
  ::CloseHandle(startup.hStdError);
  if (!started) {
    throw std::runtime_error("cannot run " + std::string(KETRILO_CLI_PATH));
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ProgramRun run;
  // Codes above INT_MAX turn negative: 0xC0000005 becomes -1073741819.
  run.exit_status = static_cast<int>(status);
  run.out = read_text(out_file);
  run.err = read_text(err_file);
  return run;
}

// The test goes on with its other checks and is reported as skipped.
bool ots_accepts(const fs::path&, std::string* report) {
  // Records the skip without leaving the function; GTEST_SKIP would return no value, and a bool is
  // needed here.
  GTEST_MESSAGE_("ots-sanitize is a Linux program: not run from a Windows test",
                 ::testing::TestPartResult::kSkip);
  if (report) {
    *report = "not checked";
  }
  return true;
}

} // namespace app::testing
