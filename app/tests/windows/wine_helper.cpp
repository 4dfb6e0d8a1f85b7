// What the Wine checks need of a Windows program of their own:
//   wine_helper hold FILE        opens FILE shared with no one, prints "held"
//                                and keeps it open until its input closes;
//   wine_helper env NAME[=VALUE] PROGRAM ARG...
//                                runs PROGRAM with NAME set (unset without
//                                "="), handing on its output and exit status.
//   wine_helper shortcut-icon LINK
//                                prints the icon a shortcut (.lnk) shows: its
//                                file, a tab and its index, in UTF-8.
// Wine takes its environment's APPDATA from the user's profile, so only a
// Windows program can hand another one a different one.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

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

int shortcut_icon(const wchar_t* path) {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    return 3;
  }
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t icon[MAX_PATH] = {};
  int index = -1;
  bool read = SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkW, reinterpret_cast<void**>(&link))) &&
              SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(file->Load(path, STGM_READ)) &&
              SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &index));
  if (file != nullptr) {
    file->Release();
  }
  if (link != nullptr) {
    link->Release();
  }
  ::CoUninitialize();
  if (!read) {
    std::fprintf(stderr, "cannot read the shortcut\n");
    return 3;
  }
  std::string text(::WideCharToMultiByte(CP_UTF8, 0, icon, -1, nullptr, 0, nullptr, nullptr), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, icon, -1, text.data(), static_cast<int>(text.size()), nullptr,
                        nullptr);
  text.resize(std::strlen(text.c_str()));
  std::printf("%s\t%d\n", text.c_str(), index);
  return 0;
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
  if (count == 3 && std::wcscmp(args[1], L"shortcut-icon") == 0) {
    return shortcut_icon(args[2]);
  }
  std::fprintf(stderr, "usage: wine_helper hold FILE | env NAME[=VALUE] PROGRAM ARG... | "
                       "shortcut-icon LINK\n");
  return 2;
}
