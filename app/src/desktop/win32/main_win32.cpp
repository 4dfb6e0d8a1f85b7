// Ketrilo.exe: the window program on Windows. One bridge object, one main
// window showing the page from the install folder; it ends when the window
// closes. Its arguments are font files (or folders) to add.

#include <windows.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/api.h"
#include "program_web_view.h"
#include "sfnt/path_text.h"
#include "win32_window_host.h"

namespace {

void show_error(const std::string& text, const wchar_t* title = L"Ketrilo") {
  std::wstring wide = L"Beklenmeyen bir hata oluştu.";
  try {
    wide = sfnt::path_from_utf8(text).wstring(); // the text helper every path takes
  } catch (const std::exception&) {
  }
  ::MessageBoxW(nullptr, wide.c_str(), title, MB_OK | MB_ICONERROR);
}

} // namespace

int main(int argc, char** argv) {
  try {
    auto views = app::desktop::program_web_view();
    // The preview folder holds what recent runs showed, not every font ever seen.
    app::remove_old_previews(std::chrono::hours(24));
    app::desktop::Win32WindowHost host(std::move(views));
    app::Api api(&host.dialogs());
    app::desktop::WindowSettings settings = app::desktop::main_window_settings();
    settings.bridge_shim = app::resource_path("webview2_shim.js");
    host.open_window(settings, [&api](const std::string& method, const app::Json& args) {
      return api.call(method, args);
    });
    return host.run(argc, argv);
  } catch (const app::desktop::NoWebView& e) {
    show_error(e.what(), sfnt::path_from_utf8(e.title()).wstring().c_str());
    return 1;
  } catch (const std::exception& e) {
    show_error(e.what());
    return 1;
  }
}
