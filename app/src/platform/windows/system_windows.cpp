// The system on Windows: the crypto API for MD5 and Base64, the environment
// and the command line read as UTF-16, the known folders, the module's file.

#include <windows.h>

#include <bcrypt.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/platform.h"
#include "sfnt/path_text.h"

namespace app::platform {

namespace fs = std::filesystem;

namespace {

// Converts in two passes: the first, without a buffer, returns the number of bytes needed, and the
// second fills a string of that size. The length is explicit, so the text needs no terminating
// zero and none ends up in the result.
std::string utf8_of(const wchar_t* text, std::size_t length) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered before the
  // call.
  if (length == 0) {
    return {};
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr,
                        nullptr);
  return out;
}

// Being noreturn, it ends the failing branches of md5_hex and base64: the code after such a check
// may rely on the call having succeeded.
[[noreturn]] void crypto_failed(const char* what) {
  throw std::runtime_error(std::string(what) + " hesaplanamadı (Windows şifreleme hizmeti)");
}

struct AlgorithmCloser {
  void operator()(void* algorithm) const {
    ::BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm), 0);
  }
};
// BCrypt handles are plain pointers, so a unique_ptr to void can own them; these deleters cast
// back to the handle type and ignore the closing status.
struct HashCloser {
  void operator()(void* hash) const { ::BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(hash)); }
};

} // namespace

std::string md5_hex(std::string_view bytes) {
  BCRYPT_ALG_HANDLE raw_algorithm = nullptr;
  if (!BCRYPT_SUCCESS(
          ::BCryptOpenAlgorithmProvider(&raw_algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    crypto_failed("MD5");
  }
  // Owned before the hash exists, so a failure further down still closes it. Locals are destroyed
  // in reverse order, so the hash goes before its algorithm.
  const std::unique_ptr<void, AlgorithmCloser> algorithm(raw_algorithm);
  BCRYPT_HASH_HANDLE raw_hash = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(raw_algorithm, &raw_hash, nullptr, 0, nullptr, 0, 0))) {
    crypto_failed("MD5");
  }
  const std::unique_ptr<void, HashCloser> hash(raw_hash);
  // An MD5 digest is 16 bytes, which become 32 hex digits.
  UCHAR digest[16];
  if (!BCRYPT_SUCCESS(::BCryptHashData(raw_hash,
                                       reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                       static_cast<ULONG>(bytes.size()), 0)) ||
      !BCRYPT_SUCCESS(::BCryptFinishHash(raw_hash, digest, sizeof digest, 0))) {
    crypto_failed("MD5");
  }
  std::string hex;
  for (UCHAR byte : digest) {
    // Two digits and the terminating zero; the padding in the format turns the byte 10 into "0a"
    // rather than "a".
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    return {};
  }
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  // The measuring call counts the terminating zero and the writing call does not. For 3 bytes of
  // input, size is 5 after the first call and 4 after the second, hence the final resize.
  DWORD size = 0;
  if (!::CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()), flags, nullptr,
                              &size)) {
    crypto_failed("Base64");
  }
  std::string text(size, '\0');
  if (!::CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()), flags, text.data(),
                              &size)) {
    crypto_failed("Base64");
  }
  text.resize(size); // without the terminating zero
  return text;
}

std::optional<std::string> environment(const char* name) {
  const fs::path wide_name = sfnt::path_from_utf8(name);
  const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  // The size includes the terminating zero: 0 means the variable is not set and 1 means it is
  // empty. Both give none, as on Linux.
  if (size <= 1) {
    return std::nullopt;
  }
  std::wstring value(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  // On success the length leaves out the terminating zero and so stays below size. A larger number
  // means the value grew between the two calls and was not copied, which is answered as none.
  if (length == 0 || length >= size) {
    return std::nullopt;
  }
  return utf8_of(value.data(), length);
}

fs::path user_data_dir() {
  PWSTR folder = nullptr;
  if (FAILED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder))) {
    ::CoTaskMemFree(folder);
    throw std::runtime_error("Kullanıcının uygulama verisi klasörü bulunamadı");
  }
  // The path takes its own copy of the text, so the shell's memory can be released right after it.
  // The failure branch releases the pointer too before it throws.
  fs::path path(folder);
  ::CoTaskMemFree(folder);
  return path;
}

fs::path program_file() {
  // A name that does not fit is cut short and the returned length equals the buffer size. Only a
  // length below the size therefore proves the name whole; otherwise the buffer doubles, from 260
  // to 520 to 1040 characters, and the call is repeated.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
      return {};
    }
    if (length < name.size()) {
      name.resize(length);
      return fs::path(name);
    }
    name.resize(name.size() * 2);
  }
}

// The arguments as the system holds them, in UTF-16: main's are in the ANSI
// code page, which has no ı, ş or ğ. The output is UTF-8 with the same line
// ends as on Linux, so a program reading it gets the same bytes.
std::vector<std::string> command_line(int, char**) {
  ::SetConsoleOutputCP(CP_UTF8);
  // In text mode the C runtime would write each \n as \r\n; binary mode passes the bytes through
  // unchanged.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  // Starts at 1 to leave out the program's name. If the split failed, words is null and the list
  // stays empty.
  for (int i = 1; words != nullptr && i < count; ++i) {
    args.push_back(utf8_of(words[i], std::wcslen(words[i])));
  }
  ::LocalFree(words);
  return args;
}

} // namespace app::platform
