#pragma once

// Reading a font file whole and replacing a file safely, with Turkish texts
// for what the system reports. Each platform has its own file of these in
// platform/; the errno texts are shared.

#include <filesystem>
#include <span>

#include "bytes.h"
#include "file_block.h"
#include "font_file.h"

namespace sfnt::detail {

// The whole file. Its first bytes are checked before the rest is read, so a
// large file that is no font is turned away at once. Throws Error: "Dosya
// bulunamadı", "Dosya okunamadı: {reason}", or the texts of
// `check` (check_font_signature unless a caller opens containers too).
using SignatureCheck = void (*)(ByteView head_of_file);
FileBlock read_font_file(const std::filesystem::path& path,
                         SignatureCheck check = &check_font_signature);

// Writes `pieces`, one after the other, to a new temporary file beside
// `destination` and renames it over `destination`. On failure the temporary
// file is removed and a file that was at `destination` is untouched. Throws
// Error ("Dosya yazılamadı: {reason}").
void replace_file(const std::filesystem::path& destination, std::span<const ByteView> pieces);

// The Turkish text for an errno value.
std::string system_reason(int error_number);

} // namespace sfnt::detail
