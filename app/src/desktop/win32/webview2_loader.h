#pragma once

#include <filesystem>
#include <string>

#include "webview2_sdk.h"

namespace app::desktop {

inline constexpr const wchar_t* WEBVIEW2_LOADER_DLL = L"WebView2Loader.dll";

// The SDK's WebView2Loader.dll from `folder` (the program's own; nowhere
// else is searched) with the two functions the program takes from it. It
// stays loaded for the rest of the run. Throws NoWebView (Turkish, with the
// system's code) when it cannot be loaded.
WebView2Loader load_webview2_loader(const std::filesystem::path& folder);

// The runtime `loader` finds: its version, or the HRESULT that says why
// there is none.
struct RuntimeFound {
  std::string version; // empty when none
  HRESULT result = S_OK;
};
RuntimeFound webview2_runtime(const WebView2Loader& loader);

// What the program says when WebView2Loader.dll is not beside it.
extern const char* const WEBVIEW2_LOADER_MISSING_MESSAGE;

} // namespace app::desktop
