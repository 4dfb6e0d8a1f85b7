// ketrilo: the desktop program. One bridge object, one main window showing
// the local page; the program ends when the window closes. Its arguments are
// font files (or folders) to add; a second start hands them to the first.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include "app/api.h"
#include "gtk_window_host.h"

namespace {

// WebDriver sessions (the end-to-end tests) are allowed only when the
// environment asks for them.
bool automation_requested() {
  const char* value = std::getenv("KETRILO_AUTOMATION");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace

int main(int argc, char** argv) {
  try {
    // The preview folder holds what recent runs showed, not every font ever seen.
    app::remove_old_previews(std::chrono::hours(24));
    auto host = app::desktop::make_gtk_window_host(automation_requested());
    app::Api api(&host->dialogs());
    app::desktop::WindowSettings settings = app::desktop::main_window_settings();
    settings.icon = app::resource_path("icon.svg");
    host->open_window(settings, [&api](const std::string& method, const app::Json& args) {
      return api.call(method, args);
    });
    return host->run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "ketrilo: " << e.what() << '\n';
    return EXIT_FAILURE;
  }
}
