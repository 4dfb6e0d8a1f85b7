/*
 * Fills in the main window's fixed texts and sizes and finds its page and script through
 * resource_path; bridge_shim and icon stay empty.
 */
#include "window_host.h"

namespace app::desktop {

WindowSettings main_window_settings() {
  WindowSettings settings;
  settings.title = "Ketrilo — Türkçe Font";
  settings.width = 1080;
  settings.height = 720;
  settings.min_width = 880;
  settings.min_height = 580;
  settings.background = "#f8fafc";
  settings.page = app::resource_path("index.html");
  settings.bridge_script = app::resource_path("bridge.js");
  return settings;
}

} // namespace app::desktop
