// WOFF2 in a build without the woff2 library (the Windows build, whose
// cross compiler has no Brotli or woff2 packages): refused, with the reason.

#include "codecs.h"

namespace sfnt::detail {

Bytes decode_woff2(ByteView, std::string&) {
  throw ContainerError(Compression::woff2, false, ContainerError::Kind::unavailable,
                       "this build has no WOFF2 decoder");
}

Bytes encode_woff2(ByteView, const std::string&) {
  throw ContainerError(Compression::woff2, false, ContainerError::Kind::unavailable,
                       "this build has no WOFF2 encoder");
}

} // namespace sfnt::detail
