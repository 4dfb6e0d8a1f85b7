// Files on Linux and other POSIX systems: pages from mmap, reads and writes
// through file descriptors, temporary names from getrandom.

#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "font_file.h"
#include "sfnt/error.h"

namespace sfnt::detail {

namespace {

constexpr std::size_t PAGE = std::size_t{4} << 10;
constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
// From this size on a block is laid on large pages: the memory lost to
// rounding up is at most what the block itself holds.
constexpr std::size_t LARGE_BLOCK = std::size_t{1} << 20;

std::size_t round_up(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

} // namespace

void PageUnmapper::operator()(void* pages) const noexcept {
  ::munmap(pages, length);
}

Pages map_pages(std::size_t capacity) {
  const bool large = capacity >= LARGE_BLOCK;
  Pages pages;
  pages.usable = round_up(capacity, large ? LARGE_PAGE : PAGE);
  // A large block takes a large page's worth more, to start on a boundary.
  pages.length = large ? pages.usable + LARGE_PAGE : pages.usable;
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (large ? 0 : MAP_POPULATE);
  pages.start = ::mmap(nullptr, pages.length, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (pages.start == MAP_FAILED)
    throw std::bad_alloc();
  if (large) {
    const auto start = reinterpret_cast<std::uintptr_t>(pages.start);
    pages.offset = round_up(start, LARGE_PAGE) - start;
    // Advice only: where large pages cannot be had, ordinary ones serve.
    ::madvise(static_cast<std::uint8_t*>(pages.start) + pages.offset, pages.usable, MADV_HUGEPAGE);
  }
  return pages;
}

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

// Writes the pieces in order, as many in one system call as it takes: a
// font is written as some thirty pieces, and each call costs more than
// copying a small table.
void write_pieces(int fd, std::span<const ByteView> pieces) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (ByteView piece : pieces)
    if (!piece.empty())
      left.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
  std::size_t next = 0;
  while (next < left.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - next, IOV_MAX));
    const ssize_t n = ::writev(fd, left.data() + next, count);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      write_failed(system_reason(errno));
    }
    // Skips what was written, of whole pieces and of a piece cut short.
    auto written = static_cast<std::size_t>(n);
    while (next < left.size() && written >= left[next].iov_len)
      written -= left[next++].iov_len;
    if (written > 0) {
      left[next].iov_base = static_cast<std::uint8_t*>(left[next].iov_base) + written;
      left[next].iov_len -= written;
    }
  }
}

// Creates a file of a new name beside the destination, for writing, with
// `mode` less the umask. With 0666 the system gives it the mode every new
// file gets, where mkstemp would give 0600 and the umask could not be read
// back without a read of /proc or changing it for every thread. Sets
// `path`; -1 with errno set on failure.
constexpr std::size_t TEMPORARY_NAME_ROOM = 255 - 8; // less ".", "." and six letters

int create_temporary(const std::filesystem::path& folder, const std::string& file_name, mode_t mode,
                     std::string& path) {
  static constexpr char LETTERS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int ATTEMPTS = 100;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    std::uint8_t random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
      return -1;
    std::string suffix;
    for (std::uint8_t r : random)
      suffix += LETTERS[r % (sizeof LETTERS - 1)];
    // Within the 255 bytes a name may have, whatever the destination's length.
    path = (folder / ("." + file_name.substr(0, TEMPORARY_NAME_ROOM) + "." + suffix)).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  errno = EEXIST;
  return -1;
}

} // namespace

FileBlock read_font_file(const std::filesystem::path& path, SignatureCheck check) {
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
  check(ByteView(head, head_size));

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
  // A new file is written with the mode new files get. A file that is
  // replaced keeps its permissions: its replacement is written privately and
  // takes them at the end, so it is never more open than the file it replaces.
  struct stat existing {};
  const bool replacing = ::stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  std::string temp;
  FileDescriptor fd(
      create_temporary(folder, destination.filename().string(), replacing ? 0600 : 0666, temp));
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

  write_pieces(fd.get(), pieces);
  if (replacing && ::fchmod(fd.get(), existing.st_mode & 0777) != 0)
    write_failed(system_reason(errno));
  if (!fd.close())
    write_failed(system_reason(errno));
  if (::rename(temp.c_str(), destination.c_str()) != 0)
    write_failed(system_reason(errno));
  done = true;
}

} // namespace sfnt::detail

namespace sfnt {

std::string system_error_text(const std::error_code& error) {
  return detail::system_reason(error.value());
}

} // namespace sfnt
