// A container decoded and encoded again with no conversion between, to set
// beside ketrilo-cli convert: "package" through the font library (what
// convert does around the engine), "woff2" through the woff2 library alone.
// Usage: ketrilo_container_roundtrip package|woff2 IN OUT

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <woff2/decode.h>
#include <woff2/encode.h>
#include <woff2/output.h>

#include "sfnt/container.h"

namespace {

// Decodes a font container and encodes it again, by one of two routes chosen on the command line.
// One holds the input, the decoded font and the new encoding in memory in turn; the other leaves
// opening and saving to sfnt::FontPackage. An input that cannot be read comes back from read_file
// as no bytes, so on the first route it ends as a decoding failure.
std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed open makes the write fail too, so one test of the stream covers both.
bool write_file(const char* path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

int woff2_alone(const char* in, const char* out) {
  const std::vector<std::uint8_t> file = read_file(in);
  std::string sfnt;
  woff2::WOFF2StringOut decoded(&sfnt);
  // Must precede decoding: the sink refuses output beyond this size.
  decoded.SetMaxSize(sfnt::decompressed_size_bound(file.size()));
  if (!woff2::ConvertWOFF2ToTTF(file.data(), file.size(), &decoded)) {
    std::fputs("decoding failed\n", stderr);
    return 1;
  }
  // Cut to what was written before data is taken, since resizing may move the buffer.
  sfnt.resize(decoded.Size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(sfnt.data());
  // Capacity going in, encoded length coming out; encoded itself keeps the larger size.
  std::size_t size = woff2::MaxWOFF2CompressedSize(data, sfnt.size());
  std::vector<std::uint8_t> encoded(size);
  if (!woff2::ConvertTTFToWOFF2(data, sfnt.size(), encoded.data(), &size)) {
    std::fputs("encoding failed\n", stderr);
    return 1;
  }
  return write_file(out, encoded.data(), size) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: ketrilo_container_roundtrip package|woff2 IN OUT\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  // FontPackage failures arrive as exceptions, while woff2_alone returns its status; both end as
  // 1.
  try {
    if (mode == "woff2") {
      return woff2_alone(argv[2], argv[3]);
    }
    sfnt::FontPackage::open(argv[2]).save(argv[3]);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
