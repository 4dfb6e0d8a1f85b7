// UTF-8 checks through the system's code page conversion, file addresses
// through the shell's own.

#include <windows.h>

#include <shlwapi.h>

#include <string>

#include "uri_text.h"

namespace app::desktop {

namespace {

// Converts in two passes: the first call only measures, the second fills. With
// MB_ERR_INVALID_CHARS an invalid sequence makes the measuring call return 0, so an empty result
// for text that is not empty means invalid input; is_utf8 relies on this.
std::wstring wide_of(const std::string& text, DWORD flags) {
  // The system call fails on a length of 0, so empty text is answered here.
  if (text.empty()) {
    return {};
  }
  const int size =
      ::MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (size > 0) {
    ::MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), wide.data(),
                          size);
  }
  return wide;
}

std::string narrow_of(const std::wstring& wide) {
  if (wide.empty()) {
    return {};
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

} // namespace

bool is_utf8(const std::string& text) {
  // Empty text is valid but also converts to an empty string, so it has to be accepted before the
  // conversion is looked at.
  return text.empty() || !wide_of(text, MB_ERR_INVALID_CHARS).empty();
}

// Without MB_ERR_INVALID_CHARS the system decodes every invalid sequence
// as U+FFFD.
std::string valid_utf8(const std::string& text) {
  return is_utf8(text) ? text : narrow_of(wide_of(text, 0));
}

std::optional<std::string> file_uri_of(const std::string& path) {
  if (!is_utf8(path)) {
    return std::nullopt;
  }
  const std::wstring wide = wide_of(path, 0);
  // Each letter escaped takes at most three, plus "file:///".
  std::wstring uri(wide.size() * 3 + 16, L'\0');
  // Goes in as the room in the buffer, counted in wide characters, and comes back as the length
  // written without the closing null; the resize below cuts the unused tail off.
  DWORD length = static_cast<DWORD>(uri.size());
  if (FAILED(::UrlCreateFromPathW(wide.c_str(), uri.data(), &length, 0))) {
    return std::nullopt;
  }
  uri.resize(length);
  return narrow_of(uri);
}

std::optional<std::string> path_of_file_uri(const std::string& uri) {
  if (!is_utf8(uri) || uri.size() < 5 || ::_strnicmp(uri.c_str(), "file:", 5) != 0) {
    return std::nullopt;
  }
  const std::wstring wide = wide_of(uri, 0);
  // The extra place is for the closing null: a 16-character address gets a buffer of 17.
  std::wstring path(wide.size() + 1, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (FAILED(::PathCreateFromUrlW(wide.c_str(), path.data(), &length, 0))) {
    return std::nullopt;
  }
  path.resize(length);
  return narrow_of(path);
}

} // namespace app::desktop
