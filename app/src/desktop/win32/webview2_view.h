#pragma once

// WebView2 behind web_view.h. The view is made on the window's thread,
// which has COM in a single-threaded apartment; the SDK calls back on it.
// Until its environment and controller have come, what the window asks is
// kept and done in order once they have: the start scripts (added before
// anything loads), the folder mapping, the size, then the navigation.

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "web_view.h"
#include "webview2_sdk.h"

namespace app::desktop {

// Makes WebView2 views through `loader`, with the runtime's data in
// `user_data` (a folder of the user's, never beside the program, which may
// be read-only). A view that cannot be made throws std::runtime_error
// (Turkish); one whose runtime fails later reports through events.failed.
WebViewFactory webview2_views(WebView2Loader loader, std::filesystem::path user_data);

// Where the runtime keeps the program's data: Ketrilo\WebView2 in the
// user's local application data folder.
std::filesystem::path webview2_user_data();

// "Hata kodu: 0x80070002", the second line of a failure's message.
std::string hresult_line(HRESULT result);

// What the window says when the view's processes have gone and reloading
// did not bring them back.
extern const char* const WEBVIEW2_STOPPED_MESSAGE;

} // namespace app::desktop
