#pragma once

#include <filesystem>

#include "sfnt/font.h"
#include "turkify/options.h"
#include "turkify/records.h"

namespace turkify {

// Analyses one font file: which of the twelve Turkish letters it has, which a
// conversion would build, which it cannot and why. A file that cannot be
// opened gives a record with the message "Font açılamadı: ..."; errors after
// opening (a damaged table read later) are thrown as sfnt::Error.
Analysis analyze(const std::filesystem::path& path, const Options& options = {});

// The same analysis of a font already opened, in memory; `path` is the
// record's path and gives the family when the font names none.
Analysis analyze(const sfnt::Font& font, const std::filesystem::path& path,
                 const Options& options = {});

} // namespace turkify
