#pragma once

#include <optional>
#include <string>

namespace app::desktop {

// The version of the WebView2 runtime installed for the machine or for this
// user, read where its installer records it; none when it is not installed.
std::optional<std::string> webview2_runtime_version();

// What the window program says, and where to get it, when the runtime is missing.
extern const char* const WEBVIEW2_MISSING_MESSAGE;

} // namespace app::desktop
