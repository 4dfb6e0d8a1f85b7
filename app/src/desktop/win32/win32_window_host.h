#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drop_queue.h"
#include "web_view.h"
#include "window_host.h"

namespace app::desktop {

// The main window in Win32 with a web view from `make_view`. The page is
// served from its own folder as https://ketrilo.invalid/; its numbered calls
// (call_protocol.h) go to the bridge, guarded as on every platform; files
// dropped onto the window or named on the command line go to the page.
// Initialises COM on the calling thread, which then runs the window.
// Closing while the page converts asks `confirm_close` first (a question in
// a message box unless given). Dropped folders are searched by `walk`
// (dropped_paths unless given) on a thread of their own.
class Win32WindowHost : public WindowHost {
public:
  explicit Win32WindowHost(WebViewFactory make_view, std::function<bool()> confirm_close = {},
                           DropQueue::Walk walk = {});
  ~Win32WindowHost() override;

  DialogHost& dialogs() override;
  // Creates the window (hidden until run) and its web view.
  void open_window(const WindowSettings& settings, BridgeCall bridge) override;
  // Shows the window, hands it the files of the command line and runs its
  // messages until it closes. When another Ketrilo window runs in this
  // session already, the files go to that one instead and run returns 0.
  int run(int argc, char** argv) override;

  // The main window; null before open_window.
  HWND window() const;

private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Window sizes are given at 96 DPI (100 %); the window is drawn at its
// screen's own DPI, so each is scaled by it.
int at_dpi(int size, unsigned dpi);

// The DPI `window` is drawn at: its screen's, as the system tells it from
// Windows 10 1607 on; before that the system's, which is what the program
// is drawn at there.
unsigned window_dpi(HWND window);
// The system's DPI, which the program is drawn at where a window's own is unknown.
unsigned system_dpi();

// Where a window first goes: `wanted`, made no larger than `work` (the
// screen less its taskbar) and moved into it where it would stand out.
RECT fit_into(RECT wanted, RECT work);

// Hands `paths` (UTF-8) to a running Ketrilo window other than `self`, as
// if they were dropped on it, and brings it to the front; false when none runs.
bool hand_to_running_window(HWND self, const std::vector<std::string>& paths);

// Where the page is served from.
inline constexpr const char* PAGE_HOST = "ketrilo.invalid";
inline constexpr const char* PAGE_URI = "https://ketrilo.invalid/index.html";

} // namespace app::desktop
