#pragma once

// The decoding and encoding steps of each container, between its bytes and
// plain sfnt data. Each throws ContainerError for what its format's checks
// refuse.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "../bytes.h"
#include "../font_data.h"
#include "sfnt/container.h"

namespace sfnt::detail {

// What a WOFF file holds besides its tables, kept for writing it again.
struct WoffExtras {
  std::uint16_t major_version = 0;
  std::uint16_t minor_version = 0;
  Bytes metadata;                    // compressed, as stored
  std::uint32_t metadata_length = 0; // uncompressed
  Bytes private_data;
};

inline constexpr std::uint32_t WOFF_SIGNATURE = 0x774F4646;       // 'wOFF'
inline constexpr std::uint32_t WOFF2_SIGNATURE = 0x774F4632;      // 'wOF2'
inline constexpr std::uint32_t COLLECTION_SIGNATURE = 0x74746366; // 'ttcf'

// The header both WOFF versions begin with, checked: at least `header_size`
// bytes, the signature, the stated length the file's own, at least one
// table and the reserved field clear. Returns the number of tables.
std::uint16_t checked_woff_header(ByteView file, Compression compression, std::size_t header_size,
                                  std::uint32_t signature);

// WOFF 1 (zlib). decode_woff fills `extras`.
Bytes decode_woff(ByteView file, WoffExtras& extras);
Bytes encode_woff(ByteView sfnt, const WoffExtras& extras);

// WOFF2 (Brotli, through the woff2 library): a font or a collection, and
// its metadata block uncompressed (the library writes it again; it keeps no
// private block).
Bytes decode_woff2(ByteView file, std::string& metadata);
Bytes encode_woff2(ByteView sfnt, const std::string& metadata = {});

// A collection's header: its major version and each face's directory offset,
// checked to lie inside the file without overlapping the header or one
// another, and each face's tables to lie inside the file, clear of every
// directory, sharing a place with another table only whole.
struct CollectionHeader {
  std::uint16_t major_version = 1;
  std::vector<std::uint32_t> face_offsets;
};
CollectionHeader parse_collection(ByteView file, Compression compression);

// The faces as one collection: the tables that are byte for byte the same
// in several faces written once. `shared` is set to how many were.
Bytes write_collection(std::uint16_t major_version, std::span<const FontData::WrittenTables> faces,
                       std::size_t& shared);

} // namespace sfnt::detail
