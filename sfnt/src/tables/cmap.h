#pragma once

// cmap: the character map table.

#include <cstdint>
#include <utility>
#include <vector>

#include "bytes.h"

namespace sfnt::detail {

// (code point, glyph id) pairs sorted by code point, each code point once.
using CmapEntries = std::vector<std::pair<std::uint32_t, std::uint16_t>>;

struct CmapEncodingRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint32_t offset = 0; // from the start of the cmap table
  std::uint16_t format = 0; // read from the subtable
  std::uint32_t language = 0;
};

// The encoding records in directory order. Throws Error when the directory or
// a subtable header lies outside the table.
std::vector<CmapEncodingRecord> parse_cmap_directory(ByteView cmap);

// The bytes of the subtable at `offset`, as far as its own length field says;
// for a format this library does not know, up to the next subtable or the end
// of the table, so that it can be copied unchanged. Throws Error when the
// subtable does not lie inside the table.
ByteView cmap_subtable_bytes(ByteView cmap, std::uint32_t offset);

// The mapping of a subtable (formats 0, 2, 4, 6, 8, 10, 12, 13); entries that
// map to glyph 0 are left out. Format 14 gives no entries. Throws Error for
// damaged data (segments out of the table, counts past its end).
CmapEntries decode_cmap_subtable(ByteView cmap, std::uint32_t offset);

// Platform 0 (but format 14), or platform 3 with encoding 1 or 10.
bool cmap_is_unicode(std::uint16_t platform_id, std::uint16_t encoding_id, std::uint16_t format);

// Encodes a mapping: format 12 when the subtable was format 12 or 13 or a
// code point lies above U+FFFF; format 0 again for a format 0 subtable whose
// code points and glyph ids all still fit a byte; else format 4. Throws Error
// when format 4 would exceed its 16-bit length.
Bytes encode_cmap_subtable(std::uint16_t original_format, std::uint32_t language,
                           const CmapEntries& entries);

struct CmapOutSubtable {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  Bytes bytes;
};

// A complete cmap table (version 0) with the subtables in the given order;
// subtables with identical bytes are stored once and shared.
Bytes build_cmap_table(const std::vector<CmapOutSubtable>& subtables);

} // namespace sfnt::detail
