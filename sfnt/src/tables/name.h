#pragma once

// name: the naming table.

#include <string>
#include <vector>

#include "bytes.h"
#include "sfnt/font.h"

namespace sfnt::detail {

struct NameTable {
  std::uint16_t format = 0;
  std::vector<NameRecord> records;  // in table order
  std::vector<Bytes> lang_tags;     // format 1 only, UTF-16BE as stored
};

// Throws Error when the header, the record array or a record's string lies
// outside the table.
NameTable parse_name_table(ByteView name);

// The text of a record as UTF-8 (see NameRecord::decode).
std::string decode_name_record(const NameRecord& record);

// Encodes UTF-8 text for a platform and encoding: UTF-16BE for platforms 0
// and 3, Mac Roman for (1, 0) with letters Mac Roman lacks folded to their
// base Latin letter (Ş -> S) or "?". Throws Error for other encodings.
Bytes encode_name_text(const std::string& utf8, std::uint16_t platform_id,
                       std::uint16_t encoding_id);

// A complete name table with records sorted by platform, encoding, language
// and name ID, as OpenType requires.
Bytes build_name_table(const NameTable& table);

} // namespace sfnt::detail
