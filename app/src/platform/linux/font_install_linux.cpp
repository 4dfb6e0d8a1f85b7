// Installing a font for the user on Linux: a copy in the XDG fonts folder
// ($XDG_DATA_HOME/fonts, else ~/.local/share/fonts), written beside its
// place under a temporary name and renamed over it, then fontconfig's cache
// of that folder made again with fc-cache (run directly, no shell).

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/install_failure.h"
#include "platform/platform.h"

extern char** environ;

namespace app::platform {

namespace fs = std::filesystem;

namespace {

// The system's reason in Turkish, with its code; the system's own text
// follows its language.
const char* reason_of(int code) {
  const char* reason = nullptr;
  switch (code) {
  case EACCES:
  case EPERM:
    reason = "yazma izni yok";
    break;
  case ENOSPC:
    reason = "diskte yer kalmadı";
    break;
  case EDQUOT:
    reason = "disk kotası doldu";
    break;
  case EROFS:
    reason = "disk salt okunur";
    break;
  case ENOENT:
    reason = "dosya ya da klasör yok";
    break;
  case ENOTDIR:
    reason = "yolun bir parçası klasör değil";
    break;
  default:
    reason = "sistem hatası";
    break;
  }
  return reason;
}

[[noreturn]] void fail(std::string_view what, const fs::path& where, int code) {
  throw_install_failure(what, where, reason_of(code), static_cast<unsigned long>(code));
}

std::string read_all(const fs::path& font) {
  errno = 0;
  auto bytes = read_font_bytes(font);
  if (!bytes) {
    fail("Yüklenecek font okunamadı", font, errno != 0 ? errno : ENOENT);
  }
  return std::move(*bytes);
}

// Writes `bytes` to a new file in `dir` and returns its path; the file is
// complete and on disk before it is renamed into place.
fs::path write_temporary(const fs::path& dir, const fs::path& name, const std::string& bytes) {
  std::string pattern = (dir / ("." + name.string() + ".ketrilo-XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    fail("Font klasörüne yazılamadı", dir, errno);
  }
  const fs::path temporary(pattern);
  std::size_t written = 0;
  int error = 0;
  while (written < bytes.size() && error == 0) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno != EINTR) {
      error = errno;
    } else if (count > 0) {
      written += static_cast<std::size_t>(count);
    }
  }
  if (error == 0 && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) {
    error = errno;
  }
  if (::close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    fail("Font klasörüne yazılamadı", dir, error);
  }
  return temporary;
}

// fontconfig notices a changed folder by itself; its cache made now saves
// every program the rescan. A system without fc-cache is no error.
void refresh_font_cache(const fs::path& dir) {
  std::string program = "fc-cache";
  std::string folder = dir.string();
  std::vector<char*> argv = {program.data(), folder.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

} // namespace

fs::path user_fonts_dir() {
  return user_data_dir() / "fonts";
}

fs::path install_user_font(const fs::path& font) {
  const std::string bytes = read_all(font);
  const fs::path dir = user_fonts_dir();
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) {
    fail("Font klasörü oluşturulamadı", dir, error.value());
  }
  const fs::path target = dir / font.filename();
  const fs::path temporary = write_temporary(dir, font.filename(), bytes);
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    fail("Font klasörüne yazılamadı", dir, code);
  }
  refresh_font_cache(dir);
  return target;
}

} // namespace app::platform
