// The Windows shell's launcher: a folder to Explorer, an address to the
// default browser, by ShellExecuteW, never through a command line.

#include <windows.h>

#include <shellapi.h>

#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "platform/platform.h"
#include "sfnt/path_text.h"

namespace app::platform {

namespace fs = std::filesystem;

namespace {

// ShellExecuteW's small numbers (up to 32) are its own error codes.
std::string shell_reason(INT_PTR code) {
  switch (code) {
  case 0:
  case SE_ERR_OOM:
    return "bellek yetmedi";
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
    return "dosya ya da klasör bulunamadı";
  case SE_ERR_ACCESSDENIED:
    return "erişim izni yok";
  case SE_ERR_NOASSOC:
  case SE_ERR_ASSOCINCOMPLETE:
    return "bunu açacak bir program tanımlı değil";
  case SE_ERR_SHARE:
    return "dosya başka bir programda açık";
  default:
    return fmt::format("Windows kabuğu hatası {}", code);
  }
}

void shell_open(const std::wstring& target, const std::string& what) {
  // The shell may hand the target to a COM server; it asks for a
  // single-threaded apartment on the calling thread.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto code = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) {
    ::CoUninitialize();
  }
  if (code <= 32) {
    throw std::runtime_error(fmt::format("{} açılamadı: {}", what, shell_reason(code)));
  }
}

class ShellLauncher final : public Launcher {
public:
  void open_path(const fs::path& path) override {
    const fs::path absolute = fs::absolute(path).lexically_normal();
    shell_open(absolute.wstring(), sfnt::utf8_of(absolute));
  }

  void open_url(const std::string& url) override {
    shell_open(sfnt::path_from_utf8(url).wstring(), url);
  }
};

} // namespace

Launcher& default_launcher() {
  static ShellLauncher launcher;
  return launcher;
}

} // namespace app::platform
