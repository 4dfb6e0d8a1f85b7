#pragma once

// The seam between the program and the platform's web-view host: GTK with
// WebKitGTK on Linux, a Win32 window on Windows.

#include <string>

#include "app/api.h"
#include "bridge_message.h"

namespace app::desktop {

struct WindowSettings {
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string background;    // "#rrggbb"
  std::string page;          // path of the page's index.html
  std::string bridge_script; // path of the script injected before the page's own
  std::string bridge_shim;   // path of a script run before it, where a host needs one
  std::string icon;          // path of the window icon
};

// How long a window asked to close waits for its page to say whether it
// converts; the page answers in milliseconds unless it is stuck.
inline constexpr unsigned PAGE_ANSWER_WAIT_MS = 3000;

// The main window's title, sizes and background, and the page with its
// bridge script beside the program; each host adds what only it needs.
WindowSettings main_window_settings();

class WindowHost {
public:
  virtual ~WindowHost() = default;
  // The native dialogs, opened on the main window.
  virtual DialogHost& dialogs() = 0;
  // Creates the main window showing the page; the page's calls go to
  // `bridge`. Throws std::runtime_error (Turkish) when the page files cannot
  // be read.
  virtual void open_window(const WindowSettings& settings, BridgeCall bridge) = 0;
  // Runs the application until the main window is closed; `argv` may name
  // font files to add. A second start hands its files to the running one
  // and ends. Returns the exit status.
  virtual int run(int argc, char** argv) = 0;
};

} // namespace app::desktop
