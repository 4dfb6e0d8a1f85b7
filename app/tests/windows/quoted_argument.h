#pragma once

// One argument of a command line, quoted so that CommandLineToArgvW reads it
// back as it was: backslashes doubled only before a quote or the closing one.

#include <cstddef>
#include <string>

namespace app::testing {

inline std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

} // namespace app::testing
