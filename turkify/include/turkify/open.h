#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sfnt/container.h"
#include "turkify/options.h"

namespace turkify {

// The fonts of a file as the options open them: a plain sfnt font only
// (containers refused with the font library's texts), or any container.
// Throws sfnt::Error with a Turkish text.
sfnt::FontPackage open_fonts(const std::filesystem::path& path, const Options& options);
sfnt::FontPackage open_fonts(std::vector<std::uint8_t> bytes, const Options& options);

// The package's bytes, or its saving, with a container's failure in Turkish.
std::vector<std::uint8_t> package_bytes(const sfnt::FontPackage& package);
void save_package(const sfnt::FontPackage& package, const std::filesystem::path& destination);

// "" for a plain font, else "woff", "woff2" or "collection".
std::string container_name(const sfnt::FontPackage& package);

} // namespace turkify
