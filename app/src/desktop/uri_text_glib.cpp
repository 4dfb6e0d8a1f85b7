/*
 * Answers UTF-8 checks and file address conversions by passing them to GLib, turning a null result
 * into none.
 */
#include "glib_ptr.h"
#include "uri_text.h"

namespace app::desktop {

bool is_utf8(const std::string& text) {
  // With the length given, GLib also rejects text that has a null byte inside it.
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

std::string valid_utf8(const std::string& text) {
  return take_string(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

std::optional<std::string> file_uri_of(const std::string& path) {
  // GLib returns null for a path that is not absolute.
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) {
    return std::nullopt;
  }
  return std::string(uri.get());
}

std::optional<std::string> path_of_file_uri(const std::string& uri) {
  GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  if (!path) {
    return std::nullopt;
  }
  return std::string(path.get());
}

} // namespace app::desktop
