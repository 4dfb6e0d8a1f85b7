#include "webview2_loader.h"

#include "program_web_view.h"
#include "sfnt/path_text.h"
#include "webview2_view.h"

namespace app::desktop {

const char* const WEBVIEW2_LOADER_MISSING_MESSAGE =
    "Ketrilo'nun WebView2Loader.dll dosyası programın yanında bulunamadı ya da yüklenemedi. "
    "Lütfen Ketrilo'yu yeniden kurun.";

namespace {

template <class Function> Function function(HMODULE module, const char* name) {
  // Through a plain function type, as GetProcAddress's own result is one.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

NoWebView loader_missing(DWORD error) {
  return NoWebView(std::string(WEBVIEW2_LOADER_MISSING_MESSAGE) + "\n" +
                       hresult_line(HRESULT_FROM_WIN32(error)),
                   "Ketrilo");
}

} // namespace

WebView2Loader load_webview2_loader(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / WEBVIEW2_LOADER_DLL;
  // By its full path, its own dependencies from the system's folder only:
  // no DLL of the same name elsewhere on the search path is taken.
  const HMODULE module = ::LoadLibraryExW(
      file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    throw loader_missing(::GetLastError());
  }
  WebView2Loader loader;
  loader.create_environment = function<WebView2Loader::CreateEnvironment>(
      module, "CreateCoreWebView2EnvironmentWithOptions");
  loader.browser_version = function<WebView2Loader::BrowserVersion>(
      module, "GetAvailableCoreWebView2BrowserVersionString");
  if (loader.create_environment == nullptr || loader.browser_version == nullptr) {
    const DWORD error = ::GetLastError();
    ::FreeLibrary(module);
    throw loader_missing(error);
  }
  return loader;
}

RuntimeFound webview2_runtime(const WebView2Loader& loader) {
  LPWSTR version = nullptr;
  RuntimeFound found;
  found.result = loader.browser_version(nullptr, &version);
  if (SUCCEEDED(found.result) && version != nullptr) {
    try {
      found.version = sfnt::utf8_of(std::filesystem::path(version));
    } catch (const std::exception&) {
      found.version = "?";
    }
  } else if (SUCCEEDED(found.result)) {
    // Success without a version says there is none all the same.
    found.result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  ::CoTaskMemFree(version);
  return found;
}

} // namespace app::desktop
