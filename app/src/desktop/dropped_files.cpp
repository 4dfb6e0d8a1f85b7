#include "dropped_files.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "glib_ptr.h"

namespace app::desktop {

namespace {

namespace fs = std::filesystem;

bool is_font_name(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".ttf" || extension == ".otf";
}

// The font files under `folder`, in name order; a folder that cannot be
// read in part gives what could be read.
std::vector<std::string> fonts_in(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code error;
  const auto options = fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(folder, options, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) && is_font_name(it->path())) {
      found.push_back(it->path().string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

} // namespace

Dropped dropped_files(const std::vector<std::string>& uris) {
  Dropped dropped;
  std::set<std::string> seen;
  const auto add = [&](const std::string& path) {
    if (seen.insert(path).second) {
      dropped.fonts.push_back(path);
      return true;
    }
    return false;
  };
  for (const auto& uri : uris) {
    GCharPtr local(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
    if (!local) {
      continue;
    }
    const std::string path = local.get();
    std::error_code error;
    if (fs::is_directory(path, error)) {
      Dropped::Folder folder{path, 0};
      for (const auto& font : fonts_in(path)) {
        folder.fonts += add(font) ? 1 : 0;
      }
      dropped.folders.push_back(folder);
    } else if (fs::is_regular_file(path, error)) {
      if (is_font_name(path)) {
        add(path);
      } else if (std::find(dropped.skipped.begin(), dropped.skipped.end(), path) ==
                 dropped.skipped.end()) {
        dropped.skipped.push_back(path);
      }
    }
  }
  return dropped;
}

std::vector<std::string> dropped_file_paths(const std::vector<std::string>& uris) {
  return dropped_files(uris).fonts;
}

} // namespace app::desktop
