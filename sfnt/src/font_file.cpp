/*
 * Reads and writes the wrapper around a font's tables. On reading, the signature is checked before
 * the directory, and each record is bounds-checked before it is kept, so code that slices the file
 * by the returned records stays inside it. On writing, the layout runs in a fixed order: offsets
 * and table checksums first, then the directory built from them, then head's adjustment, which
 * depends on the sum of both. The result is a list of views rather than one buffer, so the tables'
 * bytes must outlive it.
 */
#include "font_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

#include "tables/head.h"

namespace sfnt::detail {

namespace {

[[noreturn]] void damaged(const std::string& why) {
  throw Error("Font dosyası bozuk: " + why);
}

} // namespace

void check_font_signature(ByteView head_of_file) {
  if (head_of_file.size() < 4)
    throw Error("Bu dosya bir font değil");
  const std::uint32_t tag = load_u32(head_of_file, 0);
  switch (tag) {
  case SFNT_VERSION_TRUETYPE:
  case SFNT_VERSION_APPLE:
  case SFNT_VERSION_CFF:
    return;
  case 0x74746366: // 'ttcf'
    throw Error("TrueType koleksiyonları (.ttc) desteklenmiyor");
  case 0x774F4646: // 'wOFF'
  case 0x774F4632: // 'wOF2'
    throw Error("WOFF/WOFF2 sıkıştırılmış fontlar desteklenmiyor");
  default:
    throw Error("Bu dosya bir font değil");
  }
}

std::string printable_tag(std::string_view tag) {
  std::string out(tag);
  // Where char is signed, bytes from 0x80 up are negative and fall to the first test; where it is
  // unsigned, the second catches them.
  for (char& c : out)
    if (c < 0x20 || c > 0x7E)
      c = '?';
  return out;
}

SfntDirectory parse_directory(ByteView file, std::size_t directory_offset) {
  // Must come before subspan, which has no defined result for an offset past the end. An offset
  // equal to the size passes here and fails the signature check as too short.
  if (directory_offset > file.size())
    damaged("tablo dizini dosyanın dışına taşıyor");
  const ByteView directory = file.subspan(directory_offset);
  check_font_signature(directory);
  if (directory.size() < SFNT_HEADER_SIZE)
    damaged("tablo dizini eksik");
  SfntDirectory dir;
  dir.version = load_u32(directory, 0);
  const std::uint16_t count = load_u16(directory, 4);
  if (count == 0)
    damaged("hiç tablo yok");
  if (SFNT_HEADER_SIZE + std::size_t{count} * SFNT_TABLE_RECORD_SIZE > directory.size())
    damaged("tablo dizini dosyanın dışına taşıyor");
  std::set<std::string> seen;
  dir.tables.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The record's checksum, at byte 4, is not read, so a stored sum that disagrees with the table
    // does not reject the font.
    const std::size_t at = directory_offset + SFNT_HEADER_SIZE + i * SFNT_TABLE_RECORD_SIZE;
    TableRecord record;
    record.tag.assign(reinterpret_cast<const char*>(file.data() + at), 4);
    record.offset = load_u32(file, at + 8);
    record.length = load_u32(file, at + 12);
    // Comparing the length with what is left after the offset avoids adding two 32-bit values,
    // whose sum could wrap and pass. The first test keeps the subtraction from going below zero.
    if (record.offset > file.size() || record.length > file.size() - record.offset)
      damaged(printable_tag(record.tag) + " tablosu dosyanın dışına taşıyor");
    if (!seen.insert(record.tag).second)
      damaged(printable_tag(record.tag) + " tablosu iki kez var");
    dir.tables.push_back(std::move(record));
  }
  return dir;
}

std::uint32_t table_checksum(ByteView data) {
  // Two big-endian words at a time; the sum is taken modulo 2^32 at the end.
  std::uint64_t sum = 0;
  const std::size_t pairs = data.size() & ~std::size_t{7};
  for (std::size_t i = 0; i < pairs; i += 8) {
    std::uint64_t two;
    std::memcpy(&two, data.data() + i, 8);
    if constexpr (std::endian::native == std::endian::little)
      two = __builtin_bswap64(two);
    sum += (two >> 32) + (two & 0xFFFFFFFFu);
  }
  for (std::size_t i = pairs; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    // Bytes past the end count as zero: a tail of 5 bytes adds one full word and one holding its
    // last byte in the top 8 bits.
    for (std::size_t k = i; k < i + 4; ++k)
      word = (word << 8) | (k < data.size() ? data[k] : 0u);
    sum += word;
  }
  return static_cast<std::uint32_t>(sum);
}

std::uint32_t table_checksum(std::span<const ByteView> pieces) {
  std::uint32_t sum = 0;
  std::uint32_t word = 0;  // a word begun in an earlier piece,
  std::size_t started = 0; // and how many of its bytes it has
  for (const ByteView piece : pieces) {
    std::size_t i = 0;
    // Completes a word that straddles pieces. With pieces of 3 and 6 bytes, the second gives 1
    // byte here, 4 go through the fast sum and 1 starts the next word.
    for (; started != 0 && i < piece.size(); ++i) {
      word = (word << 8) | piece[i];
      if (++started == 4) {
        sum += word;
        word = 0;
        started = 0;
      }
    }
    const ByteView rest = piece.subspan(i);
    const std::size_t whole = rest.size() & ~std::size_t{3};
    sum += table_checksum(rest.first(whole));
    for (std::size_t k = whole; k < rest.size(); ++k, ++started)
      word = (word << 8) | rest[k];
  }
  // With nothing started the shift would be 32, which is undefined for a 32-bit value.
  if (started != 0)
    sum += word << (8 * (4 - started)); // zero-padded
  return sum;
}

Bytes FontFile::join() const {
  Bytes out;
  out.reserve(size);
  for (ByteView piece : pieces)
    out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

FontFile lay_out_font(std::uint32_t version, const std::vector<OutputTable>& tables) {
  static constexpr std::uint8_t ZEROS[4] = {};
  const std::size_t count = tables.size();
  FontFile file;
  file.size = SFNT_HEADER_SIZE + SFNT_TABLE_RECORD_SIZE * count;
  std::vector<std::size_t> offsets(count);
  std::vector<std::uint32_t> checksums(count);
  std::vector<std::size_t> lengths(count);
  for (std::size_t i = 0; i < count; ++i)
    for (const ByteView piece : tables[i].pieces)
      lengths[i] += piece.size();
  std::uint32_t file_sum = 0;
  std::size_t head_index = count;
  for (std::size_t i = 0; i < count; ++i) {
    const OutputTable& t = tables[i];
    // Offsets follow the given order. Two tables of 5 and 8 bytes start at 44 and 52, as the first
    // is padded to 8, while its record keeps the length 5.
    offsets[i] = file.size;
    file.size += padded(lengths[i]);
    checksums[i] = table_checksum(t.pieces);
    if (t.tag == "head" && t.pieces.size() == 1 &&
        t.pieces[0].size() >= head::CHECKSUM_ADJUSTMENT.end()) {
      // head is summed with checkSumAdjustment taken as 0.
      checksums[i] -= load(t.pieces[0], head::CHECKSUM_ADJUSTMENT);
      head_index = i;
    }
    file_sum += checksums[i];
  }
  // Checked before the offsets and lengths are narrowed to 32 bits below.
  if (file.size > UINT32_MAX)
    throw Error("Font 4 GB sınırını aşıyor");

  Writer w;
  write_directory_header(w, version, count);
  std::vector<std::size_t> by_tag(count);
  for (std::size_t i = 0; i < count; ++i)
    by_tag[i] = i;
  // Sorts indices, not tables, so the records go by tag while the data keeps the caller's order.
  std::sort(by_tag.begin(), by_tag.end(),
            [&](std::size_t a, std::size_t b) { return tables[a].tag < tables[b].tag; });
  for (std::size_t i : by_tag) {
    const OutputTable& t = tables[i];
    w.bytes(ByteView(reinterpret_cast<const std::uint8_t*>(t.tag.data()), 4));
    w.u32(checksums[i]);
    w.u32(static_cast<std::uint32_t>(offsets[i]));
    w.u32(static_cast<std::uint32_t>(lengths[i]));
  }
  file.directory = w.take();
  // The whole file sums to its directory plus its tables, each padded with
  // zeros to whole words.
  file_sum += table_checksum(file.directory);
  if (head_index < count) {
    Writer patch;
    patch.bytes(tables[head_index].pieces[0]);
    // The field counted as 0 in file_sum, so storing the difference makes the finished file sum to
    // the magic value. head's directory record keeps the checksum taken with 0.
    patch.patch(head::CHECKSUM_ADJUSTMENT, SFNT_CHECKSUM_MAGIC - file_sum);
    file.head = patch.take();
  }

  file.pieces.reserve(1 + 3 * count);
  // The views are taken only now that directory and head have their final contents. A copy of the
  // FontFile would still have views into the original's buffers.
  file.pieces.push_back(file.directory);
  for (std::size_t i = 0; i < count; ++i) {
    const OutputTable& t = tables[i];
    if (i == head_index)
      file.pieces.push_back(file.head);
    else
      file.pieces.insert(file.pieces.end(), t.pieces.begin(), t.pieces.end());
    const std::size_t length = lengths[i];
    if (padded(length) != length)
      file.pieces.push_back(ByteView(ZEROS, padded(length) - length));
  }
  return file;
}

void write_directory_header(Writer& w, std::uint32_t version, std::size_t count) {
  std::uint16_t selector = 0;
  // Finds the largest power of two not above count. For 10 tables selector ends at 3, giving a
  // search range of 128 and a remainder of 160 - 128 = 32.
  while ((std::size_t{2} << selector) <= count)
    ++selector;
  const auto search_range = static_cast<std::uint16_t>((1u << selector) * 16);
  w.u32(version);
  w.u16(static_cast<std::uint16_t>(count));
  w.u16(search_range);
  w.u16(selector);
  w.u16(static_cast<std::uint16_t>(count * 16 - search_range));
}

} // namespace sfnt::detail
