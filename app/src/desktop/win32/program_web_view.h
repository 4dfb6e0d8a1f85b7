#pragma once

// The web view Ketrilo.exe shows: WebView2 where the build has its SDK
// (program_web_view_webview2.cpp), else none (program_web_view_none.cpp).

#include <stdexcept>
#include <string>

#include "web_view.h"

namespace app::desktop {

// Why the program can show no window: a Turkish text and its title.
class NoWebView : public std::runtime_error {
public:
  NoWebView(const std::string& message, std::string title)
      : std::runtime_error(message), m_title(std::move(title)) {}
  const std::string& title() const { return m_title; }

private:
  std::string m_title;
};

// The factory of the program's web views. Throws NoWebView when there can
// be none (no runtime, no loader beside the program, no web view built).
WebViewFactory program_web_view();

// The title of the message that asks for the WebView2 runtime.
inline constexpr const char* WEBVIEW2_MISSING_TITLE = "Ketrilo: WebView2 gerekli";

} // namespace app::desktop
