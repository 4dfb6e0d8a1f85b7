// The Win32 window host under Wine, with a recording web view in place of
// WebView2: the window, the numbered calls, navigation, files dropped
// through a real WM_DROPFILES, the dialogs' filters and the system's text
// services.

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_message.h"
#include "page_keeper.h"
#include "sfnt/path_text.h"
#include "uri_text.h"
#include "walk_gate.h"
#include "webview2_runtime.h"
#include "win32_dialog_host.h"
#include "win32_test_support.h"
#include "win32_window_host.h"

namespace app::desktop {
namespace {

namespace fs = std::filesystem;

struct Recorded {
  WebViewEvents events;
  std::vector<std::string> start_scripts;
  std::vector<std::pair<std::string, std::string>> folders;
  std::vector<std::string> navigated;
  std::vector<std::string> posted;
  std::vector<std::string> scripts; // the hand-overs of dropped files
  // What the page was told of searches under way, each with how many
  // hand-overs came before it.
  std::vector<std::pair<std::string, std::size_t>> searching;
  std::pair<int, int> size{0, 0};
  std::vector<std::pair<std::string, std::function<void(const std::string&)>>> evaluations;
  int reloads = 0;
  bool shown = true;
};

class RecordingView : public WebView {
public:
  explicit RecordingView(Recorded& record) : m_record(record) {}
  void add_start_script(const std::string& source) override {
    m_record.start_scripts.push_back(source);
  }
  void map_folder(const std::string& host, const std::string& folder) override {
    m_record.folders.emplace_back(host, folder);
  }
  void navigate(const std::string& uri) override { m_record.navigated.push_back(uri); }
  void reload() override { ++m_record.reloads; }
  void show(bool shown) override { m_record.shown = shown; }
  void post_json(const std::string& json) override { m_record.posted.push_back(json); }
  void run_script(const std::string& script) override {
    if (script.starts_with("window.ketriloShell?.dropsSearching(")) {
      m_record.searching.emplace_back(script, m_record.scripts.size());
    } else {
      m_record.scripts.push_back(script);
    }
  }
  void fit(int width, int height) override { m_record.size = {width, height}; }
  void evaluate(const std::string& script, std::function<void(const std::string&)> done) override {
    m_record.evaluations.emplace_back(script, std::move(done));
  }

private:
  Recorded& m_record;
};

using test_support::Folder;

// A host showing a page of `folder`, whose bridge records the calls and
// answers `result`; dropped folders are searched by `walk` if given.
struct Window {
  explicit Window(const Folder& folder, Json result = {{"success", true}},
                  DropQueue::Walk walk = {})
      : host(
            [this](HWND, const WebViewEvents& events) {
              record.events = events;
              return std::make_unique<RecordingView>(record);
            },
            [this] {
              ++questions;
              return close_answer;
            },
            std::move(walk)) {
    // The program's own window, showing the test's page.
    settings = main_window_settings();
    settings.page = sfnt::utf8_of(folder.file("sayfa/index.html", "<p>"));
    settings.bridge_shim = sfnt::utf8_of(folder.file("sayfa/webview2_shim.js", "// ara katman"));
    settings.bridge_script = sfnt::utf8_of(folder.file("sayfa/bridge.js", "// köprü"));
    host.open_window(settings, [this, result](const std::string& method, const Json& args) {
      calls.emplace_back(method, args);
      return result;
    });
  }

  // Runs the window's messages until `done` holds or `most` has passed.
  template <class Done>
  bool pump_until(const Done& done, std::chrono::milliseconds most = std::chrono::seconds(5)) {
    return test_support::pump_until(done, most);
  }

  Recorded record;
  WindowSettings settings;
  std::vector<std::pair<std::string, Json>> calls;
  int questions = 0;         // how often closing was asked about
  bool close_answer = false; // the user's answer
  Win32WindowHost host;
};

// The HDROP a file manager hands over: DROPFILES and the wide names, each
// ended by a zero, the list by another.
HDROP make_drop(const std::vector<fs::path>& paths) {
  std::wstring names;
  for (const auto& path : paths) {
    names += path.wstring();
    names += L'\0';
  }
  names += L'\0';
  const SIZE_T size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GHND, size);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
              names.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

std::string utf8(const fs::path& path) {
  return sfnt::utf8_of(path);
}

// The DPI the screen is set to: 96 unless the run says otherwise (the
// suite runs once more in a prefix set to 144).
unsigned screen_dpi() {
  const wchar_t* given = _wgetenv(L"KETRILO_TEST_DPI");
  return given != nullptr ? static_cast<unsigned>(std::wcstoul(given, nullptr, 10)) : 96;
}

TEST(Win32Window, OpensAtItsSizesWithItsTitleAndShowsThePageFromItsFolder) {
  Folder folder;
  Window window(folder);
  const HWND hwnd = window.host.window();
  ASSERT_NE(hwnd, nullptr);
  wchar_t title[64] = {};
  ::GetWindowTextW(hwnd, title, 64);
  EXPECT_EQ(std::wstring(title), L"Ketrilo — Türkçe Font");
  // 1080 x 720 and at least 880 x 580 at 96 DPI, in proportion above it.
  const unsigned dpi = screen_dpi();
  ASSERT_EQ(::GetDpiForWindow(hwnd), dpi);
  const auto scaled = [dpi](int size) { return size * static_cast<int>(dpi) / 96; };
  RECT full{0, 0, scaled(1080), scaled(720)};
  ::AdjustWindowRectExForDpi(&full, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  // On its screen, made shorter where the screen is not tall enough.
  MONITORINFO screen{};
  screen.cbSize = sizeof screen;
  ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &screen));
  const RECT& work = screen.rcWork;
  RECT outer;
  ::GetWindowRect(hwnd, &outer);
  EXPECT_TRUE(outer.left >= work.left && outer.top >= work.top && outer.right <= work.right &&
              outer.bottom <= work.bottom)
      << outer.left << "," << outer.top << " " << outer.right << "," << outer.bottom;
  const LONG work_width = work.right - work.left;
  const LONG work_height = work.bottom - work.top;
  const int narrower = std::max(0L, (full.right - full.left) - work_width);
  const int shorter = std::max(0L, (full.bottom - full.top) - work_height);
  RECT client;
  ::GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right - client.left, scaled(1080) - narrower);
  EXPECT_EQ(client.bottom - client.top, scaled(720) - shorter);
  EXPECT_EQ(window.record.size,
            (std::pair<int, int>{scaled(1080) - narrower, scaled(720) - shorter}));

  // The least size is that client area with the window's frame at its DPI,
  // no larger than the screen's work area.
  MINMAXINFO limits{};
  ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT least{0, 0, scaled(880), scaled(580)};
  ::AdjustWindowRectExForDpi(&least, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  EXPECT_EQ(limits.ptMinTrackSize.x, std::min(least.right - least.left, work_width));
  EXPECT_EQ(limits.ptMinTrackSize.y, std::min(least.bottom - least.top, work_height));

  // The shim before bridge.js, once, and the page served from its folder.
  ASSERT_EQ(window.record.start_scripts.size(), 1u);
  EXPECT_EQ(window.record.start_scripts[0], "// ara katman\n// köprü");
  ASSERT_EQ(window.record.folders.size(), 1u);
  EXPECT_EQ(window.record.folders[0].first, "ketrilo.invalid");
  EXPECT_TRUE(
      fs::equivalent(sfnt::path_from_utf8(window.record.folders[0].second), folder.sub("sayfa")));
  EXPECT_EQ(window.record.navigated, (std::vector<std::string>{PAGE_URI}));

  // The background is the page's own colour.
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateCompatibleBitmap(::GetDC(hwnd), 4, 4);
  ::SelectObject(dc, bitmap);
  ::SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(::GetPixel(dc, 1, 1), RGB(0xf8, 0xfa, 0xfc));
  ::DeleteDC(dc);
  ::DeleteObject(bitmap);
}

// The width and height of `icon`.
std::pair<LONG, LONG> icon_size(HICON icon) {
  ICONINFO info{};
  if (icon == nullptr || !::GetIconInfo(icon, &info)) {
    return {0, 0};
  }
  BITMAP colour{};
  ::GetObjectW(info.hbmColor, sizeof colour, &colour);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return {colour.bmWidth, colour.bmHeight};
}

// The colour of `icon`'s pixel x, y, drawn on white.
COLORREF icon_pixel(HICON icon, int x, int y) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateBitmap(256, 256, 1, 32, nullptr);
  const HGDIOBJ before = ::SelectObject(dc, bitmap);
  RECT all{0, 0, 256, 256};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  const COLORREF colour = ::GetPixel(dc, x, y);
  ::SelectObject(dc, before);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return colour;
}

TEST(Win32Window, CarriesTheProgramsIconAndIsDrawnAtEachScreensOwnScale) {
  Folder folder;
  Window window(folder);
  const HWND hwnd = window.host.window();
  // The class icons, large and small, at the sizes the system asks for.
  const std::vector<std::tuple<int, int, int>> icons = {{GCLP_HICON, SM_CXICON, SM_CYICON},
                                                        {GCLP_HICONSM, SM_CXSMICON, SM_CYSMICON}};
  for (const auto& [which, width, height] : icons) {
    const auto icon = reinterpret_cast<HICON>(::GetClassLongPtrW(hwnd, which));
    ASSERT_NE(icon, nullptr) << which;
    const auto [icon_width, icon_height] = icon_size(icon);
    EXPECT_EQ(icon_width, ::GetSystemMetrics(width)) << which;
    EXPECT_EQ(icon_height, ::GetSystemMetrics(height)) << which;
    // Ketrilo's drawing, not the system's blank one: blue below the G's left.
    const COLORREF below_left = icon_pixel(icon, icon_width / 5, icon_height * 4 / 5);
    EXPECT_GT(GetBValue(below_left), GetRValue(below_left) + 60) << std::hex << below_left;
    EXPECT_GT(GetGValue(below_left), GetRValue(below_left)) << std::hex << below_left;
  }
  // Wine makes every process per-monitor aware, with or without a manifest
  // (resources_check.py reads the programs' own); the window is drawn at
  // its screen's DPI, its own icons too.
  EXPECT_EQ(window_dpi(hwnd), screen_dpi());
  const auto window_icons_at = [hwnd](unsigned dpi) {
    for (const auto& [which, width, height] : std::vector<std::tuple<WPARAM, int, int>>{
             {ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
      const auto icon = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, which, 0));
      EXPECT_EQ(icon_size(icon), (std::pair<LONG, LONG>{::GetSystemMetricsForDpi(width, dpi),
                                                        ::GetSystemMetricsForDpi(height, dpi)}))
          << which << " at " << dpi;
    }
  };
  window_icons_at(screen_dpi());

  // Moved to a screen of another scale, it takes the place and size the
  // system suggests (within the screen, as the system keeps it).
  RECT suggested;
  ::GetWindowRect(hwnd, &suggested);
  ::OffsetRect(&suggested, 40, 30);
  suggested.right += 20;
  suggested.bottom += 10;
  ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  RECT now;
  ::GetWindowRect(hwnd, &now);
  EXPECT_TRUE(::EqualRect(&now, &suggested))
      << now.left << "," << now.top << " " << now.right << "," << now.bottom;
  window_icons_at(192);
}

TEST(Win32Window, SizesScaleWithTheDpiAndAFirstPlaceStaysOnItsScreen) {
  struct Scaled {
    int size;
    unsigned dpi;
    int pixels;
  };
  for (const auto& c : std::vector<Scaled>{{1080, 96, 1080},
                                           {720, 96, 720},
                                           {1080, 120, 1350},
                                           {580, 120, 725},
                                           {1080, 144, 1620},
                                           {880, 144, 1320},
                                           {580, 168, 1015},
                                           {881, 144, 1322}, // 1321.5, rounded
                                           {720, 192, 1440},
                                           {880, 288, 2640}}) {
    EXPECT_EQ(at_dpi(c.size, c.dpi), c.pixels) << c.size << " at " << c.dpi;
  }

  const RECT work{0, 0, 1920, 1032}; // 1920 x 1080 less a taskbar
  struct Placed {
    RECT wanted;
    RECT placed;
  };
  for (const auto& c : std::vector<Placed>{
           {{100, 80, 1200, 900}, {100, 80, 1200, 900}},     // fits: left as it is
           {{900, 400, 2000, 1200}, {820, 232, 1920, 1032}}, // stands out: moved in
           {{26, 26, 1670, 1195}, {26, 0, 1670, 1032}},      // too tall: made shorter
           {{-50, -20, 3000, 2000}, {0, 0, 1920, 1032}},     // larger than the screen
       }) {
    const RECT placed = fit_into(c.wanted, work);
    EXPECT_TRUE(::EqualRect(&placed, &c.placed))
        << placed.left << "," << placed.top << " " << placed.right << "," << placed.bottom;
  }
  // On a second screen left of the first.
  const RECT left{-1280, 0, 0, 760};
  const RECT placed = fit_into({-1200, 100, 300, 900}, left);
  const RECT expected{-1280, 0, 0, 760};
  EXPECT_TRUE(::EqualRect(&placed, &expected));
}

TEST(Win32Window, AMissingPageOrWebViewIsATurkishError) {
  Folder folder;
  Win32WindowHost host([](HWND, const WebViewEvents&) { return std::unique_ptr<WebView>(); });
  WindowSettings settings;
  settings.page = utf8(folder.sub("yok.html"));
  try {
    host.open_window(settings, {});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Arayüz dosyası bulunamadı: " + settings.page);
  }
  settings.page = utf8(folder.file("index.html"));
  settings.bridge_script = utf8(folder.file("bridge.js"));
  try {
    host.open_window(settings, {});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Pencerenin web görünümü oluşturulamadı.");
  }
}

TEST(Win32Window, ThePagesNumberedCallsAreAnsweredByNumberThroughTheGuard) {
  Folder folder;
  const std::string font = utf8(folder.file("Şirket ığ.ttf"));
  Window window(folder, {{"success", true}, {"ad", "Çıktı"}});
  auto& events = window.record.events;
  events.message(R"({"id":1,"method":"select_output_folder","args":[]})");
  events.message(R"({"id":2,"method":"analyze_font","args":[)" + Json(font).dump() + "]}");
  events.message("bozuk");
  ASSERT_EQ(window.record.posted.size(), 3u);
  EXPECT_EQ(window.record.posted[0],
            R"({"id":1,"ok":true,"result":{"success":true,"ad":"Çıktı"}})");
  // A font the user never picked or dropped does not reach the bridge.
  const auto refused = Json::parse(window.record.posted[1]);
  EXPECT_EQ(refused["id"], 2);
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"],
            "Bu dosya ya da klasör bu oturumda seçilmedi ya da bırakılmadı: " + font);
  EXPECT_EQ(
      Json::parse(window.record.posted[2]),
      Json::parse(R"({"id":null,"ok":false,"error":"Geçersiz köprü çağrısı: ileti JSON değil."})"));
  ASSERT_EQ(window.calls.size(), 1u);
  EXPECT_EQ(window.calls[0].first, "select_output_folder");
}

// The message shown in place of the page, and its button, when visible.
std::pair<HWND, HWND> page_lost_shown(HWND window) {
  const HWND text = ::FindWindowExW(window, nullptr, L"STATIC", nullptr);
  const HWND button = ::FindWindowExW(window, nullptr, L"BUTTON", nullptr);
  const bool shown =
      text != nullptr && button != nullptr && ::IsWindowVisible(text) && ::IsWindowVisible(button);
  return shown ? std::pair{text, button} : std::pair<HWND, HWND>{};
}

std::wstring text_of(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return text;
}

TEST(Win32Window, KeepsThePagesStateAndLoadsAnEndedPageOnceThenOffersToLoadIt) {
  Folder folder;
  Window window(folder);
  auto& record = window.record;
  const HWND hwnd = window.host.window();
  ::ShowWindow(hwnd, SW_SHOW);
  record.events.loaded();
  const auto answer = [&](const std::string& call) {
    record.events.message(call);
    return Json::parse(record.posted.back());
  };
  // The state is the window's: kept and given back without the bridge.
  EXPECT_EQ(answer(R"({"id":1,"method":"page_state","args":[]})"),
            Json::parse(R"({"id":1,"ok":true,"result":null})"));
  const Json kept = {{"fonts", Json::array({"C:\\Fontlar\\Ağır.ttf"})}, {"rename", false}};
  EXPECT_EQ(answer(R"({"id":2,"method":"keep_page_state","args":[)" + kept.dump() + "]}")["ok"],
            true);
  const Json refused = answer(R"({"id":3,"method":"keep_page_state","args":[5]})");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "Sayfanın durumu saklanamadı: beklenen bir nesne.");
  EXPECT_TRUE(window.calls.empty());

  // Ended once: loaded again, and the new page finds its state.
  record.events.page_ended();
  EXPECT_EQ(record.reloads, 1);
  EXPECT_TRUE(record.shown);
  EXPECT_EQ(page_lost_shown(hwnd).first, nullptr);
  record.events.loaded();
  EXPECT_EQ(answer(R"({"id":4,"method":"page_state","args":[]})")["result"], kept);

  // Ended again at once: not loaded again; the message and its button instead.
  record.events.page_ended();
  EXPECT_EQ(record.reloads, 1);
  EXPECT_FALSE(record.shown);
  const auto [text, button] = page_lost_shown(hwnd);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(text_of(button), L"&Yeniden yükle");
  EXPECT_NE(text_of(text).find(sfnt::path_from_utf8(PAGE_LOST_TITLE).wstring()),
            std::wstring::npos);
  EXPECT_EQ(::GetFocus(), button);

  // The button loads the page again; its next end counts as a first.
  ::SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_EQ(record.reloads, 2);
  EXPECT_TRUE(record.shown);
  EXPECT_EQ(page_lost_shown(hwnd).first, nullptr);
  record.events.page_ended();
  EXPECT_EQ(record.reloads, 3);
}

TEST(Win32Window, OnlyThePageStaysInTheWindowAndWebLinksGoToTheBrowser) {
  Folder folder;
  Window window(folder);
  struct Case {
    std::string target;
    bool allowed;
    bool opened;
  };
  const std::vector<Case> cases = {
      {PAGE_URI, true, false},
      {std::string(PAGE_URI) + "#fontlar", true, false},
      {"https://example.org/yardım", false, true},
      {"HTTP://EXAMPLE.ORG/", false, true},
      {"https://ketrilo.invalid/other.html", false, true},
      {"file:///C:/Fontlar/index.html", false, false},
      {"about:blank", false, false},
      {"javascript:alert(1)", false, false},
  };
  for (const auto& c : cases) {
    window.calls.clear();
    EXPECT_EQ(window.record.events.navigation(c.target), c.allowed) << c.target;
    if (c.opened) {
      ASSERT_EQ(window.calls.size(), 1u) << c.target;
      EXPECT_EQ(window.calls[0].first, "open_url");
      EXPECT_EQ(window.calls[0].second, Json::array({c.target}));
    } else {
      EXPECT_TRUE(window.calls.empty()) << c.target;
    }
  }
}

TEST(Win32Window, DroppedFilesReachThePageOnceItHasLoadedAndMayThenBeUsed) {
  Folder folder;
  const fs::path font = folder.file("Fontlar/Şirket ığ.ttf");
  const fs::path upper = folder.file("Fontlar/GÜZEL.OTF");
  const fs::path notes = folder.file("Fontlar/notlar.txt");
  const fs::path inner_b = folder.file("Klasör/b.otf");
  const fs::path inner_a = folder.file("Klasör/alt/a.ttf");
  folder.file("Klasör/oku.txt");
  Window window(folder);
  ASSERT_TRUE(
      ::PostMessageW(window.host.window(), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(make_drop(
                         {font, notes, folder.sub("Klasör"), upper, font, folder.sub("yok.ttf")})),
                     0));
  // The drop is taken; the page is not there yet.
  window.pump_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(window.record.scripts.empty());

  window.record.events.loaded();
  const std::vector<std::string> fonts = {utf8(font), utf8(inner_a), utf8(inner_b), utf8(upper)};
  Json report = {{"folders", Json::array({{{"path", utf8(folder.sub("Klasör"))}, {"fonts", 2}}})},
                 {"skipped", Json::array({utf8(notes)})}};
  // The folder is searched off the window's thread.
  window.pump_until([&] { return !window.record.scripts.empty(); });
  ASSERT_EQ(window.record.scripts.size(), 1u);
  EXPECT_EQ(window.record.scripts[0], files_dropped_script(fonts, report));
  // Whether or not the page saw the search, it is not left saying one is under way.
  EXPECT_TRUE(window.record.searching.empty() ||
              window.record.searching.back().first == drops_searching_script(0));

  // A dropped font may be analysed now; a later drop goes at once.
  window.record.events.message(R"({"id":9,"method":"analyze_font","args":[)" +
                               Json(utf8(font)).dump() + "]}");
  EXPECT_EQ(Json::parse(window.record.posted.back())["ok"], true);
  // Spelled another way, it is still the file that was dropped.
  window.record.events.message(
      R"({"id":10,"method":"analyze_font","args":[)" +
      Json(utf8(folder.sub("Fontlar\\..\\Fontlar\\Şirket ığ.ttf"))).dump() + "]}");
  EXPECT_EQ(Json::parse(window.record.posted.back())["ok"], true) << window.record.posted.back();
  ::PostMessageW(window.host.window(), WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({upper})),
                 0);
  ASSERT_TRUE(window.pump_until([&] { return window.record.scripts.size() == 2; }));
  EXPECT_EQ(window.record.scripts[1],
            files_dropped_script({utf8(upper)},
                                 {{"folders", Json::array()}, {"skipped", Json::array()}}));
}

TEST(Win32Window, DropsAreSearchedOffTheWindowsThreadAndReachThePageInTheOrderTheyCame) {
  Folder folder;
  const fs::path inner = folder.file("Klasör/alt/a.ttf");
  const fs::path font = folder.file("Şirket ığ.ttf");
  auto gate = std::make_shared<Gate>();
  gate->held = utf8(folder.sub("Klasör"));
  Window window(folder, {{"success", true}}, Gate::walk(gate));
  window.record.events.loaded();
  const HWND hwnd = window.host.window();
  ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({folder.sub("Klasör")})),
                 0);
  ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({font})), 0);
  // The window runs on while the folder is searched; the quick second drop
  // has every chance to overtake it.
  ASSERT_TRUE(window.pump_until([&] { return gate->count() >= 1; }));
  window.pump_until([&] { return gate->count() == 2; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(window.record.scripts.empty());
  // The page was told at the drop of the folder that a search is under way.
  using Told = std::vector<std::pair<std::string, std::size_t>>;
  EXPECT_EQ(window.record.searching, (Told{{drops_searching_script(1), 0}}));
  gate->release();
  ASSERT_TRUE(window.pump_until(
      [&] { return window.record.scripts.size() == 2 && window.record.searching.size() == 2; }));
  EXPECT_FALSE(gate->gave_up) << "searched on the window's thread";
  // Told that none is left, once the folder's fonts had been handed over.
  EXPECT_EQ(window.record.searching.back().first, drops_searching_script(0));
  EXPECT_GE(window.record.searching.back().second, 1u);
  EXPECT_NE(gate->threads[0], std::this_thread::get_id());
  EXPECT_EQ(window.record.scripts[0],
            files_dropped_script(
                {utf8(inner)},
                {{"folders", Json::array({{{"path", utf8(folder.sub("Klasör"))}, {"fonts", 1}}})},
                 {"skipped", Json::array()}}));
  EXPECT_EQ(
      window.record.scripts[1],
      files_dropped_script({utf8(font)}, {{"folders", Json::array()}, {"skipped", Json::array()}}));
}

TEST(Win32Window, AWindowDestroyedDuringASearchGetsNothingAndTheSearchLetsGo) {
  Folder folder;
  folder.file("Klasör/a.ttf");
  const fs::path font = folder.file("Şirket ığ.ttf");
  auto gate = std::make_shared<Gate>();
  gate->held = utf8(folder.sub("Klasör"));
  auto gone = gate->gone.get_future();
  const auto stopped = gate->stopped;
  Window window(folder, {{"success", true}}, Gate::walk(gate));
  window.record.events.loaded();
  const HWND hwnd = window.host.window();
  ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({folder.sub("Klasör")})),
                 0);
  ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({font})), 0);
  // Both drops taken (the pump empties the queue before it asks), the first held.
  ASSERT_TRUE(window.pump_until([&] { return gate->count() == 1; }));
  ASSERT_TRUE(::DestroyWindow(hwnd));
  gate->release();
  const std::weak_ptr<Gate> held = gate;
  gate.reset();
  // The searching thread has finished and let go of all it had.
  ASSERT_EQ(gone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(held.expired());
  EXPECT_TRUE(*stopped);
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::DispatchMessageW(&message);
  }
  EXPECT_TRUE(window.record.scripts.empty());
}

TEST(Win32Window, ClosingWhileThePageConvertsAsksFirst) {
  Folder folder;
  struct Case {
    std::string converting; // the page's answer
    bool answer;            // the user's, if asked
    int questions;
    bool closed;
  };
  for (const Case& c : std::vector<Case>{
           {"false", false, 0, true}, {"true", false, 1, false}, {"true", true, 1, true}}) {
    Window window(folder);
    window.close_answer = c.answer;
    const HWND hwnd = window.host.window();
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(hwnd)) << "closed before the page answered";
    ASSERT_EQ(window.record.evaluations.size(), 1u);
    EXPECT_EQ(window.record.evaluations[0].first, "document.body.dataset.converting === 'true'");
    window.record.evaluations[0].second(c.converting);
    EXPECT_EQ(window.questions, c.questions) << c.converting;
    const bool closed = window.pump_until([&] { return ::IsWindow(hwnd) == FALSE; },
                                          std::chrono::milliseconds(c.closed ? 5000 : 300));
    EXPECT_EQ(closed, c.closed) << c.converting << c.answer;
  }
}

TEST(Win32Window, APageThatDoesNotSayWhetherItConvertsDoesNotKeepTheWindowOpen) {
  Folder folder;
  Window window(folder);
  const HWND hwnd = window.host.window();
  ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
  ::SendMessageW(hwnd, WM_CLOSE, 0, 0); // asked again meanwhile: one question of the page
  ASSERT_EQ(window.record.evaluations.size(), 1u);
  EXPECT_FALSE(window.pump_until([&] { return ::IsWindow(hwnd) == FALSE; },
                                 std::chrono::milliseconds(PAGE_ANSWER_WAIT_MS / 2)))
      << "closed before the page had a while to answer";
  EXPECT_TRUE(window.pump_until([&] { return ::IsWindow(hwnd) == FALSE; },
                                std::chrono::milliseconds(PAGE_ANSWER_WAIT_MS * 2)));
  EXPECT_EQ(window.questions, 0);
  window.record.evaluations[0].second("true"); // too late: nothing is asked
  EXPECT_EQ(window.questions, 0);
}

TEST(Win32Window, ASecondStartHandsItsFilesToTheRunningWindow) {
  Folder folder;
  const fs::path font = folder.file("Şirket ığ.ttf");
  Window running(folder);
  running.record.events.loaded();
  EXPECT_FALSE(hand_to_running_window(running.host.window(), {utf8(font)}));

  Window second(folder);
  ASSERT_TRUE(hand_to_running_window(second.host.window(), {utf8(font)}));
  running.pump_until([&] { return !running.record.scripts.empty(); });
  ASSERT_EQ(running.record.scripts.size(), 1u);
  EXPECT_EQ(
      running.record.scripts[0],
      files_dropped_script({utf8(font)}, {{"folders", Json::array()}, {"skipped", Json::array()}}));
  EXPECT_TRUE(second.record.scripts.empty());
  // Another program's WM_COPYDATA is not taken for files.
  COPYDATASTRUCT other{7, 2, const_cast<char*>("[]")};
  EXPECT_EQ(::SendMessageW(running.host.window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)),
            FALSE);
}

TEST(Win32Dialogs, TheFontFiltersKeepTheirLabelsAndOrderWithTheSystemsPatterns) {
  std::vector<std::pair<std::wstring, std::wstring>> types;
  for (const auto& filter : FONT_TYPES) {
    const auto type = win32_file_type(filter);
    types.emplace_back(type.label, type.patterns);
  }
  EXPECT_EQ(types, (std::vector<std::pair<std::wstring, std::wstring>>{
                       {L"Font dosyaları (*.ttf;*.otf;*.ttc;*.otc;*.woff;*.woff2)",
                        L"*.ttf;*.otf;*.ttc;*.otc;*.woff;*.woff2"},
                       {L"TrueType (*.ttf)", L"*.ttf"},
                       {L"OpenType (*.otf)", L"*.otf"},
                       {L"Font koleksiyonları (*.ttc;*.otc)", L"*.ttc;*.otc"},
                       {L"Web fontları (*.woff;*.woff2)", L"*.woff;*.woff2"},
                       {L"Tüm Dosyalar (*.*)", L"*"},
                   }));
}

TEST(Win32Text, Utf8ChecksAndFileAddressesComeFromTheSystem) {
  EXPECT_TRUE(is_utf8(""));
  EXPECT_TRUE(is_utf8("Şirket ığ"));
  EXPECT_FALSE(is_utf8("\xC7"
                       "al\xFD"));
  EXPECT_EQ(valid_utf8("Şirket ığ"), "Şirket ığ");
  EXPECT_EQ(valid_utf8("a\xFD"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  const std::string path = "C:\\Fontlar\\Şirket ığ.ttf";
  const auto uri = file_uri_of(path);
  ASSERT_TRUE(uri);
  EXPECT_TRUE(uri->starts_with("file:///C:/Fontlar/")) << *uri;
  EXPECT_EQ(path_of_file_uri(*uri), path);
  EXPECT_EQ(path_of_file_uri("https://example.org/a.ttf"), std::nullopt);
}

// The runtime's installer records its version per user too; the test
// writes that record and takes it away.
TEST(WebView2Runtime, IsFoundWhereItsInstallerRecordsItsVersion) {
  if (webview2_runtime_version()) {
    GTEST_SKIP() << "a WebView2 runtime is installed for the machine here";
  }
  const wchar_t* key =
      L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
  const auto set_version = [&](const wchar_t* version) {
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"pv", REG_SZ, version,
                                static_cast<DWORD>((std::wcslen(version) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  };
  set_version(L"120.0.2210.91");
  EXPECT_EQ(webview2_runtime_version(), "120.0.2210.91");
  set_version(L"0.0.0.0"); // what an uninstall leaves
  EXPECT_EQ(webview2_runtime_version(), std::nullopt);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate");
  EXPECT_EQ(webview2_runtime_version(), std::nullopt);
  EXPECT_TRUE(std::string(WEBVIEW2_MISSING_MESSAGE).find("WebView2") != std::string::npos);
}

} // namespace
} // namespace app::desktop
