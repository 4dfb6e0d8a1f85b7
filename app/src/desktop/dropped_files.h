#pragma once

#include <string>
#include <vector>

namespace app::desktop {

// The local files named by a dropped URI list, as paths, in the order given
// and without repeats. Folders, missing files and non-file URIs are left
// out, as the open-files dialog would not offer them.
std::vector<std::string> dropped_file_paths(const std::vector<std::string>& uris);

} // namespace app::desktop
