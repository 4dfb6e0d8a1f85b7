#pragma once

// The sfnt wrapper: the table directory on reading, the layout, directory
// and checksums on writing.

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"

namespace sfnt::detail {

inline constexpr std::uint32_t SFNT_VERSION_TRUETYPE = 0x00010000;
inline constexpr std::uint32_t SFNT_VERSION_APPLE = 0x74727565; // 'true'
inline constexpr std::uint32_t SFNT_VERSION_CFF = 0x4F54544F;   // 'OTTO'

struct TableRecord {
  std::string tag;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct SfntDirectory {
  std::uint32_t version = 0;
  std::vector<TableRecord> tables; // in directory order
};

// The kind of file the first bytes announce: throws Error with the Turkish
// text for a collection, WOFF/WOFF2 or a file that is no sfnt font.
void check_font_signature(ByteView head_of_file);

// Reads and checks the table directory: every table lies inside the file and
// no tag occurs twice. Throws Error ("Font dosyası bozuk: ...") otherwise.
// A collection's face has its directory further in, its tables' offsets
// counted from the start of the file all the same.
SfntDirectory parse_directory(ByteView file, std::size_t directory_offset = 0);

inline constexpr std::size_t SFNT_HEADER_SIZE = 12;
inline constexpr std::size_t SFNT_TABLE_RECORD_SIZE = 16;

// A length rounded up to the 4-byte boundary tables are laid out on.
constexpr std::size_t padded(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

// The sfnt version, the table count and the binary-search fields derived
// from it, as a font's (or a collection face's) directory begins.
void write_directory_header(Writer& w, std::uint32_t version, std::size_t count);

// A tag fit for a message: unprintable bytes shown as '?'.
std::string printable_tag(std::string_view tag);

// The OpenType table checksum (sum of big-endian words, zero-padded).
std::uint32_t table_checksum(ByteView data);

// A table to write as pieces one after the other, so that a large table
// that grew can be written from the source's bytes without copying them.
struct OutputTable {
  std::string tag;
  std::vector<ByteView> pieces;
};

// The checksum of the pieces one after the other.
std::uint32_t table_checksum(std::span<const ByteView> pieces);

// A complete file as the pieces to write in order: the header and
// directory, then each table and its padding. The pieces point into the
// tables given and into this object, so it is written without copying the
// tables.
struct FontFile {
  Bytes directory; // header and table records
  Bytes head;      // head with its checkSumAdjustment set
  std::vector<ByteView> pieces;
  std::size_t size = 0;

  Bytes join() const;
};

// Lays the tables out in the given order, each padded to 4 bytes, with the
// directory sorted by tag, its search fields and checksums, and head's
// checkSumAdjustment set when there is a head. Throws Error past 4 GB.
FontFile lay_out_font(std::uint32_t version, const std::vector<OutputTable>& tables);

} // namespace sfnt::detail
