// Opens the window's file dialog as the bridge would and writes what was
// chosen, as a JSON list of UTF-8 paths, to the file named last. Driven by
// window_check.py under Xvfb. Usage: dialog_probe.exe fonts|folder OUT
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/api.h"
#include "sfnt/path_text.h"
#include "win32_dialog_host.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  app::desktop::Win32DialogHost dialogs;
  const std::string what = argv[1];
  const auto chosen =
      what == "fonts" ? dialogs.choose_fonts(app::FONT_TYPES) : dialogs.choose_folder();
  // The output's name may hold Turkish letters: taken from the UTF-16 command line.
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::ofstream(std::filesystem::path(words[2]), std::ios::binary) << app::Json(chosen).dump();
  ::LocalFree(words);
  ::CoUninitialize();
  return 0;
}
