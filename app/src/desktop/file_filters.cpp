/*
 * Cuts the last parentheses of a filter text at semicolons into trimmed glob patterns, with
 * letters widened to both cases on request. A parsed filter has at least one pattern.
 */
#include "file_filters.h"

#include <cctype>

namespace app::desktop {

namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> split_patterns(const std::string& list, bool fold_case) {
  std::vector<std::string> patterns;
  std::size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop. "*.ttf;" gives an empty second
  // piece, dropped below.
  while (start <= list.size()) {
    auto end = list.find(';', start);
    if (end == std::string::npos) {
      end = list.size();
    }
    auto pattern = trim(list.substr(start, end - start));
    if (pattern == "*.*") {
      pattern = "*";
    }
    if (!pattern.empty()) {
      patterns.push_back(fold_case ? case_insensitive_glob(pattern) : pattern);
    }
    start = end + 1;
  }
  return patterns;
}

} // namespace

std::string case_insensitive_glob(const std::string& pattern) {
  std::string glob;
  bool in_brackets = false;
  for (const char c : pattern) {
    const auto uc = static_cast<unsigned char>(c);
    // Letters inside brackets are copied, as folding them would nest brackets: "[ab]x" becomes
    // "[ab][xX]". Bytes from 0x80 up belong to multi-byte UTF-8 characters and must not be split.
    if (in_brackets || !std::isalpha(uc) || uc >= 0x80) {
      glob += c;
      if (c == '[') {
        in_brackets = true;
      } else if (c == ']') {
        in_brackets = false;
      }
      continue;
    }
    glob += '[';
    glob += static_cast<char>(std::tolower(uc));
    glob += static_cast<char>(std::toupper(uc));
    glob += ']';
  }
  return glob;
}

FileFilter parse_file_filter(const std::string& text, bool fold_case) {
  FileFilter filter{text, {}};
  // Searching from the end leaves earlier parentheses to the label: "Font (eski) (*.ttf)" gives
  // *.ttf.
  const auto open = text.rfind('(');
  const auto close = text.rfind(')');
  if (open != std::string::npos && close != std::string::npos && open < close) {
    filter.patterns = split_patterns(text.substr(open + 1, close - open - 1), fold_case);
  }
  if (filter.patterns.empty()) {
    filter.patterns.push_back("*");
  }
  return filter;
}

} // namespace app::desktop
