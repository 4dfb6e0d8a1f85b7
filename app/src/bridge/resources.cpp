// The resource directory: where the page files are found.

#include <system_error>

#include "app/api.h"
#include "internal.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The folder of the running program, as an absolute path.
fs::path program_dir() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) {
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
  return (detail::resource_dir_for(program_dir()) / relative).string();
}

} // namespace app
