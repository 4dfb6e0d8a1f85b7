#pragma once

#include <memory>

#include "window_host.h"

namespace app::desktop {

// The main window in GTK 3 with a WebKitGTK 4.1 web view. With `automation`
// the window is built only when a WebDriver session asks for its view.
// Calls gtk_init; throws std::runtime_error when there is no display.
std::unique_ptr<WindowHost> make_gtk_window_host(bool automation);

} // namespace app::desktop
