#pragma once

#include <string>
#include <vector>

namespace app::desktop {

// One type filter of the open-files dialog: its label and its glob patterns.
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
  bool operator==(const FileFilter&) const = default;
};

// Turns a filter text such as "Font dosyaları (*.ttf;*.otf)" into the label
// (the whole text, shown as written) and the patterns in its last
// parentheses. "*.*" means every file and becomes "*"; letters match either
// case, since GTK 3 globs are case-sensitive and fonts often end in .TTF
// (unless `fold_case` is false: the Windows dialog ignores case itself).
FileFilter parse_file_filter(const std::string& text, bool fold_case = true);

// "*.ttf" -> "*.[tT][tT][fF]"; bracket expressions are kept as they are.
std::string case_insensitive_glob(const std::string& pattern);

} // namespace app::desktop
