/*
 * Converts UTF-8 text with a single iconv call into a buffer sized up front, then trims the
 * result.
 */
#include <iconv.h>

#include <stdexcept>

#include "text_encoding.h"

namespace sfnt::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes system_encode(const std::string& text, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("FontBuilder: iconv_open");
  // UTF-16BE needs at most two bytes per UTF-8 byte and Mac Roman one, so the output cannot run
  // out of room.
  Bytes out(text.size() * 4 + 8);
  char* in_ptr = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_ptr = reinterpret_cast<char*>(out.data());
  std::size_t out_left = out.size();
  const std::size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1))
    throw std::invalid_argument("FontBuilder: text not representable as " + std::string(to) + ": " +
                                text);
  // iconv lowered out_left by each byte it wrote.
  out.resize(out.size() - out_left);
  return out;
}

} // namespace sfnt::testing
