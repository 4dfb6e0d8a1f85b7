#pragma once

// The few text services the window's logic takes from the platform: UTF-8
// checks and file addresses. GLib gives them on Linux, the system on Windows.

#include <optional>
#include <string>

namespace app::desktop {

bool is_utf8(const std::string& text);

// `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(const std::string& text);

// The file:// address of an absolute path (UTF-8 on Windows, bytes on Linux);
// none when the system cannot make one.
std::optional<std::string> file_uri_of(const std::string& path);

// The local path a file:// address names; none for any other address.
std::optional<std::string> path_of_file_uri(const std::string& uri);

} // namespace app::desktop
