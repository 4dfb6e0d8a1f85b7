// The system on Linux: GLib for checksums, Base64 and the home folder (loaded
// when first needed), the XDG data folder, /proc for the program's file.

#include <cstdlib>
#include <memory>
#include <system_error>

#include "glib_loader.h"
#include "platform/platform.h"

namespace app::platform {

namespace fs = std::filesystem;

namespace {

// GLib allocates the texts it returns, so they go back through its own free. The function is
// looked up at deletion, which keeps the deleter stateless and a GlibText as small as a plain
// pointer.
struct GFreeDeleter {
  void operator()(void* memory) const { detail::glib().free(memory); }
};
using GlibText = std::unique_ptr<char, GFreeDeleter>;

} // namespace

std::string md5_hex(std::string_view bytes) {
  // The length is passed along, so zero bytes inside the data are hashed too instead of ending it.
  GlibText hex(detail::glib().compute_checksum_for_string(G_CHECKSUM_MD5, bytes.data(),
                                                          static_cast<gssize>(bytes.size())));
  return std::string(hex.get());
}

std::string base64(std::span<const std::uint8_t> bytes) {
  GlibText text(detail::glib().base64_encode(bytes.data(), bytes.size()));
  return std::string(text.get());
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so user_data_dir then falls back to the home
  // folder.
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

fs::path user_data_dir() {
  if (auto xdg = environment("XDG_DATA_HOME")) {
    return fs::path(*xdg);
  }
  return fs::path(detail::glib().get_home_dir()) / ".local" / "share";
}

fs::path program_file() {
  std::error_code error;
  // With the error argument a failed read does not throw; it becomes the empty path below.
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program;
}

std::vector<std::string> command_line(int argc, char** argv) {
  // Needs argc of at least 1; exactly 1 gives an empty list.
  return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace app::platform
