/*
 * Fills two tables of GLib and GIO function pointers at run time. The first call of an accessor
 * opens its library, binds each symbol by name and keeps the table in a function-local static,
 * which later calls return. If loading throws, the static stays unset and the next call tries
 * again.
 */
#include "glib_loader.h"

#include <stdexcept>
#include <string>

#include <dlfcn.h>
#include <fmt/format.h>

namespace app::detail {

namespace {

// The stable sonames of GLib 2 and GIO 2.
constexpr const char* GLIB_LIBRARY = "libglib-2.0.so.0";
constexpr const char* GIO_LIBRARY = "libgio-2.0.so.0";

// dlerror describes the latest dl failure and clears it, so this must run before another dl call.
[[noreturn]] void not_loaded(const char* library) {
  const char* reason = ::dlerror();
  throw std::runtime_error(
      fmt::format("{} yüklenemedi: {}", library, reason ? reason : "bilinmeyen hata"));
}

class Library {
public:
  explicit Library(const char* name) : m_name(name), m_handle(::dlopen(name, RTLD_NOW)) {
    if (!m_handle) {
      not_loaded(m_name);
    }
  }

  // The function `symbol`, with the type its header gives it.
  template <typename Function> void bind(Function& function, const char* symbol) const {
    void* address = ::dlsym(m_handle, symbol);
    if (!address) {
      not_loaded(m_name);
    }
    // The pointer's type comes from the header, but nothing checks that the symbol's name belongs
    // to the field it fills; keep the pairs matched.
    function = reinterpret_cast<Function>(address);
  }

private:
  const char* m_name;
  void* m_handle; // never closed: the functions are used until the process ends
};

GlibFunctions load_glib() {
  const Library library(GLIB_LIBRARY);
  GlibFunctions f{};
  library.bind(f.free, "g_free");
  library.bind(f.get_home_dir, "g_get_home_dir");
  library.bind(f.compute_checksum_for_string, "g_compute_checksum_for_string");
  library.bind(f.base64_encode, "g_base64_encode");
  return f;
}

GioFunctions load_gio() {
  const Library library(GIO_LIBRARY);
  GioFunctions f{};
  // g_free is GLib's; dlsym finds it through GIO's handle because it also searches the library's
  // dependencies.
  library.bind(f.free, "g_free");
  library.bind(f.error_free, "g_error_free");
  library.bind(f.filename_to_uri, "g_filename_to_uri");
  library.bind(f.app_info_launch_default_for_uri, "g_app_info_launch_default_for_uri");
  library.bind(f.io_error_quark, "g_io_error_quark");
  return f;
}

} // namespace

const GlibFunctions& glib() {
  static const GlibFunctions functions = load_glib();
  return functions;
}

const GioFunctions& gio() {
  static const GioFunctions functions = load_gio();
  return functions;
}

} // namespace app::detail
