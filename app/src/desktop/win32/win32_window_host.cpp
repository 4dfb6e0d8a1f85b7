#include "win32_window_host.h"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "bridge_guard.h"
#include "call_protocol.h"
#include "dropped_files.h"
#include "navigation.h"
#include "page_keeper.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "sfnt/path_text.h"
#include "win32_dialog_host.h"

namespace app::desktop {

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* WINDOW_CLASS = L"KetriloPencere";
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;
// WM_COPYDATA of files a second start hands over: a JSON list of UTF-8 paths.
constexpr ULONG_PTR FILES_MESSAGE = 0x4B54524C;
// Posted by the drops' searching thread: searched drops wait in the queue.
constexpr UINT DROPS_SEARCHED = WM_APP + 1;
// Posted when the web view cannot go on: the window says why and closes.
constexpr UINT VIEW_FAILED = WM_APP + 2;
// The "Yeniden yükle" button shown in place of a page that kept ending.
constexpr int RELOAD_BUTTON_ID = 101;
// The wait for the page to say whether it converts, once asked to close.
constexpr UINT_PTR PAGE_SILENCE_TIMER = 1;

bool ask_before_closing(HWND window) {
  return ::MessageBoxW(window,
                       L"Dönüştürme sürüyor.\n\nPencere şimdi kapanırsa henüz dönüştürülmemiş "
                       L"fontlar dönüştürülmez. Yine de kapatılsın mı?",
                       L"Ketrilo kapatılsın mı?",
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::wstring wide(const std::string& text) {
  return sfnt::path_from_utf8(text).wstring();
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(sfnt::path_from_utf8(path), std::ios::binary);
  if (!in) {
    throw std::runtime_error("Arayüz dosyası okunamadı: " + path);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "#rrggbb"; white when the text is none.
COLORREF colour_of(const std::string& text) {
  unsigned r = 255, g = 255, b = 255;
  if (text.size() == 7 && text[0] == '#') {
    std::sscanf(text.c_str() + 1, "%2x%2x%2x", &r, &g, &b);
  }
  return RGB(r, g, b);
}

// What the system has for drawing at each screen's own DPI since Windows 10
// 1607, looked up when first needed: linked, it would keep the program from
// starting on older systems.
struct DpiCalls {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  using MetricForDpi = int(WINAPI*)(int, UINT);
  DpiForWindow dpi_for_window = nullptr;
  AdjustForDpi adjust_for_dpi = nullptr;
  MetricForDpi metric_for_dpi = nullptr;

  DpiCalls() {
    if (const HMODULE user = ::GetModuleHandleW(L"user32.dll")) {
      dpi_for_window = function<DpiForWindow>(user, "GetDpiForWindow");
      adjust_for_dpi = function<AdjustForDpi>(user, "AdjustWindowRectExForDpi");
      metric_for_dpi = function<MetricForDpi>(user, "GetSystemMetricsForDpi");
    }
  }

  template <class Function> static Function function(HMODULE module, const char* name) {
    // Through a plain function type, as GetProcAddress's own result is one.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
  }
};

const DpiCalls& dpi_calls() {
  static const DpiCalls calls;
  return calls;
}

// The outer size of a window at `dpi` whose client area is width x height
// at 96 DPI.
SIZE outer_size(int width, int height, unsigned dpi) {
  RECT rect{0, 0, at_dpi(width, dpi), at_dpi(height, dpi)};
  if (dpi_calls().adjust_for_dpi != nullptr) {
    dpi_calls().adjust_for_dpi(&rect, WINDOW_STYLE, FALSE, 0, dpi);
  } else {
    ::AdjustWindowRectEx(&rect, WINDOW_STYLE, FALSE, 0);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// A system metric (a size) at `dpi`; the system's own where it cannot say.
int metric_at(int which, unsigned dpi) {
  return dpi_calls().metric_for_dpi != nullptr ? dpi_calls().metric_for_dpi(which, dpi)
                                               : ::GetSystemMetrics(which);
}

// The program's icon (its resources) at `width` x `height`. `flags` gets
// LR_SHARED for the class's, which are at the system's standard sizes.
HICON program_icon(HINSTANCE instance, int width, int height, UINT flags = 0) {
  return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(KETRILO_ICON_ID), IMAGE_ICON,
                                         width, height, LR_DEFAULTCOLOR | flags));
}

std::vector<std::string> dropped_names(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    ::DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(length);
    try {
      paths.push_back(sfnt::utf8_of(fs::path(name)));
    } catch (const std::exception&) {
      // a name UTF-8 cannot spell cannot reach the page
    }
  }
  return paths;
}

} // namespace

struct Win32WindowHost::State {
  WebViewFactory make_view;
  Win32DialogHost dialogs;
  BridgeGuard guard;
  BridgeCall bridge; // guarded
  WindowSettings settings;
  HWND window = nullptr;
  HBRUSH background = nullptr;
  std::unique_ptr<WebView> view;
  bool page_loaded = false;
  bool running = false;
  Dropped pending;                  // files handed over before the page had loaded
  DropQueue::Walk walk;             // until the window's queue takes it
  std::unique_ptr<DropQueue> drops; // lives as long as the window
  int told_searching = 0;           // the folder searches the page was last told of
  bool com = false;
  std::function<bool()> confirm_close;
  bool closing_confirmed = false;
  bool awaiting_page = false; // asked to close, the page's answer not yet come
  std::string view_failure;   // why the web view cannot go on, once it cannot
  HICON icons[2] = {};        // the window's own, large and small, at its DPI
  PageState page_state;       // the page's own account of what it shows, kept between loads
  PageRecovery recovery;
  // Shown in place of the page when it ended twice in a short while.
  HWND lost_text = nullptr;
  HWND reload_button = nullptr;
  HFONT lost_font = nullptr;

  // The title bar's and the taskbar's icons drawn at the window's DPI
  // rather than stretched from the class's, which are at the system's.
  void take_icons(HWND hwnd, unsigned dpi) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const int sizes[2][2] = {{SM_CXICON, SM_CYICON}, {SM_CXSMICON, SM_CYSMICON}};
    for (int i = 0; i < 2; ++i) {
      const HICON icon =
          program_icon(instance, metric_at(sizes[i][0], dpi), metric_at(sizes[i][1], dpi));
      if (icon == nullptr) {
        continue;
      }
      ::SendMessageW(hwnd, WM_SETICON, i == 0 ? ICON_BIG : ICON_SMALL,
                     reinterpret_cast<LPARAM>(icon));
      if (icons[i] != nullptr) {
        ::DestroyIcon(icons[i]);
      }
      icons[i] = icon;
    }
  }

  // The page says whether a conversion runs (body data-converting). A page
  // that does not say so in a while (its process hung) does not keep the
  // window open: no conversion call can be under way then, for the page's
  // calls are answered on this thread.
  void close() {
    if (closing_confirmed || !view) {
      ::DestroyWindow(window);
      return;
    }
    if (awaiting_page) {
      return; // asked already
    }
    awaiting_page = true;
    ::SetTimer(window, PAGE_SILENCE_TIMER, PAGE_ANSWER_WAIT_MS, nullptr);
    view->evaluate(
        "document.body.dataset.converting === 'true'", [this](const std::string& result) {
          if (window == nullptr || !awaiting_page) {
            return; // gone, or decided without the page
          }
          awaiting_page = false;
          ::KillTimer(window, PAGE_SILENCE_TIMER);
          if (result == "true" && !(confirm_close ? confirm_close() : ask_before_closing(window))) {
            return;
          }
          close_confirmed();
        });
  }

  // Closed from the message loop, not inside the view's own callback.
  void close_confirmed() {
    closing_confirmed = true;
    ::PostMessageW(window, WM_CLOSE, 0, 0);
  }

  void page_silent() {
    ::KillTimer(window, PAGE_SILENCE_TIMER);
    if (awaiting_page) {
      awaiting_page = false;
      std::cerr << "Sayfa kapanma sorusuna yanıt vermedi.\n";
      close_confirmed();
    }
  }

  // Files of a second start: a JSON list of paths.
  void receive_files(const COPYDATASTRUCT& data) {
    const std::string text(static_cast<const char*>(data.lpData), data.cbData);
    const auto paths = Json::parse(text, nullptr, false);
    if (!paths.is_array()) {
      return;
    }
    std::vector<std::string> given;
    for (const auto& path : paths) {
      if (path.is_string()) {
        given.push_back(path.get<std::string>());
      }
    }
    if (::IsIconic(window)) {
      ::ShowWindow(window, SW_RESTORE);
    }
    ::SetForegroundWindow(window);
    if (drops) {
      drops->add(std::move(given));
      tell_searching();
    }
  }

  // The page's state is kept here, by the window, not by the bridge.
  void receive(const std::string& json) {
    const auto answer = answer_call(
        [this](const std::string& method, const Json& args) {
          return PageState::is_state_method(method) ? page_state.answer(method, args)
                                                    : bridge(method, args);
        },
        json);
    if (view) {
      view->post_json(answer);
    }
  }

  // The page's process ended: the page is loaded again and restores what it
  // showed from the state kept here; when that keeps happening, the window
  // says so instead of looping. Files handed over meanwhile wait for it.
  void page_ended() {
    std::cerr << "Sayfa işlemi sonlandı.\n";
    page_loaded = false;
    told_searching = 0;
    if (!view) {
      return;
    }
    if (recovery.ended(PageRecovery::Clock::now()) == PageRecovery::Verdict::Reload) {
      view->reload();
      return;
    }
    std::cerr << "Sayfa yeniden yüklenmiyor: kısa sürede ikinci kez kapandı.\n";
    show_page_lost();
  }

  void show_page_lost() {
    if (lost_text == nullptr) {
      make_page_lost();
    }
    view->show(false);
    place_page_lost();
    ::ShowWindow(lost_text, SW_SHOW);
    ::ShowWindow(reload_button, SW_SHOW);
    ::SetFocus(reload_button);
  }

  void reload_page() {
    if (!view) {
      return;
    }
    ::ShowWindow(lost_text, SW_HIDE);
    ::ShowWindow(reload_button, SW_HIDE);
    recovery.retried();
    view->show(true);
    view->reload();
    view->focus();
  }

  void make_page_lost() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const std::wstring text = wide(std::string(PAGE_LOST_TITLE) + "\n\n" + PAGE_LOST_TEXT);
    lost_text = ::CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | SS_CENTER, 0, 0, 0, 0,
                                  window, nullptr, instance, nullptr);
    reload_button = ::CreateWindowExW(
        0, L"BUTTON", wide(std::string("&") + PAGE_RELOAD_LABEL).c_str(),
        WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(RELOAD_BUTTON_ID)), instance, nullptr);
    take_lost_font(window_dpi(window));
  }

  // The system's message font, at the window's DPI.
  void take_lost_font(unsigned dpi) {
    if (lost_text == nullptr) {
      return;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      return;
    }
    // The metrics are at the system's DPI.
    metrics.lfMessageFont.lfHeight = ::MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
                                              static_cast<int>(system_dpi()));
    const HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont);
    if (font == nullptr) {
      return;
    }
    for (const HWND child : {lost_text, reload_button}) {
      ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (lost_font != nullptr) {
      ::DeleteObject(lost_font);
    }
    lost_font = font;
  }

  // The message and its button in the middle of the window.
  void place_page_lost() {
    if (lost_text == nullptr) {
      return;
    }
    RECT client;
    ::GetClientRect(window, &client);
    const unsigned dpi = window_dpi(window);
    const int width = std::min<int>(at_dpi(520, dpi), client.right - client.left);
    const int text_height = at_dpi(110, dpi);
    const int button_width = at_dpi(160, dpi);
    const int button_height = at_dpi(32, dpi);
    const int gap = at_dpi(16, dpi);
    const int top = std::max<int>(0, (client.bottom - text_height - gap - button_height) / 2);
    const int left = (client.right - width) / 2;
    ::MoveWindow(lost_text, left, top, width, text_height, TRUE);
    ::MoveWindow(reload_button, (client.right - button_width) / 2, top + text_height + gap,
                 button_width, button_height, TRUE);
  }

  bool allow_navigation(const std::string& uri) {
    switch (judge_navigation(PAGE_URI, uri)) {
    case NavigationVerdict::Allow:
      return true;
    case NavigationVerdict::OpenExternally:
      try {
        bridge("open_url", Json::array({uri}));
      } catch (const std::exception& e) {
        std::cerr << "Bağlantı açılamadı: " << e.what() << '\n';
      }
      return false;
    case NavigationVerdict::Refuse:
      return false;
    }
    return false;
  }

  void loaded() {
    if (page_loaded) {
      return;
    }
    page_loaded = true;
    const Dropped waiting = std::exchange(pending, {});
    if (!waiting.empty()) {
      deliver(waiting);
    }
    tell_searching();
  }

  void hand_over_searched() {
    if (!drops) {
      return;
    }
    for (const auto& dropped : drops->take_finished()) {
      hand_over(dropped);
    }
    tell_searching();
  }

  // While dropped folders are searched the page says so, for a home folder
  // can take seconds before anything else shows.
  void tell_searching() {
    const int searching = drops ? drops->folder_searches() : 0;
    if (!page_loaded || !view || searching == told_searching) {
      return;
    }
    told_searching = searching;
    view->run_script(drops_searching_script(searching));
  }

  void hand_over(const Dropped& dropped) {
    if (!page_loaded) {
      append_dropped(pending, dropped);
      return;
    }
    deliver(dropped);
  }

  void deliver(const Dropped& dropped) {
    for (const auto& path : dropped.fonts) {
      guard.allow(path);
    }
    if (view) {
      view->run_script(files_dropped_script(dropped));
    }
  }

  LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETMINMAXINFO: {
      SIZE least = outer_size(settings.min_width, settings.min_height, window_dpi(hwnd));
      // A small screen at a large scale (1366 x 768 at 150 %) is smaller
      // than the least size: the screen's work area bounds it.
      MONITORINFO screen{};
      screen.cbSize = sizeof screen;
      if (::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &screen)) {
        least.cx = std::min(least.cx, screen.rcWork.right - screen.rcWork.left);
        least.cy = std::min(least.cy, screen.rcWork.bottom - screen.rcWork.top);
      }
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {least.cx, least.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      // Moved to a screen of another scale: the system's suggestion keeps
      // the window's place and its size in 96-DPI units.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      take_icons(hwnd, LOWORD(wparam));
      take_lost_font(LOWORD(wparam));
      if (view) {
        view->moved();
      }
      return 0;
    }
    case WM_SIZE:
      if (view) {
        view->fit(LOWORD(lparam), HIWORD(lparam));
      }
      place_page_lost();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == RELOAD_BUTTON_ID && HIWORD(wparam) == BN_CLICKED) {
        reload_page();
        return 0;
      }
      return ::DefWindowProcW(hwnd, message, wparam, lparam);
    case WM_CTLCOLORSTATIC:
      // The message on the window's own background.
      ::SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(background);
    case WM_SETFOCUS:
      if (reload_button != nullptr && ::IsWindowVisible(reload_button)) {
        ::SetFocus(reload_button);
      } else if (view) {
        view->focus();
      }
      return 0;
    case WM_MOVE:
      if (view) {
        view->moved();
      }
      return 0;
    case VIEW_FAILED:
      ::MessageBoxW(hwnd, wide(view_failure).c_str(), L"Ketrilo", MB_OK | MB_ICONERROR);
      ::DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(hwnd, &client);
      ::FillRect(reinterpret_cast<HDC>(wparam), &client, background);
      return 1;
    }
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wparam);
      auto paths = dropped_names(drop);
      ::DragFinish(drop);
      if (drops) {
        drops->add(std::move(paths));
        tell_searching();
      }
      return 0;
    }
    case DROPS_SEARCHED:
      try {
        hand_over_searched();
      } catch (const std::exception& e) {
        std::cerr << "Bırakılan dosyalar alınamadı: " << e.what() << '\n';
      }
      return 0;
    case WM_CLOSE:
      close();
      return 0;
    case WM_TIMER:
      if (wparam == PAGE_SILENCE_TIMER) {
        page_silent();
        return 0;
      }
      return ::DefWindowProcW(hwnd, message, wparam, lparam);
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (data == nullptr || data->dwData != FILES_MESSAGE) {
        return FALSE;
      }
      receive_files(*data);
      return TRUE;
    }
    case WM_DESTROY:
      drops.reset(); // a search under way hands nothing to the window now
      view.reset();
      window = nullptr;
      if (running) {
        ::PostQuitMessage(view_failure.empty() ? 0 : 1);
      }
      return 0;
    default:
      return ::DefWindowProcW(hwnd, message, wparam, lparam);
    }
  }

  // No exception may cross into the system's window procedure.
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (state == nullptr) {
      return ::DefWindowProcW(hwnd, message, wparam, lparam);
    }
    try {
      return state->handle(hwnd, message, wparam, lparam);
    } catch (const std::exception& e) {
      std::cerr << "ketrilo: " << e.what() << '\n';
      return 0;
    }
  }
};

Win32WindowHost::Win32WindowHost(WebViewFactory make_view, std::function<bool()> confirm_close,
                                 DropQueue::Walk walk)
    : m_state(std::make_unique<State>()) {
  m_state->make_view = std::move(make_view);
  m_state->confirm_close = std::move(confirm_close);
  m_state->walk = std::move(walk);
  m_state->com = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

Win32WindowHost::~Win32WindowHost() {
  if (m_state->window != nullptr) {
    ::DestroyWindow(m_state->window);
  }
  if (m_state->background != nullptr) {
    ::DeleteObject(m_state->background);
  }
  if (m_state->lost_font != nullptr) {
    ::DeleteObject(m_state->lost_font);
  }
  for (const HICON icon : m_state->icons) {
    if (icon != nullptr) {
      ::DestroyIcon(icon);
    }
  }
  if (m_state->com) {
    ::CoUninitialize();
  }
}

DialogHost& Win32WindowHost::dialogs() {
  return m_state->dialogs;
}

HWND Win32WindowHost::window() const {
  return m_state->window;
}

void Win32WindowHost::open_window(const WindowSettings& settings, BridgeCall bridge) {
  State& state = *m_state;
  state.settings = settings;
  state.bridge = [&state, call = std::move(bridge)](const std::string& method, const Json& args) {
    state.guard.check(method, args);
    Json result = call(method, args);
    state.guard.note(method, result);
    return result;
  };
  std::error_code error;
  if (!fs::is_regular_file(sfnt::path_from_utf8(settings.page), error)) {
    throw std::runtime_error("Arayüz dosyası bulunamadı: " + settings.page);
  }
  std::string scripts;
  if (!settings.bridge_shim.empty()) {
    scripts = read_text_file(settings.bridge_shim) + "\n";
  }
  scripts += read_text_file(settings.bridge_script);

  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = State::procedure;
  type.hInstance = instance;
  type.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
  // The program's icon: title bar, taskbar and Alt+Tab.
  type.hIcon = program_icon(instance, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                            LR_SHARED);
  type.hIconSm = program_icon(instance, ::GetSystemMetrics(SM_CXSMICON),
                              ::GetSystemMetrics(SM_CYSMICON), LR_SHARED);
  type.lpszClassName = WINDOW_CLASS;
  if (::RegisterClassExW(&type) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error("Pencere açılamadı.");
  }
  state.background = ::CreateSolidBrush(colour_of(settings.background));
  const SIZE size = outer_size(settings.width, settings.height, 96);
  state.window =
      ::CreateWindowExW(0, WINDOW_CLASS, wide(settings.title).c_str(), WINDOW_STYLE, CW_USEDEFAULT,
                        CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr, instance, &state);
  if (state.window == nullptr) {
    throw std::runtime_error("Pencere açılamadı.");
  }
  // Its screen is known once it exists: the size at that screen's DPI, kept
  // on that screen (at 150 % on a 1920 x 1080 screen the start size would
  // be taller than the screen).
  {
    const unsigned dpi = window_dpi(state.window);
    state.take_icons(state.window, dpi);
    const SIZE scaled = outer_size(settings.width, settings.height, dpi);
    RECT placed;
    ::GetWindowRect(state.window, &placed);
    placed.right = placed.left + scaled.cx;
    placed.bottom = placed.top + scaled.cy;
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    if (::GetMonitorInfoW(::MonitorFromWindow(state.window, MONITOR_DEFAULTTONEAREST), &screen)) {
      placed = fit_into(placed, screen.rcWork);
    }
    ::SetWindowPos(state.window, nullptr, placed.left, placed.top, placed.right - placed.left,
                   placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  state.dialogs.set_parent(state.window);
  // Searched drops are told by a message without data: one posted to a
  // window destroyed meanwhile is discarded and leaves nothing behind.
  state.drops = std::make_unique<DropQueue>(
      [window = state.window] { ::PostMessageW(window, DROPS_SEARCHED, 0, 0); },
      std::move(state.walk));
  ::DragAcceptFiles(state.window, TRUE);

  WebViewEvents events;
  events.message = [&state](const std::string& json) { state.receive(json); };
  events.navigation = [&state](const std::string& uri) { return state.allow_navigation(uri); };
  events.loaded = [&state] { state.loaded(); };
  events.page_ended = [&state] { state.page_ended(); };
  events.dropped = [&state](const std::vector<std::string>& paths) {
    if (state.drops) {
      state.drops->add(paths);
      state.tell_searching();
    }
  };
  // Told from the message loop, not inside the view's own callback.
  events.failed = [&state](const std::string& message) {
    if (state.view_failure.empty()) {
      state.view_failure = message;
      ::PostMessageW(state.window, VIEW_FAILED, 0, 0);
    }
  };
  state.view = state.make_view(state.window, events);
  if (!state.view) {
    throw std::runtime_error("Pencerenin web görünümü oluşturulamadı.");
  }
  state.view->add_start_script(scripts);
  state.view->map_folder(PAGE_HOST,
                         sfnt::utf8_of(sfnt::path_from_utf8(settings.page).parent_path()));
  RECT client;
  ::GetClientRect(state.window, &client);
  state.view->fit(client.right - client.left, client.bottom - client.top);
  state.view->navigate(PAGE_URI);
}

int at_dpi(int size, unsigned dpi) {
  return ::MulDiv(size, static_cast<int>(dpi), 96);
}

unsigned window_dpi(HWND window) {
  if (dpi_calls().dpi_for_window != nullptr) {
    if (const UINT dpi = dpi_calls().dpi_for_window(window); dpi != 0) {
      return dpi;
    }
  }
  return system_dpi();
}

unsigned system_dpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) {
    ::ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

RECT fit_into(RECT wanted, RECT work) {
  const LONG width = std::min(wanted.right - wanted.left, work.right - work.left);
  const LONG height = std::min(wanted.bottom - wanted.top, work.bottom - work.top);
  const LONG left = std::clamp(wanted.left, work.left, work.right - width);
  const LONG top = std::clamp(wanted.top, work.top, work.bottom - height);
  return {left, top, left + width, top + height};
}

bool hand_to_running_window(HWND self, const std::vector<std::string>& paths) {
  HWND other = nullptr;
  while ((other = ::FindWindowExW(nullptr, other, WINDOW_CLASS, nullptr)) != nullptr) {
    if (other == self) {
      continue;
    }
    const std::string text = Json(paths).dump();
    COPYDATASTRUCT data{FILES_MESSAGE, static_cast<DWORD>(text.size()),
                        const_cast<char*>(text.data())};
    DWORD_PTR answer = 0;
    if (::SendMessageTimeoutW(other, WM_COPYDATA, reinterpret_cast<WPARAM>(self),
                              reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000,
                              &answer) != 0 &&
        answer == TRUE) {
      return true;
    }
  }
  return false;
}

int Win32WindowHost::run(int argc, char** argv) {
  State& state = *m_state;
  if (state.window == nullptr) {
    return 1;
  }
  std::vector<std::string> given;
  for (const auto& arg : platform::command_line(argc, argv)) {
    std::error_code error;
    const fs::path absolute = fs::absolute(sfnt::path_from_utf8(arg), error);
    given.push_back(error ? arg : sfnt::utf8_of(absolute));
  }
  // One window per user session. A start that finds the name taken hands
  // its files to the window that holds it, which may still be starting.
  HANDLE session = ::CreateMutexW(nullptr, FALSE, L"Local\\KetriloPencere");
  if (session != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (hand_to_running_window(state.window, given)) {
        ::CloseHandle(session);
        return 0;
      }
      ::Sleep(100);
    }
  }
  if (!given.empty()) {
    state.drops->add(std::move(given));
  }
  state.running = true;
  ::ShowWindow(state.window, SW_SHOWDEFAULT);
  ::UpdateWindow(state.window);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  state.running = false;
  if (session != nullptr) {
    ::CloseHandle(session);
  }
  return static_cast<int>(message.wParam);
}

} // namespace app::desktop
