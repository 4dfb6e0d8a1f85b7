#pragma once

// Text in another encoding, by the system's own converter (glibc's iconv,
// Windows' code pages), independent of the library's tables.

#include <cstdint>
#include <string>
#include <vector>

namespace sfnt::testing {

// UTF-8 `text` as "UTF-16BE" or "MACINTOSH" (Mac Roman). Throws
// std::invalid_argument when the encoding cannot represent it.
std::vector<std::uint8_t> system_encode(const std::string& text, const char* to);

} // namespace sfnt::testing
