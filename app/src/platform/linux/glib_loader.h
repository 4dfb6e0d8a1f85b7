#pragma once

// GLib and GIO, loaded the first time a bridge method needs them (preview,
// opening folders and addresses), so that a program that only analyses and
// converts fonts, such as the command-line tool, starts without them.

#include <gio/gio.h>
#include <glib.h>

namespace app::detail {

struct GlibFunctions {
  decltype(&::g_free) free;
  decltype(&::g_get_home_dir) get_home_dir;
  decltype(&::g_compute_checksum_for_string) compute_checksum_for_string;
  decltype(&::g_base64_encode) base64_encode;
};

struct GioFunctions {
  decltype(&::g_free) free;
  decltype(&::g_error_free) error_free;
  decltype(&::g_filename_to_uri) filename_to_uri;
  decltype(&::g_app_info_launch_default_for_uri) app_info_launch_default_for_uri;
  decltype(&::g_io_error_quark) io_error_quark;
};

// The functions, from the library already in the process or loaded now; the
// library stays loaded. Throws std::runtime_error (Turkish) when the library
// or one of its functions cannot be found.
const GlibFunctions& glib();
const GioFunctions& gio();

} // namespace app::detail
