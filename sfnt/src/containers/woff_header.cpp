// The header WOFF 1 and WOFF2 share up to their table count.

#include <fmt/format.h>

#include "codecs.h"

namespace sfnt::detail {

// Returns the table count once the signature, stated length, count and reserved field have passed;
// any failure throws for the given compression.
std::uint16_t checked_woff_header(ByteView file, Compression compression, std::size_t header_size,
                                  std::uint32_t signature) {
  const char* name = compression == Compression::woff2 ? "WOFF2" : "WOFF";
  const auto refuse = [&](ContainerError::Kind kind, const std::string& detail) {
    throw ContainerError(compression, false, kind, detail);
  };
  // Tested before the loads below, which reach up to byte 15.
  if (file.size() < header_size)
    refuse(ContainerError::Kind::truncated, fmt::format("shorter than the {} header", name));
  if (load_u32(file, 0) != signature)
    refuse(ContainerError::Kind::bad_header, fmt::format("no {} signature", name));
  const std::uint32_t length = load_u32(file, 8);
  // Shorter and longer files are told apart: 900 bytes stating 1000 are truncated, 1100 stating
  // 1000 have a bad length. After both tests the lengths are equal.
  if (length > file.size())
    refuse(ContainerError::Kind::truncated,
           fmt::format("{} bytes of the {} the header states", file.size(), length));
  if (length != file.size())
    refuse(ContainerError::Kind::bad_length,
           fmt::format("{} bytes, the header states {}", file.size(), length));
  const std::uint16_t count = load_u16(file, 12);
  if (count == 0 || load_u16(file, 14) != 0)
    refuse(ContainerError::Kind::bad_header, "no tables, or a reserved field set");
  return count;
}

} // namespace sfnt::detail
