// The Win32 window host run as Ketrilo.exe runs it, with a web view that
// records: the page "loads" at once, says no conversion runs when asked, and
// the scripts the window gave it are written as a JSON list to the file
// KETRILO_PROBE_OUT names once the window has closed. Its arguments are
// files, as the program's are. Driven by window_check.py.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/api.h"
#include "win32_window_host.h"

namespace {

class RecordingView : public app::desktop::WebView {
public:
  RecordingView(const app::desktop::WebViewEvents& events, std::vector<std::string>& scripts)
      : m_events(events), m_scripts(scripts) {}
  void add_start_script(const std::string&) override {}
  void map_folder(const std::string&, const std::string&) override {}
  void navigate(const std::string&) override { m_events.loaded(); }
  void reload() override { m_events.loaded(); }
  void show(bool) override {}
  void post_json(const std::string&) override {}
  void run_script(const std::string& script) override { m_scripts.push_back(script); }
  void evaluate(const std::string&, std::function<void(const std::string&)> done) override {
    done("false");
  }
  void fit(int, int) override {}

private:
  app::desktop::WebViewEvents m_events;
  std::vector<std::string>& m_scripts;
};

} // namespace

int main(int argc, char** argv) {
  const wchar_t* out = _wgetenv(L"KETRILO_PROBE_OUT");
  if (out == nullptr) {
    return 2;
  }
  std::vector<std::string> scripts;
  int status = 0;
  {
    app::desktop::Win32WindowHost host([&](HWND, const app::desktop::WebViewEvents& events) {
      return std::make_unique<RecordingView>(events, scripts);
    });
    app::desktop::WindowSettings settings;
    settings.title = "Ketrilo — Türkçe Font";
    settings.width = 640;
    settings.height = 480;
    settings.background = "#f8fafc";
    settings.page = app::resource_path("index.html");
    settings.bridge_script = app::resource_path("bridge.js");
    host.open_window(settings, [](const std::string&, const app::Json&) { return app::Json(); });
    status = host.run(argc, argv);
  }
  std::ofstream(std::filesystem::path(out), std::ios::binary) << app::Json(scripts).dump();
  return status;
}
