// What the Wine checks need of a Windows program of their own:
//   wine_helper hold FILE        opens FILE shared with no one, prints "held"
//                                and keeps it open until its input closes;
//   wine_helper env NAME[=VALUE] PROGRAM ARG...
//                                runs PROGRAM with NAME set (unset without
//                                "="), handing on its output and exit status.
// Wine takes its environment's APPDATA from the user's profile, so only a
// Windows program can hand another one a different one.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include <shellapi.h>

#include "quoted_argument.h"

namespace {

using app::testing::quoted;

int hold(const wchar_t* path) {
  HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open: error %lu\n", ::GetLastError());
    return 3;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  ::CloseHandle(file);
  return 0;
}

int run_with(const wchar_t* assignment, int count, wchar_t** words) {
  const std::wstring text = assignment;
  const auto equals = text.find(L'=');
  const std::wstring name = text.substr(0, equals);
  ::SetEnvironmentVariableW(name.c_str(),
                            equals == std::wstring::npos ? nullptr : text.c_str() + equals + 1);
  std::wstring command;
  for (int i = 0; i < count; ++i) {
    command += (i ? L" " : L"") + quoted(words[i]);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    std::fprintf(stderr, "cannot start: error %lu\n", ::GetLastError());
    return 3;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 3;
  ::GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}

} // namespace

int main() {
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (count == 3 && std::wcscmp(args[1], L"hold") == 0) {
    return hold(args[2]);
  }
  if (count >= 4 && std::wcscmp(args[1], L"env") == 0) {
    return run_with(args[2], count - 3, args + 3);
  }
  std::fprintf(stderr, "usage: wine_helper hold FILE | env NAME[=VALUE] PROGRAM ARG...\n");
  return 2;
}
