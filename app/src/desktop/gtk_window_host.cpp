#include "gtk_window_host.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge_guard.h"
#include "dropped_files.h"
#include "glib_ptr.h"
#include "gtk_dialog_host.h"
#include "main_loop_drops.h"
#include "navigation.h"
#include "page_keeper.h"
#include "thread_handoff.h"

namespace app::desktop {

namespace {

constexpr const char* BRIDGE_CHANNEL = "ketrilo";

// The page is served from a scheme of the program's own, so that the CSP's
// 'self' is the page's own files and not every local file, as it would be
// for a file:// page.
constexpr const char* PAGE_SCHEME = "ketrilo";
constexpr const char* PAGE_URI = "ketrilo://app/index.html";

// The type of a page file, by its extension.
const char* page_file_type(const std::string& name) {
  static const std::pair<const char*, const char*> TYPES[] = {
      {".html", "text/html"},    {".css", "text/css"}, {".js", "text/javascript"},
      {".svg", "image/svg+xml"}, {".ttf", "font/ttf"}, {".png", "image/png"},
  };
  for (const auto& [extension, type] : TYPES) {
    if (g_str_has_suffix(name.c_str(), extension)) {
      return type;
    }
  }
  return "application/octet-stream";
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Arayüz dosyası okunamadı: " + path);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// WebKit composites the page with OpenGL by default. Without a GPU that is
// Mesa's software renderer, inside whose threads the page's process has
// crashed; WebKit's own CPU painting draws this page as well and is stable.
// A GPU shows as a DRM render node.
bool has_gpu() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (dir == nullptr) {
    return false;
  }
  bool found = false;
  while (const gchar* name = g_dir_read_name(dir)) {
    found = found || g_str_has_prefix(name, "renderD");
  }
  g_dir_close(dir);
  return found;
}

WebKitHardwareAccelerationPolicy acceleration_policy() {
  const char* software = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  const bool forced_software = software != nullptr && g_strcmp0(software, "0") != 0;
  return has_gpu() && !forced_software ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                       : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

// Destroys a window of GTK's own from the main loop, once the event being
// handled (the key press on its button) is done with.
void destroy_later(GtkWidget* window) {
  g_idle_add(
      [](gpointer doomed) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(doomed));
        return G_SOURCE_REMOVE;
      },
      window);
}

// The faces of a preview go to the page as addresses of the program's own
// scheme instead of the data: URIs in the bridge's answer: an answer of
// megabytes is made into a JavaScript value on the window's main loop and
// holds up its input meanwhile. Each face is served once; those the page
// never asked for are let go past a few dozen.
class PreviewFaces {
public:
  static constexpr const char* PREFIX = "ketrilo://app/preview/";

  // Replaces the result's data: URIs by addresses of faces kept here.
  void take_from(Json& result) {
    if (!result.is_object() || result.value("success", false) != true) {
      return;
    }
    const std::lock_guard lock(m_mutex);
    std::map<std::string, std::string> given; // data: URI -> address, once each
    for (const char* key : {"before_uri", "after_uri"}) {
      auto it = result.find(key);
      if (it == result.end() || !it->is_string()) {
        continue;
      }
      const std::string uri = it->get<std::string>();
      if (auto known = given.find(uri); known != given.end()) {
        *it = known->second;
      } else if (auto address = keep(uri)) {
        given.emplace(uri, *address);
        *it = *address;
      }
    }
  }

  // The face at `name` (the address after PREFIX), handed over and let go.
  bool serve(const std::string& name, WebKitURISchemeRequest* request) {
    const std::lock_guard lock(m_mutex);
    auto it = m_faces.find(name);
    if (it == m_faces.end()) {
      return false;
    }
    GInputStream* stream = g_memory_input_stream_new_from_bytes(it->second.bytes.get());
    webkit_uri_scheme_request_finish(request, stream,
                                     static_cast<gint64>(g_bytes_get_size(it->second.bytes.get())),
                                     it->second.type.c_str());
    g_object_unref(stream);
    m_faces.erase(it);
    return true;
  }

private:
  struct Face {
    std::string type;
    std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes{nullptr, g_bytes_unref};
  };
  static constexpr std::size_t KEPT = 32;

  std::optional<std::string> keep(const std::string& uri) {
    static const std::string BASE64 = ";base64,";
    const auto marker = uri.find(BASE64);
    if (!uri.starts_with("data:") || marker == std::string::npos) {
      return std::nullopt;
    }
    gsize length = 0;
    guchar* decoded = g_base64_decode(uri.c_str() + marker + BASE64.size(), &length);
    Face face;
    face.type = uri.substr(5, marker - 5);
    face.bytes.reset(g_bytes_new_take(decoded, length));
    const std::string name = std::to_string(++m_serial) + ".font";
    m_faces.emplace(name, std::move(face));
    m_order.push_back(name);
    while (m_order.size() > KEPT) {
      m_faces.erase(m_order.front());
      m_order.pop_front();
    }
    return PREFIX + name;
  }

  std::mutex m_mutex; // faces are kept on the engine's thread, served on the main loop
  std::map<std::string, Face> m_faces;
  std::deque<std::string> m_order;
  unsigned long m_serial = 0;
};

// One application per user session: a second start hands its files to the
// first and ends.
constexpr const char* APPLICATION_ID = "org.ketrilo.Ketrilo";

class GtkWindowHost : public WindowHost {
public:
  explicit GtkWindowHost(bool automation)
      : m_automation(automation),
        m_app(gtk_application_new(APPLICATION_ID, G_APPLICATION_HANDLES_OPEN)),
        m_drops([this](const Dropped& dropped) { hand_over(dropped); }, {},
                [this](int) { tell_searching(); }) {}

  DialogHost& dialogs() override { return m_dialogs; }

  void open_window(const WindowSettings& settings, BridgeCall bridge) override {
    m_settings = settings;
    m_bridge = [this, call = std::move(bridge)](const std::string& method, const Json& args) {
      {
        const std::lock_guard lock(m_guard_mutex);
        m_guard.check(method, args);
      }
      Json result = call(method, args);
      {
        const std::lock_guard lock(m_guard_mutex);
        m_guard.note(method, result);
      }
      if (method == "make_preview") {
        m_previews.take_from(result);
      }
      return result;
    };
    if (!g_file_test(settings.page.c_str(), G_FILE_TEST_IS_REGULAR)) {
      throw std::runtime_error("Arayüz dosyası bulunamadı: " + settings.page);
    }
    m_bridge_source = read_text_file(settings.bridge_script);
    // A driven run may watch the page through a script of its own: a
    // WebDriver session does not outlive the page's process.
    if (const char* probe = g_getenv("KETRILO_E2E_PROBE"); m_automation && probe != nullptr) {
      m_probe_source = read_text_file(probe);
    }
    m_page_dir = take_string(g_path_get_dirname(settings.page.c_str()));
    register_page_scheme();
    if (m_automation) {
      // WebDriver creates the view through the automation session; a window
      // made before it would not be the one the session drives.
      WebKitWebContext* context = webkit_web_context_get_default();
      webkit_web_context_set_automation_allowed(context, TRUE);
      g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
      g_application_hold(G_APPLICATION(m_app.get())); // until the session's window exists
    }
    g_signal_connect(m_app.get(), "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(m_app.get(), "open", G_CALLBACK(on_open), this);
  }

  ~GtkWindowHost() override {
    if (m_page_silence != 0) {
      g_source_remove(m_page_silence);
    }
    finish_engine_calls();
  }

  int run(int argc, char** argv) override {
    const int status = g_application_run(G_APPLICATION(m_app.get()), argc, argv);
    finish_engine_calls(); // before the bridge they call goes
    return status;
  }

private:
  WebKitUserContentManager* make_content_manager() {
    m_content.reset(webkit_user_content_manager_new());
    WebKitUserScript* script =
        webkit_user_script_new(m_bridge_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content.get(), script);
    webkit_user_script_unref(script);
    if (!m_probe_source.empty()) {
      WebKitUserScript* probe =
          webkit_user_script_new(m_probe_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
      webkit_user_content_manager_add_script(m_content.get(), probe);
      webkit_user_script_unref(probe);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(m_content.get(),
                                                                           BRIDGE_CHANNEL, nullptr);
    g_signal_connect(m_content.get(), "script-message-with-reply-received::ketrilo",
                     G_CALLBACK(on_script_message), this);
    return m_content.get();
  }

  void configure_view(WebKitWebView* view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Console and CSP reports on stdout help when a driven run fails in CI.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, m_automation);
    webkit_settings_set_hardware_acceleration_policy(settings, acceleration_policy());

    GdkRGBA background;
    if (gdk_rgba_parse(&background, m_settings.background.c_str())) {
      webkit_web_view_set_background_color(view, &background);
    }
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), this);
  }

  GtkWidget* make_window() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* gtk_window = GTK_WINDOW(window);
    gtk_window_set_title(gtk_window, m_settings.title.c_str());
    gtk_window_set_default_size(gtk_window, m_settings.width, m_settings.height);
    GdkGeometry hints{};
    hints.min_width = m_settings.min_width;
    hints.min_height = m_settings.min_height;
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    // The themed icon exists once installed; the page's own icon serves before.
    if (!gtk_window_set_icon_from_file(gtk_window, m_settings.icon.c_str(), nullptr)) {
      gtk_window_set_icon_name(gtk_window, "ketrilo");
    }
    gtk_application_add_window(m_app.get(), gtk_window); // the program ends with it
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
    return window;
  }

  // Shown in place of the page when its process ended twice in a short
  // while: reloading it at once again could only loop.
  GtkWidget* make_page_lost() {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
    GtkWidget* title = gtk_label_new(nullptr);
    GCharPtr markup(g_markup_printf_escaped("<big><b>%s</b></big>", PAGE_LOST_TITLE));
    gtk_label_set_markup(GTK_LABEL(title), markup.get());
    GtkWidget* text = gtk_label_new(PAGE_LOST_TEXT);
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
    gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
    m_reload_button = gtk_button_new_with_mnemonic((std::string("_") + PAGE_RELOAD_LABEL).c_str());
    gtk_widget_set_halign(m_reload_button, GTK_ALIGN_CENTER);
    g_signal_connect(m_reload_button, "clicked", G_CALLBACK(on_reload_clicked), this);
    gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), m_reload_button, FALSE, FALSE, 0);
    return box;
  }

  WebKitWebView* build_window() {
    if (m_view != nullptr) {
      return m_view;
    }
    m_view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "user-content-manager", make_content_manager(), "web-context",
        webkit_web_context_get_default(), "is-controlled-by-automation", m_automation, nullptr));
    configure_view(m_view);
    m_window = make_window();
    m_stack = gtk_stack_new();
    gtk_stack_add_named(GTK_STACK(m_stack), GTK_WIDGET(m_view), "page");
    gtk_stack_add_named(GTK_STACK(m_stack), make_page_lost(), "lost");
    gtk_container_add(GTK_CONTAINER(m_window), m_stack);
    m_dialogs.set_parent(GTK_WINDOW(m_window));
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
    webkit_web_view_load_uri(m_view, PAGE_URI);
    gtk_widget_show_all(m_window);
    gtk_stack_set_visible_child_name(GTK_STACK(m_stack), "page");
    if (m_automation) {
      g_application_release(G_APPLICATION(m_app.get()));
    }
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
    return m_view;
  }

  void answer(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json) {
    reply_with(reply, context, answer_bridge_message(m_bridge, json));
  }

  // Each reply is answered exactly once, on the main loop, while WebKit
  // still holds it (during the message's signal, or through a reference).
  static void reply_with(WebKitScriptMessageReply* reply, JSCContext* context,
                         const BridgeReply& answer) {
    if (!answer.ok) {
      webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
      return;
    }
    GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, answer.text.c_str()));
    if (!value) {
      webkit_script_message_reply_return_error_message(reply, "Yanıt sayfaya aktarılamadı.");
      return;
    }
    webkit_script_message_reply_return_value(reply, value.get());
  }

  // The engine's methods run on a thread of their own, one after another in
  // the order the page called them, so that the main loop, which carries the
  // window's input, is free meanwhile (a font of megabytes takes the engine a
  // tenth of a second and more); the reply is made back on the main loop.
  static bool runs_on_engine_thread(const std::string& method) {
    static const std::set<std::string> METHODS = {
        "analyze_font", "analyze_fonts",    "convert_font",   "convert_fonts",
        "make_preview", "existing_outputs", "forget_preview", "install_font"};
    return METHODS.contains(method);
  }

  // A page call answered later: the reply and its context are held, and
  // touched, on the main loop only. The answer is made only to the page
  // that asked: a page loaded again since, or a window gone, gets none
  // (WebKit settles the old promise itself when the reply is let go).
  class PendingReply {
  public:
    PendingReply(GtkWindowHost* host, WebKitScriptMessageReply* reply, JSCContext* context)
        : m_host(host), m_reply(webkit_script_message_reply_ref(reply)),
          m_context(JSC_CONTEXT(g_object_ref(context))), m_page(host->m_page_serial) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
      webkit_script_message_reply_unref(m_reply);
      g_object_unref(m_context);
    }

    // Whether an answer would still reach the page that asked: read on the
    // engine's thread too, so that no work is done for a page gone.
    bool wanted() const { return m_host->asked_by_this_page(m_page); }

    void settle(const BridgeReply& answer) const {
      if (!wanted()) {
        return;
      }
      try {
        reply_with(m_reply, m_context, answer);
      } catch (const std::exception& e) {
        webkit_script_message_reply_return_error_message(m_reply, valid_utf8(e.what()).c_str());
      }
    }

  private:
    GtkWindowHost* m_host;
    WebKitScriptMessageReply* m_reply;
    JSCContext* m_context;
    unsigned m_page;
  };

  bool asked_by_this_page(unsigned page) const {
    return !m_closed.load() && page == m_page_serial.load();
  }

  struct EngineCall {
    GtkWindowHost* host;
    std::unique_ptr<PendingReply> reply; // made and let go on the main loop
    std::string json;
    bool conversion;    // writes fonts
    BridgeReply answer; // made on the engine's thread
  };

  void answer_on_engine_thread(WebKitScriptMessageReply* reply, JSCContext* context,
                               const std::string& method, const std::string& json) {
    if (m_engine == nullptr) {
      m_engine = g_thread_pool_new(on_engine_call, nullptr, 1, FALSE, nullptr);
    }
    const bool conversion = method == "convert_font" || method == "convert_fonts";
    auto call = std::make_unique<EngineCall>(EngineCall{
        this, std::make_unique<PendingReply>(this, reply, context), json, conversion, {}});
    ++m_engine_calls;
    m_conversions += conversion ? 1 : 0;
    handing_over(call.get());
    g_thread_pool_push(m_engine, call.release(), nullptr);
  }

  // On the engine's thread. A call queued for a page loaded again since, or
  // for a window that has closed, is not made: nobody would see its answer,
  // and a closed window must not keep the program converting what the page
  // had queued. The answer goes back through an idle source of the main
  // loop: g_main_context_invoke would run it right here, off the main loop,
  // whenever no thread owns the main context (as once the application has
  // stopped running it), and WebKit's replies are not thread-safe.
  static void on_engine_call(gpointer data, gpointer) {
    auto* call = static_cast<EngineCall*>(data);
    taken_over(call);
    if (call->reply->wanted()) {
      call->answer = answer_bridge_message(call->host->m_bridge, call->json); // never throws
    }
    handing_over(call);
    g_idle_add(on_engine_answer, call);
  }

  static gboolean on_engine_answer(gpointer data) {
    std::unique_ptr<EngineCall> call(static_cast<EngineCall*>(data));
    taken_over(call.get());
    --call->host->m_engine_calls;
    call->host->m_conversions -= call->conversion ? 1 : 0;
    call->reply->settle(call->answer);
    return G_SOURCE_REMOVE;
  }

  // Lets the calls already made finish on the engine's thread, then lets
  // go of their replies on this one; no answer goes to a closed window.
  void finish_engine_calls() {
    m_closed = true; // those still queued are not made
    if (m_engine != nullptr) {
      g_thread_pool_free(std::exchange(m_engine, nullptr), FALSE, TRUE);
    }
    while (m_engine_calls > 0) {
      g_main_context_iteration(nullptr, TRUE);
    }
  }

  // A dialog method is answered after its dialog has closed, from the main
  // loop: a dialog run inside WebKit's message handler nests a main loop in
  // it, and replies made from there have crashed the web view.
  void receive(WebKitScriptMessageReply* reply, JSCValue* message) {
    const auto json = take_string(jsc_value_to_json(message, 0));
    const auto method = bridge_method_of(json);
    JSCContext* context = jsc_value_get_context(message);
    if (PageState::is_state_method(method)) {
      reply_with(reply, context,
                 answer_bridge_message(
                     [this](const std::string& name, const Json& args) {
                       return m_page_state.answer(name, args);
                     },
                     json));
      return;
    }
    if (runs_on_engine_thread(method)) {
      answer_on_engine_thread(reply, context, method, json);
      return;
    }
    if (!Api::is_dialog_method(method)) {
      answer(reply, context, json);
      return;
    }
    auto pending = std::make_shared<PendingReply>(this, reply, context);
    auto closed = [this, pending, json] { pending->settle(answer_bridge_message(m_bridge, json)); };
    // With a dialog already showing, the second call gets the answer of a
    // cancelled dialog.
    if (!m_dialogs.open_for(method, closed)) {
      closed();
    }
  }

  void follow_link(const std::string& uri) {
    try {
      m_bridge("open_url", Json::array({uri}));
    } catch (const std::exception& e) {
      std::cerr << "Bağlantı açılamadı: " << e.what() << '\n';
    }
  }

  void decide(WebKitPolicyDecision* decision) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const std::string target =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    switch (judge_navigation(PAGE_URI, target)) {
    case NavigationVerdict::Allow:
      webkit_policy_decision_use(decision);
      return;
    case NavigationVerdict::OpenExternally:
      webkit_policy_decision_ignore(decision);
      follow_link(target);
      return;
    case NavigationVerdict::Refuse:
      webkit_policy_decision_ignore(decision);
      return;
    }
  }

  // Files handed over before the page has loaded wait for it.
  void hand_over(const Dropped& dropped) {
    if (m_view == nullptr) {
      return; // the window has closed
    }
    if (!m_page_loaded) {
      append_dropped(m_pending, dropped);
      return;
    }
    deliver_dropped_files(dropped);
  }

  void deliver_dropped_files(const Dropped& dropped) {
    {
      const std::lock_guard lock(m_guard_mutex);
      for (const auto& path : dropped.fonts) {
        m_guard.allow(path);
      }
    }
    const auto script = files_dropped_script(dropped);
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  // While dropped folders are searched the page says so, for a home folder
  // can take seconds before anything else shows.
  void tell_searching() {
    const int searching = m_drops.queue().folder_searches();
    if (m_view == nullptr || !m_page_loaded || searching == m_told_searching) {
      return;
    }
    m_told_searching = searching;
    const auto script = drops_searching_script(searching);
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  void register_page_scheme() {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, PAGE_SCHEME, on_page_request, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), PAGE_SCHEME);
  }

  // Only the files directly in the page's folder, by plain name, from the
  // program's own host name.
  void serve(WebKitURISchemeRequest* request) {
    const std::string host = [&] {
      GUri* uri =
          g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
      std::string name = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
      if (uri) {
        g_uri_unref(uri);
      }
      return name;
    }();
    const std::string name = [&] {
      std::string path = webkit_uri_scheme_request_get_path(request);
      return path.empty() ? std::string() : path.substr(1);
    }();
    if (host == "app" && name.starts_with("preview/") &&
        m_previews.serve(name.substr(std::string("preview/").size()), request)) {
      return;
    }
    const bool plain = !name.empty() && name.find('/') == std::string::npos &&
                       name.find('\\') == std::string::npos && name[0] != '.';
    GCharPtr file(g_build_filename(m_page_dir.c_str(), name.c_str(), nullptr));
    gchar* contents = nullptr;
    gsize length = 0;
    if (host != "app" || !plain || !g_file_get_contents(file.get(), &contents, &length, nullptr)) {
      GError* error =
          g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Sayfa dosyası yok: %s", name.c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    GInputStream* stream =
        g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length),
                                     page_file_type(name));
    g_object_unref(stream);
  }

  static void on_page_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<GtkWindowHost*>(self)->serve(request);
  }

  // Closing while a conversion runs asks first; the page says whether one
  // runs (body data-converting). A page that does not say so in a while (its
  // script busy, its process hung) does not keep the window open: then the
  // window asks only while a conversion call of the page is under way.
  void ask_before_closing() {
    if (m_closing_asked) {
      return; // asked already, and not yet answered
    }
    m_closing_asked = true;
    webkit_web_view_evaluate_javascript(m_view, "document.body.dataset.converting === 'true'", -1,
                                        nullptr, nullptr, nullptr, on_converting_known, this);
    m_page_silence = g_timeout_add(PAGE_ANSWER_WAIT_MS, on_page_silent, this);
  }

  void decide_closing(bool converting) {
    if (m_page_silence != 0) {
      g_source_remove(std::exchange(m_page_silence, 0));
    }
    if (converting) {
      confirm_close();
    } else {
      m_closing_confirmed = true;
      close_now();
    }
  }

  void confirm_close() {
    GtkWidget* dialog =
        gtk_message_dialog_new(GTK_WINDOW(m_window), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                               GTK_BUTTONS_NONE, "Dönüştürme sürüyor");
    gtk_window_set_title(GTK_WINDOW(dialog), "Ketrilo kapatılsın mı?");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog),
        "Pencere şimdi kapanırsa henüz dönüştürülmemiş fontlar dönüştürülmez.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Vazgeç", GTK_RESPONSE_CANCEL, "_Yine de kapat",
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    g_signal_connect(dialog, "response", G_CALLBACK(on_close_answer), this);
    gtk_widget_show(dialog);
  }

  // The page gets no answer any more from here on; the window itself goes
  // from the main loop, after the event or signal that closed it (a key
  // press on the closing question's button, the view's own "close") is done
  // with.
  void close_now() {
    if (m_window != nullptr) {
      m_closed = true;
      m_view = nullptr;
      destroy_later(std::exchange(m_window, nullptr));
    }
  }

  // Signal handlers: no exception may cross into GLib.

  static void on_activate(GApplication*, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    if (host->m_automation) {
      return; // the automation session makes the window
    }
    try {
      host->build_window();
      gtk_window_present(GTK_WINDOW(host->m_window));
    } catch (const std::exception& e) {
      std::cerr << "ketrilo: " << e.what() << '\n';
    }
  }

  // Files given on the command line, of this start or of a later one.
  static void on_open(GApplication* app, GFile** files, gint count, const gchar*, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    try {
      std::vector<std::string> uris;
      for (gint i = 0; i < count; ++i) {
        uris.push_back(take_string(g_file_get_uri(files[i])));
      }
      if (host->m_view == nullptr) {
        on_activate(app, self);
      } else if (host->m_window != nullptr) {
        gtk_window_present(GTK_WINDOW(host->m_window));
      }
      // Searched after the drops before them, as they are.
      host->m_drops.queue().add(local_paths(uris));
      host->tell_searching();
    } catch (const std::exception& e) {
      std::cerr << "Verilen dosyalar alınamadı: " << e.what() << '\n';
    }
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
      // A page loaded again (the page's own reload, or after its process
      // ended) gets no answers to the calls of the one before, and the files
      // handed over meanwhile wait for it.
      ++host->m_page_serial;
      host->m_page_loaded = false;
      host->m_told_searching = 0;
      return;
    }
    if (event != WEBKIT_LOAD_FINISHED || host->m_page_loaded) {
      return;
    }
    host->m_page_loaded = true;
    Dropped pending = std::exchange(host->m_pending, {});
    if (!pending.empty()) {
      try {
        host->deliver_dropped_files(pending);
      } catch (const std::exception& e) {
        std::cerr << "Verilen dosyalar alınamadı: " << e.what() << '\n';
      }
    }
    host->tell_searching();
  }

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    if (host->m_closing_confirmed || host->m_view == nullptr) {
      return FALSE;
    }
    host->ask_before_closing();
    return TRUE;
  }

  static void on_converting_known(GObject* view, GAsyncResult* result, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    GError* raw_error = nullptr;
    GObjectPtr<JSCValue> value(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
    GErrorPtr error(raw_error);
    if (host->m_page_silence == 0 || host->m_closing_confirmed) {
      return; // decided without the page already
    }
    host->decide_closing(value && jsc_value_is_boolean(value.get()) &&
                         jsc_value_to_boolean(value.get()));
  }

  static gboolean on_page_silent(gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    host->m_page_silence = 0;
    std::cerr << "Sayfa kapanma sorusuna yanıt vermedi.\n";
    host->decide_closing(host->m_conversions > 0);
    return G_SOURCE_REMOVE;
  }

  static void on_close_answer(GtkDialog* dialog, gint response, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    gtk_widget_hide(GTK_WIDGET(dialog));
    destroy_later(GTK_WIDGET(dialog));
    host->m_closing_asked = false;
    if (response == GTK_RESPONSE_ACCEPT) {
      host->m_closing_confirmed = true;
      host->close_now();
    }
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self) {
    try {
      static_cast<GtkWindowHost*>(self)->receive(reply, message);
    } catch (const std::exception& e) {
      // Only reached if building the reply itself failed; the page's promise
      // must still settle.
      webkit_script_message_reply_return_error_message(reply, valid_utf8(e.what()).c_str());
    }
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      return FALSE; // responses of the page's own navigations: WebKit's default
    }
    try {
      static_cast<GtkWindowHost*>(self)->decide(decision);
    } catch (const std::exception&) {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

  static void on_view_close(WebKitWebView*, gpointer self) {
    static_cast<GtkWindowHost*>(self)->close_now();
  }

  // The page's process ended (a crash, memory, or WebKit's own doing): the
  // page is loaded again and restores what it showed from the state it
  // kept here; when that keeps happening, the window says so instead.
  void page_ended(WebKitWebProcessTerminationReason reason) {
    std::cerr << "Sayfa işlemi sonlandı (neden " << static_cast<int>(reason) << ").\n";
    if (m_view == nullptr) {
      return; // closing
    }
    ++m_page_serial; // the calls still pending belong to the page that ended
    m_page_loaded = false;
    if (m_recovery.ended(PageRecovery::Clock::now()) == PageRecovery::Verdict::Reload) {
      load_page();
      return;
    }
    std::cerr << "Sayfa yeniden yüklenmiyor: kısa sürede ikinci kez kapandı.\n";
    gtk_stack_set_visible_child_name(GTK_STACK(m_stack), "lost");
    gtk_widget_grab_focus(m_reload_button);
  }

  void load_page() {
    gtk_stack_set_visible_child_name(GTK_STACK(m_stack), "page");
    webkit_web_view_load_uri(m_view, PAGE_URI);
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
  }

  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self) {
    static_cast<GtkWindowHost*>(self)->page_ended(reason);
  }

  static void on_reload_clicked(GtkButton*, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    if (host->m_view != nullptr) {
      host->m_recovery.retried();
      host->load_page();
    }
  }

  // The default menu offers Back, Forward and Reload, which make no sense for
  // a single-page window; text fields keep their own menu for copy and paste.
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer) {
    if (webkit_hit_test_result_context_is_editable(hit) ||
        webkit_hit_test_result_context_is_selection(hit)) {
      return FALSE;
    }
    webkit_context_menu_remove_all(menu);
    return TRUE;
  }

  // WebKit asks for the drag data while the pointer moves over the view;
  // the URI list is only noted here (folders are searched at the drop) and
  // WebKit still gets its data.
  static void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint,
                                    GtkSelectionData* data, guint, guint, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    if (host->m_drag_context.get() != context) {
      host->m_drag_context.reset(GDK_DRAG_CONTEXT(g_object_ref(context)));
      host->m_drops.queue().forget_drag();
    }
    gchar** uris = gtk_selection_data_get_uris(data);
    if (uris == nullptr) {
      return;
    }
    std::vector<std::string> list;
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
      list.emplace_back(*uri);
    }
    g_strfreev(uris);
    host->m_drops.queue().note_drag(std::move(list));
  }

  // A drop of local files goes to the page as a file selection; WebKit
  // would otherwise give the page only nameless File objects, never paths.
  // The folders are searched off the main loop, which hands the result over.
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                               gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    if (host->m_drag_context.get() != context) {
      return FALSE;
    }
    bool taken = false;
    try {
      taken = host->m_drops.queue().drop_dragged();
      if (taken) {
        host->tell_searching();
      }
    } catch (const std::exception& e) {
      std::cerr << "Bırakılan dosyalar alınamadı: " << e.what() << '\n';
    }
    if (!taken) {
      return FALSE;
    }
    host->m_drag_context.reset();
    gtk_drag_finish(context, TRUE, FALSE, time);
    return TRUE;
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self) {
    try {
      return static_cast<GtkWindowHost*>(self)->build_window();
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
      return nullptr;
    }
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "ketrilo");
    webkit_application_info_set_version(info, KETRILO_VERSION_MAJOR, KETRILO_VERSION_MINOR,
                                        KETRILO_VERSION_PATCH);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
  }

  bool m_automation;
  GObjectPtr<GtkApplication> m_app;
  bool m_page_loaded = false;
  // Raised at each load of the page and when its process ends; read by the
  // engine's thread as by the main loop.
  std::atomic<unsigned> m_page_serial = 0;
  std::atomic<bool> m_closed = false; // the window has closed: no answer goes to it
  PageState m_page_state;
  PageRecovery m_recovery;
  int m_engine_calls = 0; // made and not yet answered on the main loop
  int m_conversions = 0;  // of those, the conversions
  bool m_closing_confirmed = false;
  bool m_closing_asked = false; // asked to close, not yet decided or declined
  guint m_page_silence = 0;     // the wait for the page to say whether it converts
  int m_told_searching = 0;     // the folder searches the page was last told of
  Dropped m_pending;            // files given before the page had loaded
  WindowSettings m_settings;
  BridgeCall m_bridge; // guarded by m_guard; called on the main loop and the engine's thread
  std::mutex m_guard_mutex;
  BridgeGuard m_guard;
  GThreadPool* m_engine = nullptr; // one thread, made at the first engine call
  std::string m_bridge_source;
  std::string m_probe_source; // a driven run's own script, empty otherwise
  std::string m_page_dir;     // the folder of the page's files
  GtkDialogHost m_dialogs;
  PreviewFaces m_previews;
  GObjectPtr<WebKitUserContentManager> m_content;
  GtkWidget* m_window = nullptr;   // owned by GTK's list of toplevels
  WebKitWebView* m_view = nullptr; // owned by m_window
  GtkWidget* m_stack = nullptr;    // the page, or the page-lost message
  GtkWidget* m_reload_button = nullptr;
  GObjectPtr<GdkDragContext> m_drag_context; // the drag whose URI list m_drops noted
  // Dropped and given files, searched on a thread of their own rather than
  // the engine's, where a large folder would hold up the page's calls.
  MainLoopDrops m_drops; // goes first: no search hands anything over after
};

} // namespace

std::unique_ptr<WindowHost> make_gtk_window_host(bool automation) {
  if (!gtk_init_check(nullptr, nullptr)) {
    throw std::runtime_error("Ekrana bağlanılamadı: pencere açılamıyor.");
  }
  return std::make_unique<GtkWindowHost>(automation);
}

} // namespace app::desktop
