// The resource directory: where the page files are found.

#include "app/api.h"
#include "internal.h"
#include "platform/platform.h"
#include "sfnt/path_text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The folder of the running program, as an absolute path.
fs::path program_dir() {
  const fs::path program = platform::program_file();
  if (program.empty()) {
    return fs::current_path();
  }
  return program.parent_path();
}

} // namespace

namespace detail {

fs::path resource_dir_for(const fs::path& program_dir) {
  if (fs::exists(program_dir / "index.html")) {
    return program_dir;
  }
  // Installed: <prefix>/bin/ketrilo and <prefix>/share/ketrilo/index.html.
  return program_dir.parent_path() / "share" / "ketrilo";
}

} // namespace detail

std::string resource_path(const std::string& relative) {
  return sfnt::utf8_of(detail::resource_dir_for(program_dir()) / sfnt::path_from_utf8(relative));
}

} // namespace app
