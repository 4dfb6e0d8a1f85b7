// Ketrilo.exe with WebView2: the SDK's loader from beside the program, the
// runtime it finds, and the views made through them.

#include "platform/platform.h"
#include "program_web_view.h"
#include "webview2_loader.h"
#include "webview2_runtime.h"
#include "webview2_view.h"

namespace app::desktop {

WebViewFactory program_web_view() {
  const WebView2Loader loader = load_webview2_loader(platform::program_file().parent_path());
  const RuntimeFound runtime = webview2_runtime(loader);
  if (runtime.version.empty()) {
    throw NoWebView(std::string(WEBVIEW2_MISSING_MESSAGE) + "\n" + hresult_line(runtime.result),
                    WEBVIEW2_MISSING_TITLE);
  }
  return webview2_views(loader, webview2_user_data());
}

} // namespace app::desktop
