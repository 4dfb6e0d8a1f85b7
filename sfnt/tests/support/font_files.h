#pragma once

// Reads font files and their tables for tests, independently of the library.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sfnt::testing {

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// The bytes of table `tag` of an sfnt file, or none when the directory does
// not list it (or lists it outside the file).
std::optional<std::vector<std::uint8_t>> table_of(const std::vector<std::uint8_t>& font,
                                                  const std::string& tag);

// The TrueType/OpenType fonts (.ttf, .otf) of a folder such as the
// developers' font set, sorted by name; empty when the folder is not there.
std::vector<std::filesystem::path> fonts_in(const std::filesystem::path& dir);

} // namespace sfnt::testing
