// The desktop's own launcher (GIO): hands a path or an address to the
// default application, never through a shell command line.

#include <memory>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "app/api.h"
#include "glib_loader.h"
#include "platform/platform.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Memory that GLib allocated goes back through GLib's own functions, here taken from the loaded
// table. unique_ptr skips the deleter for null, so a call that left no error frees nothing.
struct GErrorDeleter {
  void operator()(GError* error) const { detail::gio().error_free(error); }
};
struct GFreeDeleter {
  void operator()(char* text) const { detail::gio().free(text); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GlibText = std::unique_ptr<char, GFreeDeleter>;

// Why GIO could not open something, in Turkish: its own text follows the
// system's language, so only its code is shown beside ours.
std::string launch_failure(const GError* error) {
  if (error == nullptr) {
    return "bunu açacak bir uygulama bulunamadı ya da başlatılamadı";
  }
  // Codes are numbered separately in each error domain, so the G_IO_ERROR names below mean
  // something only once the domain is known to be GIO's.
  if (error->domain != detail::gio().io_error_quark()) {
    return fmt::format("bunu açacak uygulama başlatılamadı (sistem hata kodu {})", error->code);
  }
  const char* reason = nullptr;
  switch (error->code) {
  case G_IO_ERROR_NOT_SUPPORTED:
    reason = "bunu açacak bir uygulama bulunamadı";
    break;
  case G_IO_ERROR_NOT_FOUND:
    reason = "dosya ya da klasör bulunamadı";
    break;
  case G_IO_ERROR_PERMISSION_DENIED:
    reason = "erişim izni yok";
    break;
  default:
    reason = "bunu açacak bir uygulama bulunamadı ya da başlatılamadı";
    break;
  }
  return fmt::format("{} (GIO hata kodu {})", reason, error->code);
}

// Only `uri` reaches GIO; `what` is the text the user reads in the failure message.
void launch_default_for_uri(const char* uri, const std::string& what) {
  GError* raw_error = nullptr;
  const gboolean launched = detail::gio().app_info_launch_default_for_uri(uri, nullptr, &raw_error);
  // Owned before the result is checked, so the error is freed on the throwing path too.
  ErrorPtr error(raw_error);
  if (!launched) {
    throw std::runtime_error(fmt::format("“{}” açılamadı: {}.", what, launch_failure(error.get())));
  }
}

class GioLauncher final : public Launcher {
public:
  void open_path(const fs::path& path) override {
    // g_filename_to_uri accepts absolute paths only. Normalising also folds the dots away: "../b"
    // opened from /home/a becomes /home/b.
    const fs::path absolute = fs::absolute(path).lexically_normal();
    GError* raw_error = nullptr;
    GlibText uri(detail::gio().filename_to_uri(absolute.c_str(), nullptr, &raw_error));
    ErrorPtr error(raw_error);
    if (!uri) {
      throw std::runtime_error(fmt::format("{} açılamadı: {}", absolute.string(),
                                           error ? error->message : "bilinmeyen hata"));
    }
    launch_default_for_uri(uri.get(), absolute.string());
  }

  void open_url(const std::string& url) override { launch_default_for_uri(url.c_str(), url); }
};

} // namespace

namespace platform {

Launcher& default_launcher() {
  // Building the launcher touches no library; GIO is loaded at the first open call.
  static GioLauncher launcher;
  return launcher;
}

} // namespace platform

} // namespace app
