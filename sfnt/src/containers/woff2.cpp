// WOFF2 through Google's woff2 library. Before the library unpacks anything,
// the sizes the file states are checked against the bound, so that a small
// file cannot make it reserve gigabytes.

#include <string>

#include <brotli/decode.h>
#include <fmt/format.h>
#include <woff2/decode.h>
#include <woff2/encode.h>
#include <woff2/output.h>

#include "codecs.h"

namespace sfnt::detail {

namespace {

// A file has to hold this much before any fixed header field is loaded; the table directory starts
// right behind it.
constexpr std::size_t HEADER_SIZE = 48;
// Indices in WOFF2's list of known tags, as found in the low six bits of a table's flags.
constexpr std::uint8_t TAG_GLYF = 10;
constexpr std::uint8_t TAG_LOCA = 11;
// All six bits set means that the tag itself follows as four bytes.
constexpr std::uint8_t EXPLICIT_TAG = 0x3F;

[[noreturn]] void refuse(ContainerError::Kind kind, const std::string& detail) {
  throw ContainerError(Compression::woff2, false, kind, detail);
}

// A UIntBase128 of the table directory; none when it is malformed.
std::optional<std::uint32_t> base128(Reader& r) {
  std::uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    const auto byte = r.u8();
    // A first byte of 0x80 would be a leading zero, which the format forbids. The mask tests the
    // top seven bits, which the shift below would push out of 32 bits.
    if (!byte || (i == 0 && *byte == 0x80) || (value & 0xFE000000u) != 0)
      return std::nullopt;
    // Seven bits a byte, highest first: 0x83 0x10 gives 3, then 3 * 128 + 16 = 400.
    value = (value << 7) | (*byte & 0x7Fu);
    if ((*byte & 0x80) == 0)
      return value;
  }
  return std::nullopt;
}

// The bytes the library unpacks the compressed stream into and the tables
// it rebuilds: every table's length, and its transformed length when it
// has one.
std::uint64_t stated_table_bytes(ByteView file, std::uint16_t count) {
  Reader r(file);
  r.seek(HEADER_SIZE);
  // 64 bits cannot overflow here: at most 65535 tables add two 32-bit lengths each.
  std::uint64_t total = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    const auto flags = r.u8();
    if (!flags)
      refuse(ContainerError::Kind::truncated, "table directory past the end of the file");
    const std::uint8_t known = *flags & EXPLICIT_TAG;
    std::string tag;
    if (known == EXPLICIT_TAG) {
      const auto explicit_tag = r.bytes(4);
      if (!explicit_tag)
        refuse(ContainerError::Kind::truncated, "table directory past the end of the file");
      tag.assign(explicit_tag->begin(), explicit_tag->end());
    }
    // Either table may be named by its index or by an explicit tag, and both spellings must follow
    // the same transform rule.
    const bool glyf_or_loca =
        known == TAG_GLYF || known == TAG_LOCA || tag == "glyf" || tag == "loca";
    const std::uint8_t transform = *flags >> 6;
    // Version 0 means transformed for glyf and loca but untransformed for other tables. Flags 0x0A
    // are a glyf with two lengths, 0xCA (version 3) a glyf with one. A wrong choice would misread
    // each entry after this one.
    const bool transformed = glyf_or_loca ? transform == 0 : transform != 0;
    const auto length = base128(r);
    if (!length)
      refuse(ContainerError::Kind::bad_header, "a table length is malformed");
    total += *length;
    if (transformed) {
      const auto transformed_length = base128(r);
      if (!transformed_length)
        refuse(ContainerError::Kind::bad_header, "a transformed length is malformed");
      total += *transformed_length;
    }
  }
  return total;
}

// The metadata block, Brotli-compressed in the file: the XML it holds,
// empty without one.
std::string read_metadata(ByteView file, std::size_t bound) {
  // The caller has already checked that offset and length lie inside the file.
  const std::uint32_t offset = load_u32(file, 28), length = load_u32(file, 32);
  const std::uint32_t original = load_u32(file, 36);
  if (length == 0)
    return {};
  if (original > bound)
    refuse(ContainerError::Kind::too_large, "the metadata's stated size is past the bound");
  std::string xml(original, '\0');
  // Goes in as the room in `xml` and comes back as the bytes written, so a stream shorter than
  // stated is refused too.
  std::size_t got = xml.size();
  if (BrotliDecoderDecompress(length, file.data() + offset, &got,
                              reinterpret_cast<std::uint8_t*>(xml.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      got != original)
    refuse(ContainerError::Kind::decompression, "the metadata block");
  return xml;
}

} // namespace

Bytes decode_woff2(ByteView file, std::string& metadata) {
  // Comes first because it guarantees the 48 bytes that the loads at fixed offsets below rely on.
  const std::uint16_t count =
      checked_woff_header(file, Compression::woff2, HEADER_SIZE, WOFF2_SIGNATURE);
  const std::size_t bound = decompressed_size_bound(file.size());
  const std::uint32_t font_size = load_u32(file, 16);
  if (font_size > bound || stated_table_bytes(file, count) > bound)
    refuse(ContainerError::Kind::too_large,
           fmt::format("the stated sizes are past {} bytes for a file of {}", bound, file.size()));
  // The metadata and the private block each store an offset followed by a length. Subtracting
  // after the first test can neither wrap nor go below zero: in a file of 1000 bytes, offset 600
  // with length 500 fails as 500 > 400.
  for (const std::size_t at : {std::size_t{28}, std::size_t{40}}) {
    const std::uint32_t offset = load_u32(file, at), block = load_u32(file, at + 4);
    if (block != 0 && (offset > file.size() || block > file.size() - offset))
      refuse(ContainerError::Kind::outside, "a metadata or private block outside the file");
  }
  metadata = read_metadata(file, bound);

  std::string sfnt;
  // Only a reservation, capped so that a large stated size cannot exceed the bound; SetMaxSize
  // below limits what is really written.
  sfnt.reserve(
      std::min<std::size_t>(woff2::ComputeWOFF2FinalSize(file.data(), file.size()), bound));
  woff2::WOFF2StringOut out(&sfnt);
  out.SetMaxSize(bound);
  if (!woff2::ConvertWOFF2ToTTF(file.data(), file.size(), &out))
    refuse(ContainerError::Kind::decompression, "the woff2 library refused the data");
  sfnt.resize(out.Size());
  return Bytes(sfnt.begin(), sfnt.end());
}

Bytes encode_woff2(ByteView sfnt, const std::string& metadata) {
  // An upper limit at first; the conversion replaces it with the size written, to which `out` is
  // then cut. The metadata is counted here because it is also passed in the parameters.
  std::size_t size = woff2::MaxWOFF2CompressedSize(sfnt.data(), sfnt.size(), metadata);
  Bytes out(size);
  woff2::WOFF2Params params;
  params.extended_metadata = metadata;
  if (!woff2::ConvertTTFToWOFF2(sfnt.data(), sfnt.size(), out.data(), &size, params))
    throw ContainerError(Compression::woff2, false, ContainerError::Kind::compression,
                         "the woff2 library could not compress the font");
  out.resize(size);
  return out;
}

} // namespace sfnt::detail
