/*
 * Converts UTF-8 text to UTF-16 units first, then writes those out high byte first or passes them
 * to the Mac Roman code page. Each API conversion runs twice, once to learn the size and once to
 * fill the buffer.
 */
#include <windows.h>

#include <stdexcept>
#include <string_view>

#include "text_encoding.h"

namespace sfnt::testing {

using Bytes = std::vector<std::uint8_t>;

namespace {

// Windows' code page of Mac Roman.
constexpr UINT MAC_ROMAN = 10000;

[[noreturn]] void not_representable(const std::string& text, const char* to) {
  throw std::invalid_argument("FontBuilder: text not representable as " + std::string(to) + ": " +
                              text);
}

} // namespace

Bytes system_encode(const std::string& text, const char* to) {
  // MultiByteToWideChar fails on a zero length, which would look like invalid text below.
  if (text.empty())
    return {};
  const int length = static_cast<int>(text.size());
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 return 0 instead of being replaced.
  const int units =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (units == 0)
    not_representable(text, to);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), units);
  Bytes out;
  if (std::string_view(to) == "UTF-16BE") {
    // wchar_t is one UTF-16 unit here, so surrogate pairs pass through as two; "A" becomes 00 41.
    for (wchar_t unit : wide) {
      out.push_back(static_cast<std::uint8_t>(unit >> 8));
      out.push_back(static_cast<std::uint8_t>(unit));
    }
    return out;
  }
  if (std::string_view(to) != "MACINTOSH")
    throw std::invalid_argument("FontBuilder: no system encoding " + std::string(to));
  BOOL lost = FALSE;
  // Without WC_NO_BEST_FIT_CHARS a lookalike could replace a missing character unnoticed; with it
  // the default character is used and lost is set.
  const int size = ::WideCharToMultiByte(MAC_ROMAN, WC_NO_BEST_FIT_CHARS, wide.data(), units,
                                         nullptr, 0, nullptr, &lost);
  if (size == 0 || lost)
    not_representable(text, to);
  out.resize(static_cast<std::size_t>(size));
  ::WideCharToMultiByte(MAC_ROMAN, WC_NO_BEST_FIT_CHARS, wide.data(), units,
                        reinterpret_cast<char*>(out.data()), size, nullptr, nullptr);
  return out;
}

} // namespace sfnt::testing
