#include "dropped_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "glib_ptr.h"

namespace app::desktop {

std::vector<std::string> dropped_file_paths(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const auto& uri : uris) {
    GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
    if (!path) {
      continue;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path.get(), error)) {
      continue;
    }
    if (std::find(paths.begin(), paths.end(), path.get()) == paths.end()) {
      paths.emplace_back(path.get());
    }
  }
  return paths;
}

} // namespace app::desktop
