// Files on Windows: pages from VirtualAlloc, reads and writes through file
// handles opened by their UTF-16 names, temporary names from the system's
// random generator, the replacement by MoveFileExW.

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <string>
#include <system_error>

#include "file_io.h"
#include "font_file.h"
#include "sfnt/error.h"

namespace sfnt::detail {

namespace {

// Not in MinGW-w64's headers.
constexpr DWORD DISK_QUOTA_EXCEEDED = 1295;

// No sfnt font can be larger: its offsets are 32-bit.
constexpr std::uint64_t MAX_FONT_FILE_SIZE = UINT32_MAX;
// The most one ReadFile or WriteFile call is given.
constexpr DWORD MAX_CALL = DWORD{1} << 30;

std::size_t round_up(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

class Handle {
public:
  explicit Handle(HANDLE handle) : m_handle(handle) {}
  Handle(Handle&& other) noexcept : m_handle(other.m_handle) {
    other.m_handle = INVALID_HANDLE_VALUE;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid())
      ::CloseHandle(m_handle);
  }
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return m_handle; }
  // Closes now; false with the last error set when the system reports one.
  bool close() {
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

private:
  HANDLE m_handle;
};

std::string windows_reason(DWORD code) {
  switch (code) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH:
    return "dosya ya da klasör bulunamadı";
  case ERROR_ACCESS_DENIED:
  case ERROR_PRIVILEGE_NOT_HELD:
    return "erişim izni yok";
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_USER_MAPPED_FILE:
    return "dosya başka bir programda açık";
  case ERROR_DIRECTORY:
    return "yoldaki bir öğe klasör değil";
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return "diskte yer kalmadı";
  case ERROR_FILE_TOO_LARGE:
    return "dosya boyutu sınırı aşıldı";
  case DISK_QUOTA_EXCEEDED:
    return "disk kotası doldu";
  case ERROR_WRITE_PROTECT:
    return "disk yazmaya karşı korumalı";
  case ERROR_FILENAME_EXCED_RANGE:
  case ERROR_BUFFER_OVERFLOW:
    return "dosya adı çok uzun";
  case ERROR_INVALID_NAME:
  case ERROR_BAD_PATHNAME:
    return "dosya adı geçersiz";
  case ERROR_NOT_READY:
    return "sürücü hazır değil";
  case ERROR_CRC:
  case ERROR_READ_FAULT:
  case ERROR_WRITE_FAULT:
  case ERROR_GEN_FAILURE:
    return "giriş/çıkış hatası";
  case ERROR_TOO_MANY_OPEN_FILES:
    return "çok fazla açık dosya var";
  case ERROR_NOT_SAME_DEVICE:
    return "dosya başka bir diske taşınamıyor";
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    return "dosya zaten var";
  default:
    return "Windows hatası " + std::to_string(code);
  }
}

[[noreturn]] void read_failed(DWORD code) {
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
    throw Error("Dosya bulunamadı");
  throw Error("Dosya okunamadı: " + windows_reason(code));
}

[[noreturn]] void write_failed(const std::string& reason) {
  throw Error("Dosya yazılamadı: " + reason);
}

// Reads up to `n` bytes; fewer only at the end of the file.
std::size_t read_some(HANDLE file, std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n - done, MAX_CALL));
    if (!::ReadFile(file, out + done, ask, &got, nullptr))
      read_failed(::GetLastError());
    if (got == 0)
      break;
    done += got;
  }
  return done;
}

void write_all(HANDLE file, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, MAX_CALL));
    if (!::WriteFile(file, bytes.data() + done, ask, &wrote, nullptr))
      write_failed(windows_reason(::GetLastError()));
    done += wrote;
  }
}

// A file of a new name beside the destination, open for writing and shared
// with no one. Sets `path`.
Handle create_temporary(const std::filesystem::path& folder, const std::wstring& file_name,
                        std::filesystem::path& path) {
  static constexpr wchar_t LETTERS[] =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int ATTEMPTS = 100;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    UCHAR random[6];
    if (!BCRYPT_SUCCESS(
            ::BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      write_failed("rastgele bir geçici dosya adı alınamadı");
    std::wstring suffix;
    for (UCHAR r : random)
      suffix += LETTERS[r % (sizeof LETTERS / sizeof LETTERS[0] - 1)];
    path = folder / (L"." + file_name + L"." + suffix);
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid())
      return file;
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
      write_failed(windows_reason(code));
  }
  write_failed(windows_reason(ERROR_FILE_EXISTS));
}

// Why a file that could not be replaced was refused: a rename onto a file
// that another program holds open is denied access, which is not the
// reason the user can act on.
std::string replace_reason(const std::filesystem::path& destination, DWORD code) {
  if (code == ERROR_ACCESS_DENIED) {
    Handle probe(::CreateFileW(destination.c_str(), DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.valid() && ::GetLastError() == ERROR_SHARING_VIOLATION)
      return windows_reason(ERROR_SHARING_VIOLATION);
  }
  return windows_reason(code);
}

} // namespace

void PageUnmapper::operator()(void* pages) const noexcept {
  ::VirtualFree(pages, 0, MEM_RELEASE);
}

// Committed at once: the system gives zeroed pages on first touch, as mmap's.
// Large pages need a privilege users are not given, so none are asked for.
Pages map_pages(std::size_t capacity) {
  Pages pages;
  pages.usable = round_up(capacity, std::size_t{64} << 10);
  pages.length = pages.usable;
  pages.start = ::VirtualAlloc(nullptr, pages.length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (pages.start == nullptr)
    throw std::bad_alloc();
  return pages;
}

FileBlock read_font_file(const std::filesystem::path& path, SignatureCheck check) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    read_failed(::GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    throw Error("Dosya okunamadı: bu bir klasör");
  // Others may go on reading, writing or renaming it meanwhile, as on Linux.
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid())
    read_failed(::GetLastError());

  std::uint8_t head[12];
  const std::size_t head_size = read_some(file.get(), head, sizeof head);
  check(ByteView(head, head_size));

  LARGE_INTEGER size{};
  const bool sized = ::GetFileSizeEx(file.get(), &size) != 0 && size.QuadPart > 0;
  const auto file_size = sized ? static_cast<std::uint64_t>(size.QuadPart) : 0;
  if (file_size > MAX_FONT_FILE_SIZE)
    throw Error("Font dosyası bozuk: dosya 4 GB'tan büyük");
  const bool whole = file_size > head_size;
  FileBlock data(whole ? static_cast<std::size_t>(file_size) : head_size);
  data.append(ByteView(head, head_size));
  if (whole)
    data.resize(head_size +
                read_some(file.get(), data.data() + head_size, data.capacity() - head_size));
  std::uint8_t block[4096];
  while (const std::size_t got = read_some(file.get(), block, sizeof block)) {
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
  // A replaced file that was read-only stays so, as a replaced file keeps
  // its mode on Linux; its replacement takes the attribute at the end.
  const DWORD existing = ::GetFileAttributesW(destination.c_str());
  const bool replacing =
      existing != INVALID_FILE_ATTRIBUTES && !(existing & FILE_ATTRIBUTE_DIRECTORY);
  const bool read_only = replacing && (existing & FILE_ATTRIBUTE_READONLY);

  std::filesystem::path temp;
  Handle file = create_temporary(folder, destination.filename().wstring(), temp);
  bool done = false;
  struct TempRemover {
    const std::filesystem::path& path;
    const bool& done;
    ~TempRemover() {
      if (!done) {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
      }
    }
  } remover{temp, done};

  for (ByteView piece : pieces)
    write_all(file.get(), piece);
  if (!file.close())
    write_failed(windows_reason(::GetLastError()));
  if (read_only) {
    if (!::SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_READONLY) ||
        !::SetFileAttributesW(destination.c_str(), existing & ~DWORD{FILE_ATTRIBUTE_READONLY}))
      write_failed(windows_reason(::GetLastError()));
  }
  if (!::MoveFileExW(temp.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD code = ::GetLastError();
    if (read_only)
      ::SetFileAttributesW(destination.c_str(), existing);
    write_failed(replace_reason(destination, code));
  }
  done = true;
}

} // namespace sfnt::detail

namespace sfnt {

// The standard library reports some failures as errno values and others as
// the system's own codes.
std::string system_error_text(const std::error_code& error) {
  if (error.category() == std::generic_category())
    return detail::system_reason(error.value());
  return detail::windows_reason(static_cast<DWORD>(error.value()));
}

} // namespace sfnt
