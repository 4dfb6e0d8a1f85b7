#include "webview2_view.h"

#include <shlobj.h>

#include <cstdio>
#include <deque>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "sfnt/path_text.h"
#include "webview2_callback.h"
#include "webview2_runtime.h"

namespace app::desktop {

const char* const WEBVIEW2_STOPPED_MESSAGE =
    "Pencerenin web görünümü durdu ve yeniden başlatılamadı. Lütfen Ketrilo'yu yeniden açın.";

std::string hresult_line(HRESULT result) {
  char text[32];
  std::snprintf(text, sizeof text, "Hata kodu: 0x%08lX", static_cast<unsigned long>(result));
  return text;
}

std::filesystem::path webview2_user_data() {
  std::filesystem::path local;
  if (const auto value = platform::environment("LOCALAPPDATA")) {
    local = sfnt::path_from_utf8(*value);
  } else {
    PWSTR folder = nullptr;
    if (SUCCEEDED(
            ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder))) {
      local = folder;
    }
    ::CoTaskMemFree(folder);
  }
  if (local.empty()) {
    throw std::runtime_error("Kullanıcının yerel uygulama verisi klasörü bulunamadı.");
  }
  return local / L"Ketrilo" / L"WebView2";
}

namespace {

std::wstring wide(const std::string& text) {
  return sfnt::path_from_utf8(text).wstring();
}

// A text the SDK hands over, which the receiver frees.
class SdkText {
public:
  SdkText() = default;
  SdkText(const SdkText&) = delete;
  SdkText& operator=(const SdkText&) = delete;
  ~SdkText() { ::CoTaskMemFree(m_text); }

  LPWSTR* put() { return &m_text; }
  const wchar_t* get() const { return m_text != nullptr ? m_text : L""; }
  std::string utf8() const { return sfnt::utf8_of(std::filesystem::path(get())); }

private:
  LPWSTR m_text = nullptr;
};

std::string failure(const char* message, HRESULT result) {
  return std::string(message) + "\n" + hresult_line(result);
}

// Work done from the thread's message loop rather than inside a callback of
// the runtime's: the window's calls may open a modal dialog or a message
// box, and the runtime takes no nested message loop inside its events. A
// message-only window of its own carries the work, in the order it came;
// what is still waiting when it goes is dropped with it.
class Later {
public:
  Later() {
    static const ATOM registered = [] {
      WNDCLASSEXW type{};
      type.cbSize = sizeof type;
      type.lpfnWndProc = &Later::procedure;
      type.hInstance = ::GetModuleHandleW(nullptr);
      type.lpszClassName = CLASS_NAME;
      return ::RegisterClassExW(&type);
    }();
    (void)registered;
    m_window = ::CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), this);
    if (m_window == nullptr) {
      throw std::runtime_error("Pencerenin web görünümü oluşturulamadı.");
    }
  }
  Later(const Later&) = delete;
  Later& operator=(const Later&) = delete;
  ~Later() { ::DestroyWindow(m_window); }

  void post(std::function<void()> work) {
    m_work.push_back(std::move(work));
    ::PostMessageW(m_window, WM_APP, 0, 0);
  }

private:
  static constexpr const wchar_t* CLASS_NAME = L"KetriloWebView2Sonra";

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* later = reinterpret_cast<Later*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_APP || later == nullptr || later->m_work.empty()) {
      return ::DefWindowProcW(window, message, wparam, lparam);
    }
    // The work may end the view, and this with it: nothing of this is used after it.
    const auto work = std::move(later->m_work.front());
    later->m_work.pop_front();
    try {
      work();
    } catch (const std::exception& e) {
      std::cerr << "ketrilo: " << e.what() << '\n';
    }
    return 0;
  }

  HWND m_window = nullptr;
  std::deque<std::function<void()>> m_work;
};

// The view's state, shared with nothing but itself: the handlers given to
// the SDK hold it weakly, so one that comes after the view has gone finds
// nothing and does nothing (a controller it brings is closed at once).
class Core : public std::enable_shared_from_this<Core> {
public:
  Core(HWND window, WebViewEvents events) : m_window(window), m_events(std::move(events)) {}

  void start(const WebView2Loader& loader, const std::filesystem::path& user_data) {
    std::weak_ptr<Core> weak = weak_from_this();
    const auto done = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [weak](HRESULT result, ICoreWebView2Environment* environment) {
          if (const auto core = weak.lock()) {
            core->environment_made(result, environment);
          }
          return S_OK;
        });
    const HRESULT result =
        loader.create_environment(nullptr, user_data.c_str(), nullptr, done.Get());
    if (FAILED(result)) {
      throw std::runtime_error(failure(WEBVIEW2_MISSING_MESSAGE, result));
    }
  }

  // Everything the SDK holds of ours is let go of: handlers, the view.
  void close() {
    if (m_closed) {
      return;
    }
    m_closed = true;
    if (m_view) {
      m_view->remove_WebMessageReceived(m_tokens.message);
      m_view->remove_NavigationStarting(m_tokens.navigation);
      m_view->remove_NewWindowRequested(m_tokens.new_window);
      m_view->remove_NavigationCompleted(m_tokens.completed);
      m_view->remove_ProcessFailed(m_tokens.process_failed);
      if (m_view11) {
        m_view11->remove_ContextMenuRequested(m_tokens.context_menu);
      }
    }
    if (m_controller) {
      m_controller->Close();
    }
    m_view11.Reset();
    m_view3.Reset();
    m_view.Reset();
    m_controller.Reset();
    m_events = {};
  }

  void add_start_script(const std::string& source) {
    m_scripts.push_back(wide(source));
    if (ready()) {
      add_scripts();
    }
  }

  void map_folder(const std::string& host, const std::string& folder) {
    m_host = wide(host);
    m_folder = sfnt::path_from_utf8(folder).wstring();
    if (ready()) {
      map();
    }
  }

  void navigate(const std::string& uri) {
    m_uri = wide(uri);
    if (ready() && m_scripts_adding == 0) {
      go();
    }
  }

  void reload() {
    if (!ready()) {
      return;
    }
    const HRESULT result = m_view->Reload();
    if (FAILED(result)) {
      fail(failure(WEBVIEW2_STOPPED_MESSAGE, result));
    }
  }

  void show(bool shown) {
    if (m_controller && !m_closed) {
      m_controller->put_IsVisible(shown ? TRUE : FALSE);
    }
  }

  void post_json(const std::string& json) {
    if (ready()) {
      m_view->PostWebMessageAsJson(wide(json).c_str());
    }
  }

  void run_script(const std::string& script) {
    if (ready()) {
      m_view->ExecuteScript(wide(script).c_str(), nullptr);
    }
  }

  void evaluate(const std::string& script, std::function<void(const std::string&)> done) {
    if (!ready()) {
      done("null"); // no page yet, so nothing of it to tell
      return;
    }
    std::weak_ptr<Core> weak = weak_from_this();
    const auto finished = callback<ICoreWebView2ExecuteScriptCompletedHandler>(
        [weak, done](HRESULT result, LPCWSTR json) {
          const auto core = weak.lock();
          if (!core || core->m_closed) {
            return S_OK;
          }
          const std::string answer = SUCCEEDED(result) && json != nullptr
                                         ? sfnt::utf8_of(std::filesystem::path(json))
                                         : std::string("null");
          core->later(weak, [done, answer] { done(answer); });
          return S_OK;
        });
    const HRESULT result = m_view->ExecuteScript(wide(script).c_str(), finished.Get());
    if (FAILED(result)) {
      // Told all the same, so that a window asking before it closes can close.
      std::cerr << "ketrilo: betik çalıştırılamadı (" << hresult_line(result) << ")\n";
      later(weak, [done] { done("null"); });
    }
  }

  void fit(int width, int height) {
    m_bounds = RECT{0, 0, width, height};
    if (m_controller && !m_closed) {
      m_controller->put_Bounds(m_bounds);
    }
  }

  void moved() {
    if (m_controller && !m_closed) {
      m_controller->NotifyParentWindowPositionChanged();
    }
  }

  void focus() {
    if (m_controller && !m_closed) {
      m_controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
  }

private:
  bool ready() const { return m_view && !m_closed; }

  // `work` from the message loop, while the view is still there.
  void later(const std::weak_ptr<Core>& weak, std::function<void()> work) {
    m_later.post([weak, work = std::move(work)] {
      const auto core = weak.lock();
      if (core && !core->m_closed) {
        work();
      }
    });
  }

  // Nothing more is done once the view has failed: the window says why and closes.
  void fail(const std::string& message) {
    if (m_failed || m_closed) {
      return;
    }
    m_failed = true;
    const auto failed = m_events.failed; // the window may let go of the view meanwhile
    if (failed) {
      failed(message);
    }
  }

  void environment_made(HRESULT result, ICoreWebView2Environment* environment) {
    if (m_closed) {
      return;
    }
    if (FAILED(result) || environment == nullptr) {
      fail(failure(WEBVIEW2_MISSING_MESSAGE, FAILED(result) ? result : E_POINTER));
      return;
    }
    std::weak_ptr<Core> weak = weak_from_this();
    const auto done = callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [weak](HRESULT made, ICoreWebView2Controller* controller) {
          const auto core = weak.lock();
          if (!core || core->m_closed) {
            if (controller != nullptr) {
              controller->Close(); // the window went while it was made
            }
            return S_OK;
          }
          core->controller_made(made, controller);
          return S_OK;
        });
    result = environment->CreateCoreWebView2Controller(m_window, done.Get());
    if (FAILED(result)) {
      fail(failure(WEBVIEW2_MISSING_MESSAGE, result));
    }
  }

  void controller_made(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) {
      fail(failure(WEBVIEW2_MISSING_MESSAGE, FAILED(result) ? result : E_POINTER));
      return;
    }
    ComPtr<ICoreWebView2> view;
    ComPtr<ICoreWebView2_3> view3;
    ComPtr<ICoreWebView2Controller4> controller4;
    result = controller->get_CoreWebView2(&view);
    if (SUCCEEDED(result)) {
      result = view ? view.As(&view3) : E_POINTER;
    }
    if (SUCCEEDED(result)) {
      result = controller->QueryInterface(IID_PPV_ARGS(&controller4));
    }
    if (FAILED(result)) {
      // A runtime older than the calls the window needs.
      controller->Close();
      fail(failure(WEBVIEW2_MISSING_MESSAGE, result));
      return;
    }
    m_controller = controller;
    m_view = view;
    m_view3 = view3;
    view.As(&m_view11); // context menus per target, where the runtime has them
    configure(controller4.Get());
    m_controller->put_Bounds(m_bounds);
    listen();
    add_scripts();
    if (!m_host.empty()) {
      map();
    }
  }

  // Nothing of a browser: no developer tools, status bar, zoom, browser
  // keys, autofill or saved passwords; the window's own background; a
  // dropped file goes to the page, which hands it to the program.
  void configure(ICoreWebView2Controller4* controller) {
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(m_view->get_Settings(&settings)) && settings) {
      settings->put_AreDevToolsEnabled(FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_IsZoomControlEnabled(FALSE);
      settings->put_AreHostObjectsAllowed(FALSE);
      settings->put_IsWebMessageEnabled(TRUE);
      settings->put_AreDefaultContextMenusEnabled(m_view11 ? TRUE : FALSE);
      ComPtr<ICoreWebView2Settings3> settings3;
      if (SUCCEEDED(settings.As(&settings3))) {
        settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
      }
      ComPtr<ICoreWebView2Settings4> settings4;
      if (SUCCEEDED(settings.As(&settings4))) {
        settings4->put_IsPasswordAutosaveEnabled(FALSE);
        settings4->put_IsGeneralAutofillEnabled(FALSE);
      }
      ComPtr<ICoreWebView2Settings5> settings5;
      if (SUCCEEDED(settings.As(&settings5))) {
        settings5->put_IsPinchZoomEnabled(FALSE);
      }
      ComPtr<ICoreWebView2Settings6> settings6;
      if (SUCCEEDED(settings.As(&settings6))) {
        settings6->put_IsSwipeNavigationEnabled(FALSE);
      }
    }
    // #f8fafc, so nothing flashes white before the page draws.
    controller->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 0xf8, 0xfa, 0xfc});
    controller->put_AllowExternalDrop(TRUE);
  }

  template <class Handler, class Method> ComPtr<Handler> handler(Method method) {
    std::weak_ptr<Core> weak = weak_from_this();
    return callback<Handler>([weak, method](ICoreWebView2*, auto* args) {
      const auto core = weak.lock();
      if (core && !core->m_closed && args != nullptr) {
        ((*core).*method)(args);
      }
      return S_OK;
    });
  }

  void listen() {
    m_view->add_WebMessageReceived(
        handler<ICoreWebView2WebMessageReceivedEventHandler>(&Core::message_received).Get(),
        &m_tokens.message);
    m_view->add_NavigationStarting(
        handler<ICoreWebView2NavigationStartingEventHandler>(&Core::navigation_starting).Get(),
        &m_tokens.navigation);
    m_view->add_NewWindowRequested(
        handler<ICoreWebView2NewWindowRequestedEventHandler>(&Core::new_window_requested).Get(),
        &m_tokens.new_window);
    m_view->add_NavigationCompleted(
        handler<ICoreWebView2NavigationCompletedEventHandler>(&Core::navigation_completed).Get(),
        &m_tokens.completed);
    m_view->add_ProcessFailed(
        handler<ICoreWebView2ProcessFailedEventHandler>(&Core::process_failed).Get(),
        &m_tokens.process_failed);
    if (m_view11) {
      m_view11->add_ContextMenuRequested(
          handler<ICoreWebView2ContextMenuRequestedEventHandler>(&Core::context_menu_requested)
              .Get(),
          &m_tokens.context_menu);
    }
  }

  // The scripts waiting, each added once the one before it is in place;
  // the page is loaded only once all are.
  void add_scripts() {
    while (m_scripts_added < m_scripts.size()) {
      const std::wstring& source = m_scripts[m_scripts_added++];
      ++m_scripts_adding;
      std::weak_ptr<Core> weak = weak_from_this();
      const auto done = callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          [weak](HRESULT result, LPCWSTR) {
            const auto core = weak.lock();
            if (core && !core->m_closed) {
              core->script_added(result);
            }
            return S_OK;
          });
      const HRESULT result =
          m_view->AddScriptToExecuteOnDocumentCreated(source.c_str(), done.Get());
      if (FAILED(result)) {
        --m_scripts_adding;
        fail(failure(WEBVIEW2_MISSING_MESSAGE, result));
        return;
      }
    }
  }

  void script_added(HRESULT result) {
    --m_scripts_adding;
    if (FAILED(result)) {
      fail(failure(WEBVIEW2_MISSING_MESSAGE, result));
      return;
    }
    if (m_scripts_adding == 0 && !m_uri.empty() && !m_navigated) {
      go();
    }
  }

  // The page's folder as https://<host>/, to this view only; the page may
  // not read other origins.
  void map() {
    m_origin = L"https://" + m_host + L"/";
    const HRESULT result = m_view3->SetVirtualHostNameToFolderMapping(
        m_host.c_str(), m_folder.c_str(), COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY_CORS);
    if (FAILED(result)) {
      fail(failure(WEBVIEW2_MISSING_MESSAGE, result));
    }
  }

  void go() {
    if (m_failed) {
      return;
    }
    m_navigated = true;
    const HRESULT result = m_view->Navigate(m_uri.c_str());
    if (FAILED(result)) {
      fail(failure(WEBVIEW2_MISSING_MESSAGE, result));
    }
  }

  // Only the page itself, from its own origin, reaches the program.
  bool from_page(ICoreWebView2WebMessageReceivedEventArgs* args) const {
    SdkText source;
    if (m_origin.empty() || FAILED(args->get_Source(source.put()))) {
      return false;
    }
    const std::wstring uri = source.get();
    return uri.compare(0, m_origin.size(), m_origin) == 0;
  }

  void message_received(ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (!from_page(args)) {
      std::cerr << "ketrilo: sayfanın kendisinden gelmeyen ileti yok sayıldı\n";
      return;
    }
    // What the message says is read here, while its arguments are valid;
    // it reaches the window from the message loop.
    if (const auto paths = dropped_files(args)) {
      if (!paths->empty()) {
        later(weak_from_this(), [this, paths = *paths] {
          const auto dropped = m_events.dropped;
          if (dropped) {
            dropped(paths);
          }
        });
      }
      return;
    }
    SdkText json;
    if (FAILED(args->get_WebMessageAsJson(json.put()))) {
      return;
    }
    later(weak_from_this(), [this, text = json.utf8()] {
      const auto message = m_events.message;
      if (message) {
        message(text);
      }
    });
  }

  // The paths of the files a message carries beside it (a drop on the
  // page); none when it carries no objects.
  static std::optional<std::vector<std::string>>
  dropped_files(ICoreWebView2WebMessageReceivedEventArgs* args) {
    ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> with_objects;
    ComPtr<ICoreWebView2ObjectCollectionView> objects;
    UINT32 count = 0;
    if (FAILED(args->QueryInterface(IID_PPV_ARGS(&with_objects))) ||
        FAILED(with_objects->get_AdditionalObjects(&objects)) || !objects ||
        FAILED(objects->get_Count(&count)) || count == 0) {
      return std::nullopt;
    }
    std::vector<std::string> paths;
    for (UINT32 i = 0; i < count; ++i) {
      ComPtr<IUnknown> object;
      ComPtr<ICoreWebView2File> file;
      SdkText path;
      if (SUCCEEDED(objects->GetValueAtIndex(i, &object)) && object &&
          SUCCEEDED(object.As(&file)) && SUCCEEDED(file->get_Path(path.put()))) {
        try {
          paths.push_back(path.utf8());
        } catch (const std::exception&) {
          // a name UTF-8 cannot spell cannot reach the page
        }
      }
    }
    return paths;
  }

  bool allowed(const std::wstring& uri) {
    const auto navigation = m_events.navigation;
    return navigation && navigation(sfnt::utf8_of(std::filesystem::path(uri)));
  }

  void navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
    SdkText uri;
    if (FAILED(args->get_Uri(uri.put())) || !allowed(uri.get())) {
      args->put_Cancel(TRUE);
    }
  }

  // No second window, ever: the policy may send the address to the browser.
  void new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args) {
    SdkText uri;
    if (SUCCEEDED(args->get_Uri(uri.put()))) {
      allowed(uri.get());
    }
    args->put_Handled(TRUE);
  }

  void navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = FALSE;
    if (SUCCEEDED(args->get_IsSuccess(&success)) && success) {
      const auto loaded = m_events.loaded;
      if (loaded) {
        loaded();
      }
    }
  }

  // The page's process gone or hung: the window is told, from the message
  // loop, and decides whether the page is loaded again. The runtime's own
  // process gone: no reload can help, the window says so. The runtime
  // brings back the others (GPU, utilities) itself.
  void process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) {
      return;
    }
    switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      later(weak_from_this(), [this] {
        const auto ended = m_events.page_ended;
        if (ended) {
          ended();
        }
      });
      return;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      fail(WEBVIEW2_STOPPED_MESSAGE);
      return;
    default:
      return;
    }
  }

  // The default menu only where text is edited (cut, copy, paste).
  void context_menu_requested(ICoreWebView2ContextMenuRequestedEventArgs* args) {
    ComPtr<ICoreWebView2ContextMenuTarget> target;
    BOOL editable = FALSE;
    if (FAILED(args->get_ContextMenuTarget(&target)) || !target ||
        FAILED(target->get_IsEditable(&editable)) || !editable) {
      args->put_Handled(TRUE);
    }
  }

  struct Tokens {
    EventRegistrationToken message{}, navigation{}, new_window{}, completed{}, process_failed{},
        context_menu{};
  };

  HWND m_window;
  WebViewEvents m_events;
  Later m_later;
  ComPtr<ICoreWebView2Controller> m_controller;
  ComPtr<ICoreWebView2> m_view;
  ComPtr<ICoreWebView2_3> m_view3;
  ComPtr<ICoreWebView2_11> m_view11;
  Tokens m_tokens;
  std::vector<std::wstring> m_scripts;
  size_t m_scripts_added = 0;
  int m_scripts_adding = 0;
  std::wstring m_host, m_folder, m_origin, m_uri;
  RECT m_bounds{0, 0, 0, 0};
  bool m_navigated = false;
  bool m_failed = false;
  bool m_closed = false;
};

class WebView2View final : public WebView {
public:
  WebView2View(const WebView2Loader& loader, const std::filesystem::path& user_data, HWND window,
               const WebViewEvents& events)
      : m_core(std::make_shared<Core>(window, events)) {
    m_core->start(loader, user_data);
  }
  ~WebView2View() override { m_core->close(); }

  void add_start_script(const std::string& source) override { m_core->add_start_script(source); }
  void map_folder(const std::string& host, const std::string& folder) override {
    m_core->map_folder(host, folder);
  }
  void navigate(const std::string& uri) override { m_core->navigate(uri); }
  void reload() override { m_core->reload(); }
  void show(bool shown) override { m_core->show(shown); }
  void post_json(const std::string& json) override { m_core->post_json(json); }
  void run_script(const std::string& script) override { m_core->run_script(script); }
  void evaluate(const std::string& script,
                std::function<void(const std::string& result_json)> done) override {
    m_core->evaluate(script, std::move(done));
  }
  void fit(int width, int height) override { m_core->fit(width, height); }
  void moved() override { m_core->moved(); }
  void focus() override { m_core->focus(); }

private:
  std::shared_ptr<Core> m_core;
};

} // namespace

WebViewFactory webview2_views(WebView2Loader loader, std::filesystem::path user_data) {
  return [loader, user_data = std::move(user_data)](HWND window, const WebViewEvents& events) {
    return std::make_unique<WebView2View>(loader, user_data, window, events);
  };
}

} // namespace app::desktop
