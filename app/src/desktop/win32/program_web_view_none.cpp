// Ketrilo.exe built without the WebView2 SDK (it could not be fetched): it
// asks for the runtime where that is missing and otherwise says that this
// build has no web view.

#include "program_web_view.h"
#include "webview2_runtime.h"

namespace app::desktop {

WebViewFactory program_web_view() {
  if (!webview2_runtime_version()) {
    throw NoWebView(WEBVIEW2_MISSING_MESSAGE, WEBVIEW2_MISSING_TITLE);
  }
  throw NoWebView("Bu Ketrilo derlemesinde pencerenin web görünümü yok. Fontları "
                  "ketrilo-cli.exe ile dönüştürebilirsiniz.",
                  "Ketrilo");
}

} // namespace app::desktop
