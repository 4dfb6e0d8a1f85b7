#include "sfnt/path_text.h"

#include <stdexcept>

#include "sfnt/error.h"

namespace sfnt {

// The library's char8_t forms are the UTF-8 ones on every platform: a plain
// copy on Linux, a decoding on Windows.
std::filesystem::path path_from_utf8(std::string_view text) {
  try {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
  } catch (const std::exception&) {
    throw Error("Dosya yolu geçerli bir UTF-8 metni değil");
  }
}

std::string utf8_of(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    throw Error("Dosya yolu UTF-8 metnine çevrilemiyor");
  }
}

} // namespace sfnt
