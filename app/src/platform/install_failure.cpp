/*
 * Gives the font installs one wording for failures and one way to read a font whole into memory.
 */
#include "platform/install_failure.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "sfnt/path_text.h"

namespace app::platform {

// The path goes through utf8_of because path characters are wide on Windows, while the message is
// narrow text.
void throw_install_failure(std::string_view what, const std::filesystem::path& where,
                           std::string_view reason, unsigned long code) {
  throw std::runtime_error(
      fmt::format("{}: {} — {} (hata kodu {})", what, sfnt::utf8_of(where), reason, code));
}

std::optional<std::string> read_font_bytes(const std::filesystem::path& font) {
  std::ifstream in(font, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  // An empty file gives an empty string, which callers can tell from nullopt.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::nullopt;
  }
  return bytes;
}

} // namespace app::platform
