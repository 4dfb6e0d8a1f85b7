#pragma once

// Helpers shared by the bridge's source files; not part of the bridge's API.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/api.h"
#include "turkify/convert.h"

namespace app::detail {

// {"success": false, "error": message}
Json failure(std::string_view message);

// Runs `body`; any std::exception becomes the failure object with its message.
// The one place where a bridge method turns errors into results.
template <class Body> Json failure_on_error(Body&& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    return failure(error.what());
  }
}

// The text of a JSON argument; CallError naming `what` when it is no text.
std::string text_arg(const Json& value, std::string_view what);
// A path argument (a JSON text) as a file-system path.
std::filesystem::path path_arg(const Json& value);
// The paths of a batch call: null counts as an empty list; anything else but
// a list is refused (a text would otherwise be taken letter by letter).
const Json& batch_paths(const Json& paths, std::string_view method);
// The options argument: null for the defaults, a bare placement text, or an
// object of "placement", "derive_marks", "outlines", "layout", "containers"
// and "circumflex"; anything else throws std::invalid_argument with a
// Turkish text.
turkify::Options options_arg(const Json& value);
// The last component of a path text, as the page passed it.
std::string file_name_of(const std::filesystem::path& path);

// The resource directory for a program whose file lies in `program_dir`:
// that folder when it holds index.html, else the installed data folder
// `<prefix>/share/ketrilo` beside it.
std::filesystem::path resource_dir_for(const std::filesystem::path& program_dir);

// The per-user application data directory (APPDATA when set and not empty).
std::filesystem::path app_data_dir();

} // namespace app::detail
