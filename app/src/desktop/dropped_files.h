#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace app::desktop {

// What a drop of a URI list hands over.
struct Dropped {
  struct Folder {
    std::string path;
    int fonts = 0;  // how many of `fonts` were found in it
    int copies = 0; // copies this program wrote, found in it and left out
  };
  std::vector<std::string> fonts;   // font files, in the order given, each once
  std::vector<Folder> folders;      // dropped folders, with their font count
  std::vector<std::string> skipped; // dropped files that are not fonts

  bool empty() const { return fonts.empty() && folders.empty() && skipped.empty(); }
};

// The local paths (UTF-8 on Windows) of a dropped URI list; URIs that name
// no local file are left out.
std::vector<std::string> local_paths(const std::vector<std::string>& uris);

// The files of dropped local paths. A dropped folder adds the font files
// inside it and its subfolders, in name order; symbolic links to folders
// inside it are not followed. A font file is one the open-fonts dialog would
// offer (.ttf or .otf, in any case); other dropped files are listed as
// skipped, while other files inside folders and missing files are left out,
// and so are the copies this program wrote found inside folders (counted).
// Once `stop` is set, the search of folders ends early with what it found.
Dropped dropped_paths(const std::vector<std::string>& paths,
                      const std::atomic<bool>* stop = nullptr);

// Whether `paths` name a local file or folder that exists: whether a drop
// of them is taken, told without looking inside folders.
bool names_local_files(const std::vector<std::string>& paths);

// Adds what `more` holds after what `into` holds: drops kept until the page
// can take them.
void append_dropped(Dropped& into, const Dropped& more);

} // namespace app::desktop
