#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "font_file.h"
#include "sfnt/error.h"

namespace sfnt::detail {

namespace {

// No sfnt font can be larger: its offsets are 32-bit.
constexpr std::uint64_t MAX_FONT_FILE_SIZE = UINT32_MAX;

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  int get() const { return m_fd; }
  // Closes now; false with errno set when the system reports an error.
  bool close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

private:
  int m_fd;
};

[[noreturn]] void read_failed(int error_number) {
  if (error_number == ENOENT)
    throw Error("Dosya bulunamadı");
  throw Error("Dosya okunamadı: " + system_reason(error_number));
}

[[noreturn]] void write_failed(const std::string& reason) {
  throw Error("Dosya yazılamadı: " + reason);
}

// Reads up to `n` bytes; fewer only at the end of the file.
std::size_t read_some(int fd, std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, out + done, n - done);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      read_failed(errno);
    }
    if (got == 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// The mode a newly created file gets: what the process's umask leaves of
// 0666, read without changing the umask.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
      } catch (const std::exception&) {
        break;
      }
    }
  }
  return 0644;
}

} // namespace

std::string system_reason(int error_number) {
  switch (error_number) {
  case ENOENT:
    return "dosya ya da klasör bulunamadı";
  case EACCES:
  case EPERM:
    return "erişim izni yok";
  case EISDIR:
    return "bu bir klasör";
  case ENOTDIR:
    return "yoldaki bir öğe klasör değil";
  case ENOSPC:
    return "diskte yer kalmadı";
  case EFBIG:
    return "dosya boyutu sınırı aşıldı";
  case EDQUOT:
    return "disk kotası doldu";
  case EROFS:
    return "dosya sistemi salt okunur";
  case ENAMETOOLONG:
    return "dosya adı çok uzun";
  case EIO:
    return "giriş/çıkış hatası";
  case EMFILE:
  case ENFILE:
    return "çok fazla açık dosya var";
  case EBUSY:
  case ETXTBSY:
    return "dosya kullanımda";
  case ELOOP:
    return "yolda çok fazla sembolik bağ var";
  case EXDEV:
    return "dosya başka bir diske taşınamıyor";
  default:
    return "sistem hatası " + std::to_string(error_number) + " (" + std::strerror(error_number) +
           ")";
  }
}

FileBlock read_font_file(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    read_failed(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0)
    read_failed(errno);
  if (S_ISDIR(st.st_mode))
    read_failed(EISDIR);

  std::uint8_t head[12];
  const std::size_t head_size = read_some(fd.get(), head, sizeof head);
  check_font_signature(ByteView(head, head_size));

  // A regular file is read in one piece of its size; anything else, and
  // whatever a file gained meanwhile, in blocks until its end.
  const bool regular = S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > head_size;
  if (regular && static_cast<std::uint64_t>(st.st_size) > MAX_FONT_FILE_SIZE)
    throw Error("Font dosyası bozuk: dosya 4 GB'tan büyük");
  FileBlock data(regular ? static_cast<std::size_t>(st.st_size) : head_size);
  data.append(ByteView(head, head_size));
  if (regular)
    data.resize(head_size +
                read_some(fd.get(), data.data() + head_size, data.capacity() - head_size));
  std::uint8_t block[4096];
  while (const std::size_t got = read_some(fd.get(), block, sizeof block)) {
    if (data.size() + got > MAX_FONT_FILE_SIZE)
      throw Error("Font dosyası bozuk: dosya 4 GB'tan büyük");
    data.append(ByteView(block, got));
  }
  return data;
}

void replace_file(const std::filesystem::path& destination, std::span<const ByteView> pieces) {
  if (destination.filename().empty())
    write_failed("hedef bir dosya adı değil");
  const std::filesystem::path folder =
      destination.has_parent_path() ? destination.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ("." + destination.filename().string() + ".XXXXXX")).string();
  FileDescriptor fd(::mkstemp(temp.data()));
  if (fd.get() < 0)
    write_failed(system_reason(errno));

  bool done = false;
  struct TempRemover {
    const std::string& path;
    const bool& done;
    ~TempRemover() {
      if (!done)
        ::unlink(path.c_str());
    }
  } remover{temp, done};

  for (ByteView data : pieces) {
    std::size_t written = 0;
    while (written < data.size()) {
      const ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        write_failed(system_reason(errno));
      }
      written += static_cast<std::size_t>(n);
    }
  }
  // A file that is replaced keeps its permissions; a new one gets the usual.
  struct stat st {};
  const mode_t mode = (::stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                          ? (st.st_mode & 0777)
                          : new_file_mode();
  if (::fchmod(fd.get(), mode) != 0)
    write_failed(system_reason(errno));
  if (!fd.close())
    write_failed(system_reason(errno));
  if (::rename(temp.c_str(), destination.c_str()) != 0)
    write_failed(system_reason(errno));
  done = true;
}

} // namespace sfnt::detail

namespace sfnt {

std::string system_error_text(int error_number) {
  return detail::system_reason(error_number);
}

} // namespace sfnt
