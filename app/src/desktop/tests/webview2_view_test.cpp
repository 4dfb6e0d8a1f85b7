// The WebView2 view under Wine, driven through the SDK's own interfaces by a
// stand-in environment, controller and web view (COM objects of the test's
// own, each answering what the view calls and recording it), given to the
// view where the loader's CreateCoreWebView2EnvironmentWithOptions goes.
// The stand-ins complete what the runtime would complete later only when
// the test says so, as the runtime does from the window's message loop.
// Every stand-in holds one reference of the test's own: each test ends with
// that one alone, and with every handler the view gave them freed.

#include <windows.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_message.h"
#include "program_web_view.h"
#include "sfnt/path_text.h"
#include "webview2_loader.h"
#include "webview2_runtime.h"
#include "webview2_unimplemented.h"
#include "webview2_view.h"
#include "win32_test_support.h"
#include "win32_window_host.h"

namespace app::desktop {
namespace {

namespace fs = std::filesystem;
using test_support::Folder;
using test_support::Unimplemented;

// Going through fs::path works for any text here, not just file names: on Windows a path stores
// wchar_t, so JSON, scripts and addresses pass through it as they are. The tests compare in UTF-8
// because their expected strings are narrow literals.
std::string utf8(const std::wstring& text) {
  return sfnt::utf8_of(fs::path(text));
}
std::wstring wide(const std::string& text) {
  return sfnt::path_from_utf8(text).wstring();
}

// Runs the thread's messages until none waits: what the view put off until
// the message loop.
void drain_messages() {
  // A null window takes messages for every window of this thread, including ones the view may have
  // made for itself. PeekMessageW returns at once when the queue is empty, where GetMessageW would
  // block the test. A message posted while another is dispatched is taken on the next turn, so
  // chains finish here too.
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// A text handed out as the SDK hands texts out: the receiver frees it.
LPWSTR handed_out(const std::wstring& text) {
  // The extra element is the closing zero, which the copy below includes: "ab" takes three
  // wchar_t, six bytes. The memory must come from CoTaskMemAlloc because the receiver frees it
  // with CoTaskMemFree; a pointer from new or from a std::wstring would corrupt the heap.
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
  return copy;
}

// Reference counting of a stand-in, which the test owns: it is never
// deleted through Release, so a count that goes wrong shows as a number.
template <class Interface> class StandIn : public Unimplemented<Interface> {
public:
  // `answers` lists every interface version the object admits to. A caller asking for a version
  // left out gets E_NOINTERFACE, as it would from an older runtime, so a view that needs a newer
  // interface needs its IID in the list.
  explicit StandIn(std::vector<IID> answers) : m_answers(std::move(answers)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // IUnknown is answered apart from the list, so subclasses name only their own interfaces.
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IUnknown*>(this);
    }
    for (const IID& answer : m_answers) {
      // One cast serves every listed IID because the SDK's numbered interfaces form a single
      // inheritance chain: a pointer to ICoreWebView2_11 is also a valid ICoreWebView2_2. An IID
      // from outside that chain must not be put in the list, since its caller would use the wrong
      // method table.
      if (IsEqualIID(iid, answer)) {
        *out = static_cast<Interface*>(this);
      }
    }
    if (*out == nullptr) {
      return E_NOINTERFACE;
    }
    // A successful query hands out a counted reference, which the caller must release. The failing
    // path above returns before this, so a refused query leaves the count alone.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
  ULONG references() const { return m_references; }

private:
  std::vector<IID> m_answers;
  // Starts at 1 for the test's own reference. Whatever the view adds must be given back, so a
  // finished test expects exactly 1 again: 2 means a leaked reference, 0 means one released twice.
  ULONG m_references = 1;
};

// The handlers the view hands a stand-in for later, freed once the test is done.
template <class Handler> class Held {
public:
  // Takes a reference, as the runtime does for a registered handler, so the view may drop its own
  // at once. The token is the handler's position counted from 1: the first handler added gets 1,
  // the second 2.
  void keep(Handler* handler, EventRegistrationToken* token = nullptr) {
    handler->AddRef();
    m_handlers.push_back(handler);
    if (token != nullptr) {
      token->value = static_cast<INT64>(m_handlers.size());
    }
  }
  // Removed by the token add_ gave.
  void remove(EventRegistrationToken token) {
    // Token 1 is index 0. A token of 0, which is what an unset token holds, wraps to the largest
    // size_t and fails the range check below, so removing something that was not added does
    // nothing.
    const auto index = static_cast<std::size_t>(token.value) - 1;
    if (index < m_handlers.size() && m_handlers[index] != nullptr) {
      m_left.push_back(m_handlers[index]->Release());
      // The slot is emptied rather than erased, because erasing would shift the later handlers and
      // make their tokens point at the wrong ones. It also makes a second removal with the same
      // token harmless.
      m_handlers[index] = nullptr;
    }
  }
  // Returns a copy of the list, so a loop that invokes these handlers stays valid even if one of
  // them removes itself or adds another meanwhile.
  std::vector<Handler*> live() const {
    std::vector<Handler*> handlers;
    for (Handler* handler : m_handlers) {
      if (handler != nullptr) {
        handlers.push_back(handler);
      }
    }
    return handlers;
  }
  bool empty() const { return live().empty(); }
  // What each removed handler's last Release returned: 0 when it was freed.
  const std::vector<ULONG>& left() const { return m_left; }

private:
  std::vector<Handler*> m_handlers;
  std::vector<ULONG> m_left;
};

struct Log {
  std::vector<std::string> calls;
  std::deque<std::function<void()>> later; // what the runtime would complete later
  // Runs what is due, and what that makes due, in order.
  void run_later() {
    while (!later.empty()) {
      // Taken out of the queue before it runs, since running it may push new completions: the
      // environment's completion makes the view ask for a controller, whose completion lands at
      // the back and is run by this same loop.
      auto next = std::move(later.front());
      later.pop_front();
      next();
    }
  }
};

// Keeps `handler` until `invoke` runs it later, then lets it go; what that
// Release returns lands in `left` (0: it was freed).
template <class Handler, class Invoke>
void complete_later(Log& log, Handler* handler, Invoke invoke, std::vector<ULONG>& left) {
  // The queued entry owns this reference and gives it back only when it runs. A completion left in
  // the queue therefore records nothing in `left`, so the queue must be run before the counts are
  // checked. `left` is captured by reference and has to outlive the entry.
  handler->AddRef();
  log.later.push_back([handler, invoke, &left] {
    invoke(handler);
    left.push_back(handler->Release());
  });
}

// Records each setting under its name. A test compares the whole map, so a setting the view forgot
// shows as a missing key and one it should not touch shows as an extra key.
class Settings : public StandIn<ICoreWebView2Settings6> {
public:
  explicit Settings(Log& log)
      : StandIn({IID_ICoreWebView2Settings, IID_ICoreWebView2Settings2, IID_ICoreWebView2Settings3,
                 IID_ICoreWebView2Settings4, IID_ICoreWebView2Settings5,
                 IID_ICoreWebView2Settings6}),
        m_log(log) {}
  std::map<std::string, BOOL> values;

// #name turns the setting's name into the map key, so put_IsZoomControlEnabled(FALSE) stores
// {"IsZoomControlEnabled", FALSE}. Putting the same setting twice keeps the last value.
#define KETRILO_SETTING(name)                                                                      \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {                                      \
    values[#name] = value;                                                                         \
    return S_OK;                                                                                   \
  }
  KETRILO_SETTING(AreDevToolsEnabled)
  KETRILO_SETTING(IsStatusBarEnabled)
  KETRILO_SETTING(IsZoomControlEnabled)
  KETRILO_SETTING(AreDefaultContextMenusEnabled)
  KETRILO_SETTING(AreHostObjectsAllowed)
  KETRILO_SETTING(IsWebMessageEnabled)
  KETRILO_SETTING(AreBrowserAcceleratorKeysEnabled)
  KETRILO_SETTING(IsPasswordAutosaveEnabled)
  KETRILO_SETTING(IsGeneralAutofillEnabled)
  KETRILO_SETTING(IsPinchZoomEnabled)
  KETRILO_SETTING(IsSwipeNavigationEnabled)
#undef KETRILO_SETTING

private:
  Log& m_log;
};

// Plays the web view. The steps of starting a page go into the shared log, where their order
// matters; posted JSON, run scripts and reloads are kept only in their own fields, so later
// traffic does not disturb the logged sequence.
class View : public StandIn<ICoreWebView2_11> {
public:
  View(Log& log, Settings& settings)
      : StandIn({IID_ICoreWebView2, IID_ICoreWebView2_2, IID_ICoreWebView2_3, IID_ICoreWebView2_4,
                 IID_ICoreWebView2_5, IID_ICoreWebView2_6, IID_ICoreWebView2_7, IID_ICoreWebView2_8,
                 IID_ICoreWebView2_9, IID_ICoreWebView2_10, IID_ICoreWebView2_11}),
        m_log(log), m_settings(settings) {}

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    m_log.calls.push_back("settings");
    // A COM getter hands out a counted reference. Without this the view's matching Release would
    // bring the count below the test's own 1.
    m_settings.AddRef();
    *settings = &m_settings;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    m_log.calls.push_back("script");
    scripts.push_back(utf8(script));
    // Only the completion is put off; the script itself is recorded at once. The id given to the
    // handler is an arbitrary one, with S_OK as the result.
    complete_later(
        m_log, done, [](auto* handler) { handler->Invoke(S_OK, L"betik-1"); }, left);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(
      LPCWSTR host, LPCWSTR folder, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND access) override {
    m_log.calls.push_back("mapping");
    mapped = {utf8(host), utf8(folder)};
    mapped_access = access;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    m_log.calls.push_back("navigate");
    navigated.push_back(utf8(uri));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    posted.push_back(utf8(json));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) override {
    executed.push_back(utf8(script));
    // The handler is optional: a script run for its effect passes null and leaves nothing in the
    // queue. With a handler, `evaluated` is read when the completion runs, not here, so a test may
    // still change the result in between.
    if (done != nullptr) {
      complete_later(
          m_log, done, [this](auto* handler) { handler->Invoke(S_OK, evaluated.c_str()); }, left);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    ++reloads;
    return S_OK;
  }

// The event's name is pasted into both the method and the handler type: NavigationStarting gives
// add_NavigationStarting taking an ICoreWebView2NavigationStartingEventHandler. Each event gets
// its own Held, so tokens of different events may be equal without clashing.
#define KETRILO_EVENT(name, handlers)                                                              \
  HRESULT STDMETHODCALLTYPE add_##name(ICoreWebView2##name##EventHandler* handler,                 \
                                       EventRegistrationToken* token) override {                   \
    handlers.keep(handler, token);                                                                 \
    return S_OK;                                                                                   \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##name(EventRegistrationToken token) override {                 \
    handlers.remove(token);                                                                        \
    return S_OK;                                                                                   \
  }
  KETRILO_EVENT(WebMessageReceived, messages)
  KETRILO_EVENT(NavigationStarting, navigations)
  KETRILO_EVENT(NewWindowRequested, new_windows)
  KETRILO_EVENT(NavigationCompleted, completions)
  KETRILO_EVENT(ProcessFailed, failures)
  KETRILO_EVENT(ContextMenuRequested, context_menus)
#undef KETRILO_EVENT

  // Every handler added has been removed and freed.
  bool let_go() const {
    // Asks for exactly one removal per event, with a last count of 0. An event that was not
    // registered has an empty list and fails too, so this fits only a view that got as far as its
    // controller and was then destroyed.
    for (const auto* held : {&messages.left(), &navigations.left(), &new_windows.left(),
                             &completions.left(), &failures.left(), &context_menus.left()}) {
      if (held->size() != 1 || held->front() != 0) {
        return false;
      }
    }
    // The removals above do not show a second handler added and left in place; an empty live list
    // rules that out.
    return messages.empty() && navigations.empty() && new_windows.empty() && completions.empty() &&
           failures.empty() && context_menus.empty();
  }

  std::vector<std::string> scripts, navigated, posted, executed;
  std::pair<std::string, std::string> mapped;
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND mapped_access{};
  std::wstring evaluated = L"false"; // what a script run with its result gives
  int reloads = 0;
  // Filled as queued completions run, for the start script and for evaluated scripts. The event
  // handlers' counts are kept apart, in each Held.
  std::vector<ULONG> left; // completion handlers let go of, by their last count
  Held<ICoreWebView2WebMessageReceivedEventHandler> messages;
  Held<ICoreWebView2NavigationStartingEventHandler> navigations;
  Held<ICoreWebView2NewWindowRequestedEventHandler> new_windows;
  Held<ICoreWebView2NavigationCompletedEventHandler> completions;
  Held<ICoreWebView2ProcessFailedEventHandler> failures;
  Held<ICoreWebView2ContextMenuRequestedEventHandler> context_menus;

private:
  Log& m_log;
  Settings& m_settings;
};

// Plays the controller, which owns the view's place in the window. Only Close goes into the shared
// log, since its order against the other calls matters; the rest just keeps the last value or a
// count.
class Controller : public StandIn<ICoreWebView2Controller4> {
public:
  Controller(Log& log, View& view)
      : StandIn({IID_ICoreWebView2Controller, IID_ICoreWebView2Controller2,
                 IID_ICoreWebView2Controller3, IID_ICoreWebView2Controller4}),
        m_log(log), m_view(view) {}
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    m_view.AddRef();
    *view = &m_view;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    bounds = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    ++moves;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    focused.push_back(reason);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    background = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    external_drop = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    visible = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    m_log.calls.push_back("close");
    return S_OK;
  }

  RECT bounds{};
  int moves = 0;
  std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON> focused;
  COREWEBVIEW2_COLOR background{};
  BOOL external_drop = FALSE;
  // Starts as TRUE, so a test that reads FALSE knows the view really asked to be hidden.
  BOOL visible = TRUE;

private:
  Log& m_log;
  View& m_view;
};

class Environment : public StandIn<ICoreWebView2Environment> {
public:
  Environment(Log& log, Controller& controller)
      : StandIn({IID_ICoreWebView2Environment}), m_log(log), m_controller(controller) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    m_log.calls.push_back("controller");
    window = parent;
    // The controller is handed over later, as the runtime does, which leaves a gap in which a test
    // can destroy the view. controller_result is read when the completion runs, so it can be set
    // any time before that; on failure the handler gets a null controller.
    complete_later(
        m_log, done,
        [this](auto* handler) {
          handler->Invoke(controller_result,
                          SUCCEEDED(controller_result) ? &m_controller : nullptr);
        },
        left);
    return S_OK;
  }

  HWND window = nullptr;
  HRESULT controller_result = S_OK;
  // Kept per object that completes something: the environment's own completion is recorded in
  // Runtime, the controller's here, the scripts' in View.
  std::vector<ULONG> left;

private:
  Log& m_log;
  Controller& m_controller;
};

// The stand-in runtime, one per test, reached by the loader's two
// functions (plain functions, as GetProcAddress gives them).
struct Runtime {
  Log log;
  Settings settings{log};
  View view{log, settings};
  Controller controller{log, view};
  Environment environment{log, controller};
  // The two failures arrive differently: this one is returned from the call itself, before any
  // handler is kept, while environment_result reaches the handler later, from the queue.
  HRESULT environment_call = S_OK;   // what CreateCoreWebView2EnvironmentWithOptions returns
  HRESULT environment_result = S_OK; // what its handler is given
  std::wstring user_data;
  std::vector<ULONG> left;

  // The loader's functions are plain function pointers with no room for a context, so they find
  // their runtime here. The newest Runtime wins, and destroying any Runtime clears the pointer; a
  // view must therefore be made while its own Runtime is the newest one alive.
  static inline Runtime* current = nullptr;
  Runtime() { current = this; }
  ~Runtime() { current = nullptr; }

  static HRESULT STDAPICALLTYPE
  create_environment(PCWSTR, PCWSTR user_data, ICoreWebView2EnvironmentOptions*,
                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    // Bound once, at the call: the queued completion below keeps answering for this runtime even
    // if another one has become current by the time it runs.
    Runtime& runtime = *current;
    // Fails before the handler is referenced or the call logged, so a refused call leaves no trace
    // to clean up.
    if (FAILED(runtime.environment_call)) {
      return runtime.environment_call;
    }
    runtime.log.calls.push_back("environment");
    runtime.user_data = user_data;
    complete_later(
        runtime.log, done,
        [&runtime](auto* handler) {
          handler->Invoke(runtime.environment_result,
                          SUCCEEDED(runtime.environment_result) ? &runtime.environment : nullptr);
        },
        runtime.left);
    return S_OK;
  }
  // Answers as a machine without a runtime does: no version text and ERROR_FILE_NOT_FOUND, which
  // as an HRESULT is 0x80070002.
  static HRESULT STDAPICALLTYPE no_browser(PCWSTR, LPWSTR* version) {
    *version = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  static WebView2Loader loader() { return {&Runtime::create_environment, &Runtime::no_browser}; }

  // Each stand-in has the test's reference alone; every completion handler
  // the view handed over was freed once done with.
  void expect_let_go() const {
    // Call this after the view is destroyed and the queue has run; a living view still holds
    // references of its own. Event handlers are not covered here, only View::let_go looks at
    // those.
    EXPECT_EQ(settings.references(), 1u);
    EXPECT_EQ(view.references(), 1u);
    EXPECT_EQ(controller.references(), 1u);
    EXPECT_EQ(environment.references(), 1u);
    for (const auto* handlers : {&left, &environment.left, &view.left}) {
      for (const ULONG count : *handlers) {
        EXPECT_EQ(count, 0u) << "a completion handler outlived its call";
      }
    }
  }

  // The page, from its own origin, posts `json` (with `files` beside it);
  // then the message loop runs, unless `drain` is false.
  void page_posts(const std::string& json, std::vector<std::wstring> files = {},
                  const std::wstring& source = L"https://ketrilo.invalid/index.html",
                  bool drain = true);
};

class File : public StandIn<ICoreWebView2File> {
public:
  explicit File(std::wstring path) : StandIn({IID_ICoreWebView2File}), m_path(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* value) override {
    *value = handed_out(m_path);
    return S_OK;
  }

private:
  std::wstring m_path;
};

// The files that come with a message. It borrows its File objects, which must outlive it.
class Objects : public StandIn<ICoreWebView2ObjectCollectionView> {
public:
  explicit Objects(std::vector<File*> files)
      : StandIn({IID_ICoreWebView2ObjectCollectionView}), m_files(std::move(files)) {}
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) override {
    *value = static_cast<UINT32>(m_files.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) override {
    // at() makes an index past the count throw instead of reading beyond the vector. The reference
    // added here is the caller's to release.
    m_files.at(index)->AddRef();
    *value = m_files[index];
    return S_OK;
  }

private:
  std::vector<File*> m_files;
};

class MessageArgs : public StandIn<ICoreWebView2WebMessageReceivedEventArgs2> {
public:
  MessageArgs(std::wstring source, std::wstring json, Objects* objects)
      : StandIn({IID_ICoreWebView2WebMessageReceivedEventArgs,
                 IID_ICoreWebView2WebMessageReceivedEventArgs2}),
        m_source(std::move(source)), m_json(std::move(json)), m_objects(objects) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    *value = handed_out(m_source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
    *value = handed_out(m_json);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_AdditionalObjects(ICoreWebView2ObjectCollectionView** value) override {
    // A message without files gives S_OK with a null collection, so the view has to check the
    // pointer and not just the result.
    if (m_objects != nullptr) {
      m_objects->AddRef();
    }
    *value = m_objects;
    return S_OK;
  }

private:
  std::wstring m_source, m_json;
  Objects* m_objects;
};

void Runtime::page_posts(const std::string& json, std::vector<std::wstring> paths,
                         const std::wstring& source, bool drain) {
  // Held by pointer, because growing the vector would move File objects stored by value and leave
  // `given` pointing at the old places.
  std::vector<std::unique_ptr<File>> files;
  std::vector<File*> given;
  for (auto& path : paths) {
    files.push_back(std::make_unique<File>(path));
    given.push_back(files.back().get());
  }
  Objects objects(given);
  MessageArgs args(source, wide(json), paths.empty() ? nullptr : &objects);
  for (auto* handler : view.messages.live()) {
    handler->Invoke(&view, &args);
  }
  // Checked before the message loop runs: the arguments live on this stack, so the view must have
  // copied the text and paths it needs by the time its handler returns. Anything it kept for later
  // would show as a count above 1 here.
  EXPECT_EQ(args.references(), 1u);
  EXPECT_EQ(objects.references(), 1u);
  for (const auto& file : files) {
    EXPECT_EQ(file->references(), 1u);
  }
  if (drain) {
    drain_messages();
  }
}

class NavigationArgs : public StandIn<ICoreWebView2NavigationStartingEventArgs> {
public:
  explicit NavigationArgs(std::wstring uri)
      : StandIn({IID_ICoreWebView2NavigationStartingEventArgs}), m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
    *value = handed_out(m_uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancelled = value;
    return S_OK;
  }
  // Starts as FALSE, so a navigation the view lets through reads the same whether it puts FALSE or
  // makes no call at all.
  BOOL cancelled = FALSE;

private:
  std::wstring m_uri;
};

class NewWindowArgs : public StandIn<ICoreWebView2NewWindowRequestedEventArgs> {
public:
  explicit NewWindowArgs(std::wstring uri)
      : StandIn({IID_ICoreWebView2NewWindowRequestedEventArgs}), m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
    *value = handed_out(m_uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  // Left FALSE, the runtime would open a window of its own, so the tests look for an explicit
  // TRUE.
  BOOL handled = FALSE;

private:
  std::wstring m_uri;
};

class CompletedArgs : public StandIn<ICoreWebView2NavigationCompletedEventArgs> {
public:
  explicit CompletedArgs(BOOL success)
      : StandIn({IID_ICoreWebView2NavigationCompletedEventArgs}), m_success(success) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    *value = m_success;
    return S_OK;
  }

private:
  BOOL m_success;
};

class FailedArgs : public StandIn<ICoreWebView2ProcessFailedEventArgs> {
public:
  explicit FailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
      : StandIn({IID_ICoreWebView2ProcessFailedEventArgs}), m_kind(kind) {}
  HRESULT STDMETHODCALLTYPE
  get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
    *value = m_kind;
    return S_OK;
  }

private:
  COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
};

class MenuTarget : public StandIn<ICoreWebView2ContextMenuTarget> {
public:
  explicit MenuTarget(BOOL editable)
      : StandIn({IID_ICoreWebView2ContextMenuTarget}), m_editable(editable) {}
  HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* value) override {
    *value = m_editable;
    return S_OK;
  }

private:
  BOOL m_editable;
};

// Borrows its target, so the target must be declared first. `handled` starts as FALSE, which lets
// the runtime show its default menu.
class MenuArgs : public StandIn<ICoreWebView2ContextMenuRequestedEventArgs> {
public:
  explicit MenuArgs(MenuTarget& target)
      : StandIn({IID_ICoreWebView2ContextMenuRequestedEventArgs}), m_target(target) {}
  HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** value) override {
    m_target.AddRef();
    *value = &m_target;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  BOOL handled = FALSE;

private:
  MenuTarget& m_target;
};

// What the view tells the window.
struct Told {
  std::vector<std::string> messages, navigations, failures;
  std::vector<std::vector<std::string>> drops;
  int ended = 0;
  int loaded = 0;
  bool allow = true;
  // The callbacks capture this object by address, so a Told must outlive the view and must not be
  // moved; the tests declare it before the view. `allow` is read at each navigation, so changing
  // it takes effect on the next one.
  WebViewEvents events() {
    WebViewEvents events;
    events.message = [this](const std::string& json) { messages.push_back(json); };
    events.navigation = [this](const std::string& uri) {
      navigations.push_back(uri);
      return allow;
    };
    events.loaded = [this] { ++loaded; };
    events.dropped = [this](const std::vector<std::string>& paths) { drops.push_back(paths); };
    events.failed = [this](const std::string& message) { failures.push_back(message); };
    events.page_ended = [this] { ++ended; };
    return events;
  }
};

// A plain window for the view to live in.
struct Parent {
  // STATIC is a system class, so nothing has to be registered. The window is not made visible. It
  // must outlive the view placed in it, which is why the tests declare it earlier.
  Parent() {
    window = ::CreateWindowExW(0, L"STATIC", L"ketrilo", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                               nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  }
  ~Parent() { ::DestroyWindow(window); }
  HWND window;
};

// A view as the window makes it: its start script, the page's folder, its
// size and the page; then everything the runtime would complete.
std::unique_ptr<WebView> started_view(Runtime& runtime, HWND window, Told& told,
                                      const fs::path& user_data = L"C:\\veri\\Ketrilo\\WebView2") {
  // Only the environment has been asked for when this returns. The script, folder, size and
  // address given next all arrive before there is a controller, so the view has to keep them and
  // apply them once run_later brings it.
  auto view = webview2_views(Runtime::loader(), user_data)(window, told.events());
  view->add_start_script("// ara katman\n// köprü");
  view->map_folder(PAGE_HOST, "C:\\Program Files\\Ketrilo Ç");
  view->fit(800, 600);
  view->navigate(PAGE_URI);
  runtime.log.run_later();
  return view;
}

TEST(WebView2View, IsMadeInOrderWithNothingOfABrowserAndTheScriptsBeforeThePage) {
  Runtime runtime;
  Parent parent;
  Told told;
  {
    auto view = started_view(runtime, parent.window, told, L"C:\\Kullanıcı ğ\\Ketrilo\\WebView2");
    // The script must be registered before the page is navigated to, because the runtime runs it
    // only in documents created afterwards. The folder mapping must also come first, or the page's
    // address would lead nowhere.
    EXPECT_EQ(runtime.log.calls, (std::vector<std::string>{"environment", "controller", "settings",
                                                           "script", "mapping", "navigate"}));
    EXPECT_EQ(utf8(runtime.user_data), "C:\\Kullanıcı ğ\\Ketrilo\\WebView2");
    EXPECT_EQ(runtime.environment.window, parent.window);
    EXPECT_EQ(runtime.view.scripts, std::vector<std::string>{"// ara katman\n// köprü"});
    EXPECT_EQ(runtime.view.mapped, (std::pair<std::string, std::string>{
                                       "ketrilo.invalid", "C:\\Program Files\\Ketrilo Ç"}));
    // DENY_CORS keeps pages of other origins from reading the mapped folder's files through
    // cross-origin requests.
    EXPECT_EQ(runtime.view.mapped_access, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY_CORS);
    EXPECT_EQ(runtime.view.navigated, std::vector<std::string>{PAGE_URI});
    const std::map<std::string, BOOL> settings = {{"AreDevToolsEnabled", FALSE},
                                                  {"IsStatusBarEnabled", FALSE},
                                                  {"IsZoomControlEnabled", FALSE},
                                                  {"AreDefaultContextMenusEnabled", TRUE},
                                                  {"AreHostObjectsAllowed", FALSE},
                                                  {"IsWebMessageEnabled", TRUE},
                                                  {"AreBrowserAcceleratorKeysEnabled", FALSE},
                                                  {"IsPasswordAutosaveEnabled", FALSE},
                                                  {"IsGeneralAutofillEnabled", FALSE},
                                                  {"IsPinchZoomEnabled", FALSE},
                                                  {"IsSwipeNavigationEnabled", FALSE}};
    // Compares the whole map, so a new setting put by the view has to be added to this list too.
    EXPECT_EQ(runtime.settings.values, settings);
    EXPECT_EQ(runtime.controller.external_drop, TRUE);
    EXPECT_EQ(runtime.controller.background.R, 0xf8);
    EXPECT_EQ(runtime.controller.background.G, 0xfa);
    EXPECT_EQ(runtime.controller.background.B, 0xfc);
    EXPECT_EQ(runtime.controller.background.A, 255);
    EXPECT_EQ(runtime.controller.bounds.right, 800);
    EXPECT_EQ(runtime.controller.bounds.bottom, 600);

    // Resized and moved with the window.
    view->fit(1024, 700);
    view->moved();
    EXPECT_EQ(runtime.controller.bounds.right, 1024);
    EXPECT_EQ(runtime.controller.bounds.bottom, 700);
    EXPECT_EQ(runtime.controller.moves, 1);
    view->focus();
    EXPECT_EQ(runtime.controller.focused, std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON>{
                                              COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC});
    // A script's result, as JSON text, from the message loop.
    std::vector<std::string> results;
    view->evaluate("document.body.dataset.converting === 'true'",
                   [&](const std::string& result) { results.push_back(result); });
    runtime.log.run_later();
    // The runtime has already completed the script here, yet the caller has heard nothing: the
    // view passes the result on through the message loop, so the callback does not run inside the
    // runtime's own call.
    EXPECT_TRUE(results.empty());
    drain_messages();
    EXPECT_EQ(results, std::vector<std::string>{"false"});
    EXPECT_EQ(runtime.view.executed.back(), "document.body.dataset.converting === 'true'");
    // Loaded when the page's navigation succeeds, not when it fails.
    CompletedArgs failed(FALSE), succeeded(TRUE);
    // Both outcomes go to the same handler; a count of 1 shows that the failed navigation was not
    // taken as a loaded page.
    for (auto* handler : runtime.view.completions.live()) {
      handler->Invoke(&runtime.view, &failed);
      handler->Invoke(&runtime.view, &succeeded);
    }
    EXPECT_EQ(told.loaded, 1);
  }
  // Gone with its window: the controller closed, every handler removed.
  EXPECT_EQ(runtime.log.calls.back(), "close");
  EXPECT_TRUE(runtime.view.let_go());
  runtime.expect_let_go();
}

TEST(WebView2View, OnlyThePagesOwnMessagesReachTheWindowAndAnswersGoBackAsJson) {
  Runtime runtime;
  Parent parent;
  Told told;
  {
    auto view = started_view(runtime, parent.window, told);
    const std::string call = R"({"id":7,"method":"analyze_fonts","args":[["Şirket ığ.ttf"]]})";
    // Handed over from the message loop, not inside the runtime's event:
    // a call may open a modal dialog, which the runtime does not take there.
    runtime.page_posts(call, {}, L"https://ketrilo.invalid/index.html", false);
    EXPECT_TRUE(told.messages.empty());
    drain_messages();
    // Each address breaks a different shortcut: the second begins with the page's host but goes on
    // to another domain, the third differs only in its scheme, and the last is empty. page_posts
    // drains the loop each time, so a message let through would already be recorded at the check
    // below.
    for (const wchar_t* foreign :
         {L"https://example.com/index.html", L"https://ketrilo.invalid.example.com/index.html",
          L"http://ketrilo.invalid/index.html", L"file:///C:/index.html", L""}) {
      runtime.page_posts(R"({"id":8,"method":"open_url","args":["https://example.com"]})", {},
                         foreign);
    }
    EXPECT_EQ(told.messages, std::vector<std::string>{call});
    view->post_json(R"({"id":7,"ok":true,"result":"ığ"})");
    EXPECT_EQ(runtime.view.posted, std::vector<std::string>{R"({"id":7,"ok":true,"result":"ığ"})"});
  }
  runtime.expect_let_go();
}

TEST(WebView2View, NavigationsAndNewWindowsAreAskedOfTheWindow) {
  Runtime runtime;
  Parent parent;
  Told told;
  auto view = started_view(runtime, parent.window, told);
  struct Case {
    const wchar_t* uri;
    bool allow;
    BOOL cancelled;
  };
  // The window's answer, not the address, settles the outcome: `allow` false must give a cancelled
  // navigation. The window must be asked in every case, with the address unchanged, including
  // letters outside ASCII.
  for (const Case& c : {Case{L"https://ketrilo.invalid/index.html", true, FALSE},
                        Case{L"https://example.com/ğ", false, TRUE},
                        Case{L"file:///C:/Fontlar/a.ttf", false, TRUE}}) {
    told.allow = c.allow;
    NavigationArgs args(c.uri);
    for (auto* handler : runtime.view.navigations.live()) {
      handler->Invoke(&runtime.view, &args);
    }
    EXPECT_EQ(args.cancelled, c.cancelled) << utf8(c.uri);
    EXPECT_EQ(told.navigations.back(), utf8(c.uri));
    EXPECT_EQ(args.references(), 1u);
  }
  // A new window is never opened, even for the page: the window decides
  // what the address becomes (the browser, or nothing).
  for (const bool allow : {true, false}) {
    told.allow = allow;
    NewWindowArgs args(L"https://example.com/yeni");
    for (auto* handler : runtime.view.new_windows.live()) {
      handler->Invoke(&runtime.view, &args);
    }
    EXPECT_EQ(args.handled, TRUE);
    EXPECT_EQ(told.navigations.back(), "https://example.com/yeni");
  }
  // Destroyed by hand, since the view would otherwise live to the end of the test and still hold
  // its references when they are counted.
  view.reset();
  runtime.expect_let_go();
}

TEST(WebView2View, TheDefaultMenuComesOnlyWhereTextIsEdited) {
  Runtime runtime;
  Parent parent;
  Told told;
  auto view = started_view(runtime, parent.window, told);
  // In an editable field the event stays unhandled, so the default menu with its paste entry
  // appears; elsewhere it is marked handled, which suppresses it.
  for (const BOOL editable : {TRUE, FALSE}) {
    MenuTarget target(editable);
    MenuArgs args(target);
    for (auto* handler : runtime.view.context_menus.live()) {
      handler->Invoke(&runtime.view, &args);
    }
    // Handled without a menu of ours: none shown.
    EXPECT_EQ(args.handled, !editable);
    EXPECT_EQ(target.references(), 1u);
  }
  view.reset();
  runtime.expect_let_go();
}

TEST(WebView2View, ThePagesProcessGoneIsToldToTheWindowWhichReloadsOrHidesTheView) {
  Runtime runtime;
  Parent parent;
  Told told;
  auto view = started_view(runtime, parent.window, told);
  const auto fail = [&](COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    FailedArgs args(kind);
    for (auto* handler : runtime.view.failures.live()) {
      handler->Invoke(&runtime.view, &args);
    }
    drain_messages(); // the window is told from the message loop
  };
  // The runtime brings its helpers back itself.
  fail(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED);
  EXPECT_EQ(told.ended, 0);
  // The page's process gone or hung, each time: the window decides.
  fail(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  fail(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  EXPECT_EQ(told.ended, 2);
  // The view only reports; reloading is left to the window, which here does nothing. That keeps a
  // page that crashes on every load from being reloaded endlessly by the view itself.
  EXPECT_EQ(runtime.view.reloads, 0);
  EXPECT_TRUE(told.failures.empty());
  view->reload();
  EXPECT_EQ(runtime.view.reloads, 1);
  view->show(false);
  EXPECT_EQ(runtime.controller.visible, FALSE);
  view->show(true);
  EXPECT_EQ(runtime.controller.visible, TRUE);

  // The runtime's own process gone: no reload can help.
  Runtime again;
  Told told_again;
  auto second = started_view(again, parent.window, told_again);
  FailedArgs gone(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  for (auto* handler : again.view.failures.live()) {
    handler->Invoke(&again.view, &gone);
  }
  EXPECT_EQ(again.view.reloads, 0);
  // No messages are drained first: unlike the end of a page's process, this failure must have
  // reached the window by the time the handler returns.
  EXPECT_EQ(told_again.failures, std::vector<std::string>{WEBVIEW2_STOPPED_MESSAGE});
  second.reset();
  again.expect_let_go();
  view.reset();
}

TEST(WebView2View, AViewGoneBeforeTheRuntimeAnswersTakesNothingAndLeaksNothing) {
  Parent parent;
  // Gone before the environment came, before the controller came, and
  // while a script's result was on its way.
  for (const std::size_t steps : {0u, 1u, 2u}) {
    Runtime runtime;
    Told told;
    // Lives outside the block below, so a callback arriving after the view is gone would still
    // write to a valid variable and be noticed.
    bool answered = false;
    {
      auto view = webview2_views(Runtime::loader(), L"C:\\veri")(parent.window, told.events());
      view->add_start_script("// köprü");
      view->navigate(PAGE_URI);
      for (std::size_t i = 0; i < steps && !runtime.log.later.empty(); ++i) {
        auto next = std::move(runtime.log.later.front());
        runtime.log.later.pop_front();
        next();
      }
      if (steps == 2) {
        // Clears what the start left in the queue, so that the script's result is the one
        // completion still pending when the view is destroyed.
        runtime.log.run_later();
        view->evaluate("1", [&](const std::string&) { answered = true; });
      }
    }
    // Taken after the view is gone, so it already holds the "close" of the third case; the late
    // result must then add nothing to it.
    const auto before = runtime.log.calls;
    runtime.log.run_later();
    SCOPED_TRACE(steps);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(told.messages.empty() && told.failures.empty() && told.loaded == 0);
    if (steps == 0) {
      EXPECT_EQ(runtime.log.calls, std::vector<std::string>{"environment"});
    } else if (steps == 1) {
      // The controller that came too late is closed at once, and nothing asked of it.
      EXPECT_EQ(runtime.log.calls,
                (std::vector<std::string>{"environment", "controller", "close"}));
    } else {
      EXPECT_EQ(runtime.log.calls, before);
    }
    runtime.expect_let_go();
  }
}

TEST(WebView2View, ARuntimeThatCannotBeHadIsTheTurkishMessageWithItsCode) {
  Parent parent;
  {
    // Refused at once: the window cannot be made.
    Runtime runtime;
    // Becomes 0x80070002, the code the message must end with: 8007 marks a Win32 error and 2 is
    // ERROR_FILE_NOT_FOUND.
    runtime.environment_call = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    Told told;
    try {
      webview2_views(Runtime::loader(), L"C:\\veri")(parent.window, told.events());
      ADD_FAILURE() << "made a view without a runtime";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string(WEBVIEW2_MISSING_MESSAGE) + "\nHata kodu: 0x80070002");
    }
    runtime.expect_let_go();
  }
  // Refused later (a runtime too old, its environment not made), and a
  // controller refused: the window is told.
  for (const bool environment : {true, false}) {
    Runtime runtime;
    (environment ? runtime.environment_result : runtime.environment.controller_result) =
        E_NOINTERFACE;
    Told told;
    // Does not throw: both refusals arrive from the queue, after the view exists, so they can only
    // be told through the failed event. Exactly one message is expected, carrying E_NOINTERFACE as
    // 0x80004002.
    auto view = started_view(runtime, parent.window, told);
    EXPECT_EQ(told.failures, std::vector<std::string>{std::string(WEBVIEW2_MISSING_MESSAGE) +
                                                      "\nHata kodu: 0x80004002"});
    view.reset();
    runtime.expect_let_go();
  }
}

TEST(WebView2Loader, WithoutTheDllBesideTheProgramItIsATurkishMessageWithItsCode) {
  Folder empty;
  try {
    load_webview2_loader(empty.sub(""));
    // Reached only when no exception came; without it a loader that wrongly loaded would let the
    // test pass. The code expected below, 0x8007007E, is Win32 error 126, module not found.
    ADD_FAILURE() << "loaded a loader that is not there";
  } catch (const NoWebView& e) {
    EXPECT_EQ(std::string(e.what()),
              std::string(WEBVIEW2_LOADER_MISSING_MESSAGE) + "\nHata kodu: 0x8007007E");
  }
  const RuntimeFound none = webview2_runtime(Runtime::loader());
  EXPECT_TRUE(none.version.empty());
  EXPECT_EQ(none.result, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// The SDK's own WebView2Loader.dll, beside the test as beside Ketrilo.exe:
// it loads, and here, where no runtime can be installed, finds none.
TEST(WebView2Loader, TheSdksLoaderLoadsFromBesideTheProgramAndFindsNoRuntimeHere) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The folder comes from the running program's own path, not the current directory, so the test
  // finds the DLL wherever it is started from.
  const WebView2Loader loader = load_webview2_loader(fs::path(self).parent_path());
  ASSERT_NE(loader.create_environment, nullptr);
  ASSERT_NE(loader.browser_version, nullptr);
  const RuntimeFound found = webview2_runtime(loader);
  // Where a runtime is installed there is no failure to look for, so the test is skipped instead
  // of failing on such a machine.
  if (!found.version.empty()) {
    GTEST_SKIP() << "a WebView2 runtime " << found.version << " is installed here";
  }
  EXPECT_TRUE(FAILED(found.result)) << hresult_line(found.result);
}

// The view in the program's window: the page's calls answered by number
// through the one dispatcher, a drop on the page searched as every drop is.
struct HostedView {
  explicit HostedView(const Folder& folder)
      : host(webview2_views(Runtime::loader(), folder.sub("veri"))) {
    WindowSettings settings = main_window_settings();
    settings.page = sfnt::utf8_of(folder.file("sayfa/index.html", "<p>"));
    settings.bridge_shim = sfnt::utf8_of(folder.file("sayfa/webview2_shim.js", "// ara katman"));
    settings.bridge_script = sfnt::utf8_of(folder.file("sayfa/bridge.js", "// köprü"));
    // Every call of the page is recorded and answered with the same success, so the tests see what
    // reaches the dispatcher without any real work being done.
    host.open_window(settings, [this](const std::string& method, const Json& args) {
      calls.emplace_back(method, args);
      return Json{{"success", true}};
    });
    // Brings the environment and controller, so a HostedView is ready to use once constructed,
    // except that the page has not yet reported itself loaded.
    runtime.log.run_later();
  }
  void loaded() {
    CompletedArgs args(TRUE);
    for (auto* handler : runtime.view.completions.live()) {
      handler->Invoke(&runtime.view, &args);
    }
  }

  Runtime runtime;
  std::vector<std::pair<std::string, Json>> calls;
  Win32WindowHost host;
};

TEST(WebView2Window, ThePagesCallsAreAnsweredByNumberAndADropOnThePageIsSearched) {
  Folder folder;
  const fs::path first = folder.file("Fontlar/Şirket ığ.ttf");
  const fs::path second = folder.file("Fontlar/Çizgi Ö.otf");
  {
    HostedView window(folder);
    // The two files arrive as one script joined by a line break, with the shim before the bridge.
    EXPECT_EQ(window.runtime.view.scripts, std::vector<std::string>{"// ara katman\n// köprü"});
    EXPECT_EQ(window.runtime.view.navigated, std::vector<std::string>{PAGE_URI});
    // The window moved and given the keys: the view follows and takes them.
    const auto moves = window.runtime.controller.moves;
    ::SetWindowPos(window.host.window(), nullptr, 40, 30, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_GT(window.runtime.controller.moves, moves);
    ::SendMessageW(window.host.window(), WM_SETFOCUS, 0, 0);
    EXPECT_FALSE(window.runtime.controller.focused.empty());
    window.loaded();

    window.runtime.page_posts(R"({"id":12,"method":"analyze_fonts","args":[[]]})");
    ASSERT_EQ(window.calls.size(), 1u);
    EXPECT_EQ(window.calls[0].first, "analyze_fonts");
    ASSERT_EQ(window.runtime.view.posted.size(), 1u);
    const Json answer = Json::parse(window.runtime.view.posted[0]);
    // The page matches answers to its calls by this number, so it must be the one the call
    // carried.
    EXPECT_EQ(answer["id"], 12);
    EXPECT_EQ(answer["ok"], true);

    // Dropped on the page: the paths of the files that came with the message.
    window.runtime.page_posts(R"({"dropped":2})", {first.wstring(), second.wstring()});
    // The search's result does not come with the drained messages for certain, so the loop is
    // pumped until the script that reports it appears. Other scripts may have been run too, hence
    // the search by its beginning.
    ASSERT_TRUE(test_support::pump_until([&] {
      for (const auto& script : window.runtime.view.executed) {
        if (script.starts_with("window.ketriloShell?.filesDropped(")) {
          return true;
        }
      }
      return false;
    }));
    // Built with the program's own function, so the comparison covers the paths, their order and
    // the empty lists of folders and skipped files, not the way the script is quoted.
    const std::string expected =
        files_dropped_script({sfnt::utf8_of(first), sfnt::utf8_of(second)},
                             {{"folders", Json::array()}, {"skipped", Json::array()}});
    EXPECT_NE(std::find(window.runtime.view.executed.begin(), window.runtime.view.executed.end(),
                        expected),
              window.runtime.view.executed.end());
    // A dropped font may now be used; the drop was no call.
    window.runtime.page_posts(R"({"id":13,"method":"analyze_font","args":[)" +
                              Json(sfnt::utf8_of(first)).dump() + "]}");
    // The analyze_fonts call and this one make two; the drop message between them did not reach
    // the dispatcher.
    EXPECT_EQ(window.calls.size(), 2u);
    EXPECT_EQ(Json::parse(window.runtime.view.posted.back())["ok"], true);
  }
}

TEST(WebView2Window, AViewThatFailsIsSaidAndTheWindowCloses) {
  Folder folder;
  Runtime* runtime = nullptr;
  HostedView* hosted = nullptr;
  auto window = std::make_unique<HostedView>(folder);
  hosted = window.get();
  runtime = &hosted->runtime;
  const HWND hwnd = hosted->host.window();
  // Without this, a window that was not made would satisfy the wait for its closing at once and
  // the test would prove nothing.
  ASSERT_TRUE(::IsWindow(hwnd));
  FailedArgs gone(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  for (auto* handler : runtime->view.failures.live()) {
    handler->Invoke(&runtime->view, &gone);
  }
  // The message box comes from the window's loop; its OK closes it.
  std::thread answer([] {
    // Runs on its own thread because the message box holds this test's thread in its modal loop
    // until it is answered. It looks up to 200 times, 25 ms apart, about five seconds, and then
    // gives up so that join can return.
    for (int i = 0; i < 200; ++i) {
      if (const HWND box = ::FindWindowW(nullptr, L"Ketrilo")) {
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      ::Sleep(25);
    }
  });
  // An EXPECT, not an ASSERT: returning here would destroy a thread not yet joined, which ends the
  // whole test program through std::terminate.
  EXPECT_TRUE(test_support::pump_until([&] { return ::IsWindow(hwnd) == FALSE; }));
  answer.join();
  EXPECT_TRUE(runtime->view.let_go());
}

} // namespace
} // namespace app::desktop
