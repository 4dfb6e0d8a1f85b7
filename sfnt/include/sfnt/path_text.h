#pragma once

// Paths made from text and text made from paths. Every path that comes as
// text (JSON, the command line, the environment) is UTF-8, and every path
// shown or sent on is written as UTF-8. A path's own std::string is not: on
// Windows it is in the ANSI code page, which has no room for ı, ş or ğ.

#include <filesystem>
#include <string>
#include <string_view>

namespace sfnt {

// The path spelled by UTF-8 `text`. On Linux the bytes are taken as they
// are (a file name may be any bytes); on Windows the text is decoded, and
// Error ("Dosya yolu geçerli bir UTF-8 metni değil") is thrown when it
// cannot be.
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text: the bytes as they are on Linux. On Windows, a
// name the system holds but UTF-8 cannot spell (a lone surrogate) throws
// Error.
std::string utf8_of(const std::filesystem::path& path);

} // namespace sfnt
