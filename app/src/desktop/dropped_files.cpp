#include "dropped_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "sfnt/font.h"
#include "sfnt/path_text.h"
#include "turkify/convert.h"
#include "uri_text.h"

namespace app::desktop {

namespace {

namespace fs = std::filesystem;

bool is_font_name(const fs::path& path) {
  std::string extension = sfnt::utf8_of(path.extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Fonts, collections and web fonts: the window opens every container.
  return extension == ".ttf" || extension == ".otf" || extension == ".ttc" || extension == ".otc" ||
         extension == ".woff" || extension == ".woff2";
}

bool family_ends_in_tr(const fs::path& file) {
  try {
    for (const auto& record : sfnt::Font::open(file).name_records()) {
      if (record.name_id == 1 || record.name_id == 16) {
        const std::string family = record.decode();
        if (family.size() > 3 && family.ends_with(" TR")) {
          return true;
        }
      }
    }
  } catch (const std::exception&) {
    // not a font this program wrote
  }
  return false;
}

// A copy this program wrote: named as a conversion names it, beside its
// source, with a family that ends in " TR". Dropping the folder again must
// not list it as a font of its own.
bool is_own_copy(const fs::path& file) {
  const auto source = turkify::source_file_name_of(sfnt::utf8_of(file.filename()));
  if (!source) {
    return false;
  }
  std::error_code error;
  const fs::path beside = file.parent_path() / sfnt::path_from_utf8(*source);
  return fs::is_regular_file(beside, error) && family_ends_in_tr(file);
}

// The font files under `folder`, in name order, without the copies this
// program wrote (counted in `copies`); a folder that cannot be read in part
// gives what could be read.
std::vector<std::string> fonts_in(const fs::path& folder, const std::atomic<bool>* stop,
                                  int& copies) {
  std::vector<std::string> found;
  std::error_code error;
  const auto options = fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(folder, options, error), end;
       !error && it != end && !(stop != nullptr && *stop); it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) && is_font_name(it->path())) {
      if (is_own_copy(it->path())) {
        ++copies;
      } else {
        found.push_back(sfnt::utf8_of(it->path()));
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

} // namespace

Dropped dropped_paths(const std::vector<std::string>& paths, const std::atomic<bool>* stop) {
  Dropped dropped;
  std::set<std::string> seen;
  const auto add = [&](const std::string& path) {
    if (seen.insert(path).second) {
      dropped.fonts.push_back(path);
      return true;
    }
    return false;
  };
  for (const auto& path : paths) {
    const fs::path file = sfnt::path_from_utf8(path);
    std::error_code error;
    if (fs::is_directory(file, error)) {
      Dropped::Folder folder{path, 0, 0};
      for (const auto& font : fonts_in(file, stop, folder.copies)) {
        folder.fonts += add(font) ? 1 : 0;
      }
      dropped.folders.push_back(folder);
    } else if (fs::is_regular_file(file, error)) {
      if (is_font_name(file)) {
        add(path);
      } else if (std::find(dropped.skipped.begin(), dropped.skipped.end(), path) ==
                 dropped.skipped.end()) {
        dropped.skipped.push_back(path);
      }
    }
  }
  return dropped;
}

bool names_local_files(const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
    const fs::path file = sfnt::path_from_utf8(path);
    std::error_code error;
    return fs::is_directory(file, error) || fs::is_regular_file(file, error);
  });
}

std::vector<std::string> local_paths(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const auto& uri : uris) {
    if (auto path = path_of_file_uri(uri)) {
      paths.push_back(std::move(*path));
    }
  }
  return paths;
}

// The two must be different objects, since a vector may not insert a range of its own elements.
void append_dropped(Dropped& into, const Dropped& more) {
  into.fonts.insert(into.fonts.end(), more.fonts.begin(), more.fonts.end());
  into.folders.insert(into.folders.end(), more.folders.begin(), more.folders.end());
  into.skipped.insert(into.skipped.end(), more.skipped.begin(), more.skipped.end());
}

} // namespace app::desktop
