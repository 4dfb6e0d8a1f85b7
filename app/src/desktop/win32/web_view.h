#pragma once

// The web view inside the Win32 window, as the window uses it: WebView2
// (webview2_view.h) in the program, a recorder in the window's tests.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app::desktop {

// What the web view reports to the window. Texts are UTF-8.
struct WebViewEvents {
  std::function<void(const std::string& message_json)> message; // posted by the page
  std::function<bool(const std::string& uri)> navigation;       // true lets it go on
  std::function<void()> loaded;                                 // the page has loaded
  // Files dropped on the page, as local paths.
  std::function<void(const std::vector<std::string>& paths)> dropped;
  // The page's process ended or stopped answering: the page is gone until
  // the window loads it again (reload), or shows something else.
  std::function<void()> page_ended;
  // The view cannot go on; the text (Turkish) says why.
  std::function<void(const std::string& message)> failed;
};

class WebView {
public:
  virtual ~WebView() = default;
  // A script run before the page's own, in every document it loads.
  virtual void add_start_script(const std::string& source) = 0;
  // Serves the files of `folder` as https://<host>/ to this view only.
  virtual void map_folder(const std::string& host, const std::string& folder) = 0;
  virtual void navigate(const std::string& uri) = 0;
  // Loads the page again (after it ended).
  virtual void reload() = 0;
  // Shows or hides the view, as when the window shows a message in its place.
  virtual void show(bool shown) = 0;
  // Hands the page a message (JSON text) through its message event.
  virtual void post_json(const std::string& json) = 0;
  virtual void run_script(const std::string& script) = 0;
  // Runs `script` and hands its result, as JSON text, to `done` later.
  virtual void evaluate(const std::string& script,
                        std::function<void(const std::string& result_json)> done) = 0;
  // The view fills the window's client area of this size.
  virtual void fit(int width, int height) = 0;
  // The window has moved (or changed screens), so the view's popups follow.
  virtual void moved() {}
  // The window has the keyboard focus: the view takes it, so the page has the keys.
  virtual void focus() {}
};

// Makes the web view inside `window`, reporting to `events`. Throws
// std::runtime_error (Turkish) when it cannot.
using WebViewFactory =
    std::function<std::unique_ptr<WebView>(HWND window, const WebViewEvents& events)>;

} // namespace app::desktop
