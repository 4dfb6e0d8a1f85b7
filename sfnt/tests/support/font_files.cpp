/*
 * Loads whole font files into byte vectors, copies single tables out of them by walking the sfnt
 * directory, and lists the fonts of a folder. The functions share no state, and the bytes from
 * read_file can go straight to table_of.
 */
#include "font_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sfnt::testing {

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::vector<std::uint8_t>> table_of(const std::vector<std::uint8_t>& font,
                                                  const std::string& tag) {
  // Big-endian reads without a bounds check, so the range must be proved before each call.
  auto u16 = [&](std::size_t at) { return std::uint32_t(font[at] << 8 | font[at + 1]); };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  if (font.size() < 12)
    return std::nullopt;
  const std::size_t count = u16(4);
  // Stops at a truncated directory whatever the count says: 44 bytes hold records 0 and 1 (12 +
  // 32), so a third is not read.
  for (std::size_t i = 0; i < count && 12 + 16 * (i + 1) <= font.size(); ++i) {
    const std::size_t rec = 12 + 16 * i;
    if (std::string(font.begin() + static_cast<long>(rec),
                    font.begin() + static_cast<long>(rec + 4)) != tag)
      continue;
    const std::size_t offset = u32(rec + 8), length = u32(rec + 12);
    // Subtracting after the first test cannot wrap, while offset + length could with a 32-bit
    // size_t.
    if (offset > font.size() || length > font.size() - offset)
      return std::nullopt;
    return std::vector<std::uint8_t>(font.begin() + static_cast<long>(offset),
                                     font.begin() + static_cast<long>(offset + length));
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> fonts_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> fonts;
  std::error_code error;
  // With the error_code overload a missing folder gives false instead of throwing.
  if (!std::filesystem::is_directory(dir, error))
    return fonts;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".ttf" || ext == ".otf"))
      fonts.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting makes runs repeatable.
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

} // namespace sfnt::testing
