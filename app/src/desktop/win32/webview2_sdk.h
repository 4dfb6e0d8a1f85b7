#pragma once

// Microsoft's WebView2 SDK headers as MinGW-w64 takes them, and what they
// need of it. The headers are the package's own (build/native/include);
// MinGW's g++ compiles them as they are but for two things:
// - "EventToken.h" is found through webview2_names/, which forwards to
//   MinGW's <eventtoken.h>;
// - __uuidof of an interface needs a declaration MinGW makes with
//   __CRT_UUID_DECL. Each interface used here gets one below, taken from
//   the IID_ constant the SDK header itself defines, so that no GUID is
//   written twice.

#include <windows.h>

#include <objbase.h>
#include <wrl/client.h>

#include <WebView2.h>

#define KETRILO_WEBVIEW2_UUID(type)                                                                \
  extern "C++" {                                                                                   \
  template <> inline const GUID& __mingw_uuidof<type>() {                                          \
    return IID_##type;                                                                             \
  }                                                                                                \
  template <> inline const GUID& __mingw_uuidof<type*>() {                                         \
    return IID_##type;                                                                             \
  }                                                                                                \
  }

KETRILO_WEBVIEW2_UUID(ICoreWebView2)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_2)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_3)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_4)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_5)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_6)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_7)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_8)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_9)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_10)
KETRILO_WEBVIEW2_UUID(ICoreWebView2_11)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Environment)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Controller)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Controller2)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Controller3)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Controller4)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Settings)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Settings2)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Settings3)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Settings4)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Settings5)
KETRILO_WEBVIEW2_UUID(ICoreWebView2Settings6)
KETRILO_WEBVIEW2_UUID(ICoreWebView2WebMessageReceivedEventArgs)
KETRILO_WEBVIEW2_UUID(ICoreWebView2WebMessageReceivedEventArgs2)
KETRILO_WEBVIEW2_UUID(ICoreWebView2ObjectCollectionView)
KETRILO_WEBVIEW2_UUID(ICoreWebView2File)
KETRILO_WEBVIEW2_UUID(ICoreWebView2NavigationStartingEventArgs)
KETRILO_WEBVIEW2_UUID(ICoreWebView2NewWindowRequestedEventArgs)
KETRILO_WEBVIEW2_UUID(ICoreWebView2NavigationCompletedEventArgs)
KETRILO_WEBVIEW2_UUID(ICoreWebView2ProcessFailedEventArgs)
KETRILO_WEBVIEW2_UUID(ICoreWebView2ContextMenuRequestedEventArgs)
KETRILO_WEBVIEW2_UUID(ICoreWebView2ContextMenuTarget)
KETRILO_WEBVIEW2_UUID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
KETRILO_WEBVIEW2_UUID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
KETRILO_WEBVIEW2_UUID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler)
KETRILO_WEBVIEW2_UUID(ICoreWebView2ExecuteScriptCompletedHandler)
KETRILO_WEBVIEW2_UUID(ICoreWebView2WebMessageReceivedEventHandler)
KETRILO_WEBVIEW2_UUID(ICoreWebView2NavigationStartingEventHandler)
KETRILO_WEBVIEW2_UUID(ICoreWebView2NewWindowRequestedEventHandler)
KETRILO_WEBVIEW2_UUID(ICoreWebView2NavigationCompletedEventHandler)
KETRILO_WEBVIEW2_UUID(ICoreWebView2ProcessFailedEventHandler)
KETRILO_WEBVIEW2_UUID(ICoreWebView2ContextMenuRequestedEventHandler)

#undef KETRILO_WEBVIEW2_UUID

namespace app::desktop {

template <class Interface> using ComPtr = Microsoft::WRL::ComPtr<Interface>;

// The two functions of the SDK's loader the window program uses, as
// GetProcAddress gives them from WebView2Loader.dll (the tests give their
// own).
struct WebView2Loader {
  using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(
      PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);
  using BrowserVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);
  CreateEnvironment create_environment = nullptr;
  BrowserVersion browser_version = nullptr;
};

} // namespace app::desktop
