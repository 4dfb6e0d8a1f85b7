// WOFF 1: each table zlib-compressed on its own, with optional metadata and
// private blocks.

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>
#include <zlib.h>

#include "../font_file.h"
#include "../tables/head.h"
#include "codecs.h"

namespace sfnt::detail {

namespace {

// Unpacks a WOFF 1 file into a plain font and packs one again. decode_woff checks the header and
// the bounds, lengths and total size of the tables before inflating any, then inflates them in
// stored order, compares checksums and has lay_out_font build the result. encode_woff compresses
// the table data into a separate writer first, noting where each piece falls, and only then writes
// the header and directory that point to it. Both directions use the same rule: a table whose
// stored length equals its real length is not compressed.
constexpr std::size_t HEADER_SIZE = 44;
constexpr std::size_t ENTRY_SIZE = 20;

struct WoffEntry {
  std::string tag;
  std::uint32_t offset = 0;
  std::uint32_t compressed_length = 0;
  std::uint32_t length = 0;
  std::uint32_t checksum = 0;
};

[[noreturn]] void refuse(ContainerError::Kind kind, const std::string& detail) {
  throw ContainerError(Compression::woff, false, kind, detail);
}

// A block [offset, offset + length) of the file; none when it is empty.
ByteView block(ByteView file, std::uint32_t offset, std::uint32_t length, const char* what) {
  // Returns before looking at the offset, so an absent block may carry any offset.
  if (length == 0)
    return {};
  // Testing the offset first keeps the subtraction from wrapping around.
  if (offset > file.size() || length > file.size() - offset)
    refuse(ContainerError::Kind::outside, fmt::format("{} block outside the file", what));
  if (offset % 4 != 0)
    refuse(ContainerError::Kind::bad_header, fmt::format("{} block not 4-byte aligned", what));
  return file.subspan(offset, length);
}

std::vector<WoffEntry> read_entries(ByteView file, std::uint16_t count) {
  std::vector<WoffEntry> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The loads check no bounds: decode_woff must have made sure that the whole directory fits in
    // the file.
    const std::size_t at = HEADER_SIZE + i * ENTRY_SIZE;
    WoffEntry& e = entries[i];
    e.tag.assign(reinterpret_cast<const char*>(file.data() + at), 4);
    e.offset = load_u32(file, at + 4);
    e.compressed_length = load_u32(file, at + 8);
    e.length = load_u32(file, at + 12);
    e.checksum = load_u32(file, at + 16);
  }
  return entries;
}

void check_entries(ByteView file, const std::vector<WoffEntry>& entries) {
  const std::size_t directory_end = HEADER_SIZE + entries.size() * ENTRY_SIZE;
  // The size of the font to be built: header, records and padded tables. The sum is kept in 64
  // bits, so that 65535 lengths of almost 4 GB each cannot wrap it.
  std::uint64_t total = SFNT_HEADER_SIZE + SFNT_TABLE_RECORD_SIZE * entries.size();
  for (const WoffEntry& e : entries) {
    const std::string tag = printable_tag(e.tag);
    // An empty table may be given any offset.
    if (e.compressed_length != 0 && (e.offset < directory_end || e.offset > file.size() ||
                                     e.compressed_length > file.size() - e.offset))
      refuse(ContainerError::Kind::outside, "table " + tag + " outside the file");
    // Equal lengths are allowed and mean the table is stored as it is.
    if (e.compressed_length > e.length)
      refuse(ContainerError::Kind::bad_length, "table " + tag + " compressed beyond its length");
    total += padded(e.length);
  }
  // Comes before any inflating because inflate_table allocates the stated length up front.
  if (total > decompressed_size_bound(file.size()))
    refuse(ContainerError::Kind::too_large,
           fmt::format("tables of {} bytes in a file of {}", total, file.size()));
  std::vector<const WoffEntry*> by_offset;
  // Tables without stored bytes may have any offset, so they would cause false overlaps.
  for (const WoffEntry& e : entries)
    if (e.compressed_length != 0)
      by_offset.push_back(&e);
  std::sort(by_offset.begin(), by_offset.end(),
            [](const WoffEntry* a, const WoffEntry* b) { return a->offset < b->offset; });
  // Neighbours suffice after sorting, and gaps are accepted. A table at 100 with 20 stored bytes
  // allows the next at 120 but not at 116. Two tables at one offset are refused as well, since
  // both have at least one byte.
  for (std::size_t i = 1; i < by_offset.size(); ++i)
    if (std::size_t{by_offset[i - 1]->offset} + by_offset[i - 1]->compressed_length >
        by_offset[i]->offset)
      refuse(ContainerError::Kind::overlap, "tables " + printable_tag(by_offset[i - 1]->tag) +
                                                " and " + printable_tag(by_offset[i]->tag) +
                                                " overlap");
}

Bytes inflate_table(ByteView data, const WoffEntry& e) {
  if (e.compressed_length == e.length)
    return Bytes(data.begin(), data.end());
  Bytes out(e.length);
  // On entry the room in `out`, on return the number of bytes written. zlib stops with Z_BUF_ERROR
  // when the data needs more room than that.
  uLongf got = e.length;
  const int status = ::uncompress(out.data(), &got, data.data(), data.size());
  if (status == Z_BUF_ERROR)
    refuse(ContainerError::Kind::bad_length,
           "table " + printable_tag(e.tag) + " inflates beyond its length");
  if (status != Z_OK)
    refuse(ContainerError::Kind::decompression,
           "table " + printable_tag(e.tag) + ": zlib error " + std::to_string(status));
  // Data that ends early still returns Z_OK, so the length has to be compared separately.
  if (got != e.length)
    refuse(ContainerError::Kind::bad_length, fmt::format("table {} inflates to {} bytes, not {}",
                                                         printable_tag(e.tag), got, e.length));
  return out;
}

std::uint32_t stored_checksum(const std::string& tag, ByteView data) {
  std::uint32_t sum = table_checksum(data);
  // The checksum of `head` is defined with its adjustment field as zero. The sum is of 32-bit
  // words modulo 2^32, so subtracting the field's value gives the same result without altering the
  // data. A table too short to hold the field is summed as it is.
  if (tag == "head" && data.size() >= head::CHECKSUM_ADJUSTMENT.end())
    sum -= load(data, head::CHECKSUM_ADJUSTMENT);
  return sum;
}

Bytes deflate_table(ByteView data) {
  // compressBound gives the worst-case size; compress2 then replaces `room` with the size really
  // used, and the buffer is cut to it.
  uLongf room = ::compressBound(data.size());
  Bytes out(room);
  if (::compress2(out.data(), &room, data.data(), data.size(), Z_BEST_COMPRESSION) != Z_OK)
    throw ContainerError(Compression::woff, false, ContainerError::Kind::compression,
                         "zlib could not compress a table");
  out.resize(room);
  return out;
}

} // namespace

Bytes decode_woff(ByteView file, WoffExtras& extras) {
  const std::uint16_t count =
      checked_woff_header(file, Compression::woff, HEADER_SIZE, WOFF_SIGNATURE);
  if (HEADER_SIZE + std::size_t{count} * ENTRY_SIZE > file.size())
    refuse(ContainerError::Kind::truncated, "table directory past the end of the file");
  // The stated size is used only for this test; the font below is built from the entries' own
  // lengths.
  if (load_u32(file, 16) > decompressed_size_bound(file.size()))
    refuse(ContainerError::Kind::too_large, "the stated font size is past the bound");
  extras.major_version = load_u16(file, 20);
  extras.minor_version = load_u16(file, 22);
  const ByteView metadata = block(file, load_u32(file, 24), load_u32(file, 28), "metadata");
  extras.metadata.assign(metadata.begin(), metadata.end());
  // Cleared when there is no metadata, so a length without a block is not carried over into the
  // next file written.
  extras.metadata_length = metadata.empty() ? 0 : load_u32(file, 32);
  const ByteView private_data = block(file, load_u32(file, 36), load_u32(file, 40), "private");
  extras.private_data.assign(private_data.begin(), private_data.end());

  const std::vector<WoffEntry> entries = read_entries(file, count);
  check_entries(file, entries);
  // The tables are laid out in the order they are stored, as a font's own.
  std::vector<const WoffEntry*> by_offset;
  for (const WoffEntry& e : entries)
    by_offset.push_back(&e);
  // Ties can only involve a table without stored bytes, as overlaps are already refused; the
  // stable sort leaves them in directory order.
  std::stable_sort(by_offset.begin(), by_offset.end(),
                   [](const WoffEntry* a, const WoffEntry* b) { return a->offset < b->offset; });
  std::vector<Bytes> tables;
  std::vector<OutputTable> out;
  tables.reserve(count);
  std::set<std::string> seen;
  for (const WoffEntry* e : by_offset) {
    // A repeated tag is caught before the second table is inflated.
    if (!seen.insert(e->tag).second)
      refuse(ContainerError::Kind::bad_header, "table " + printable_tag(e->tag) + " twice");
    const ByteView stored =
        e->compressed_length == 0 ? ByteView{} : file.subspan(e->offset, e->compressed_length);
    tables.push_back(inflate_table(stored, *e));
    if (stored_checksum(e->tag, tables.back()) != e->checksum)
      refuse(ContainerError::Kind::bad_checksum, "table " + printable_tag(e->tag));
    // `out` holds only views of the inflated buffers, so `tables` must live until join() has
    // produced the font.
    out.push_back({e->tag, {tables.back()}});
  }
  return lay_out_font(load_u32(file, 4), out).join();
}

Bytes encode_woff(ByteView sfnt, const WoffExtras& extras) {
  const SfntDirectory directory = parse_directory(sfnt);
  // Two orders are needed: the directory is written by tag, the data by position in the font.
  std::vector<TableRecord> by_tag = directory.tables;
  std::sort(by_tag.begin(), by_tag.end(),
            [](const TableRecord& a, const TableRecord& b) { return a.tag < b.tag; });
  std::vector<TableRecord> by_offset = directory.tables;
  std::stable_sort(by_offset.begin(), by_offset.end(),
                   [](const TableRecord& a, const TableRecord& b) { return a.offset < b.offset; });

  // Table data in the font's own order; a table is stored compressed only
  // when that makes it smaller.
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> placed; // offset, stored length
  Writer data;
  // The header and directory take 44 + 20 bytes per table, so 10 tables start their data at 244.
  // This is a multiple of 4, so aligning `data` on its own also aligns the tables in the file.
  const std::size_t data_start = HEADER_SIZE + ENTRY_SIZE * by_tag.size();
  for (const TableRecord& t : by_offset) {
    const ByteView table = sfnt.subspan(t.offset, t.length);
    Bytes compressed = deflate_table(table);
    // The comparison must be strict: a 100-byte table that compresses to exactly 100 bytes would
    // be read back as uncompressed, so in that case the plain bytes are stored.
    const ByteView stored = compressed.size() < table.size() ? ByteView(compressed) : table;
    // May be cut short in a file past 4 GB, but then the check on `total` throws before any of
    // these offsets is written.
    placed[t.tag] = {static_cast<std::uint32_t>(data_start + data.size()),
                     static_cast<std::uint32_t>(stored.size())};
    data.bytes(stored);
    data.pad_to(4);
  }
  std::uint32_t metadata_offset = 0, private_offset = 0;
  if (!extras.metadata.empty()) {
    metadata_offset = static_cast<std::uint32_t>(data_start + data.size());
    data.bytes(extras.metadata);
    // Padding follows the metadata only if a private block comes next; otherwise the file ends
    // with the last metadata byte. The metadata itself starts aligned because each table was
    // padded.
    if (!extras.private_data.empty())
      data.pad_to(4);
  }
  if (!extras.private_data.empty()) {
    private_offset = static_cast<std::uint32_t>(data_start + data.size());
    data.bytes(extras.private_data);
  }
  const std::size_t total = data_start + data.size();
  // `data` only grows, so a total that fits 32 bits proves that the offsets recorded on the way
  // fit too.
  if (total > UINT32_MAX)
    throw ContainerError(Compression::woff, false, ContainerError::Kind::too_large, "past 4 GB");

  Writer w;
  w.u32(WOFF_SIGNATURE);
  w.u32(directory.version);
  w.u32(static_cast<std::uint32_t>(total));
  w.u16(static_cast<std::uint16_t>(by_tag.size()));
  w.u16(0);
  w.u32(static_cast<std::uint32_t>(sfnt.size()));
  w.u16(extras.major_version);
  w.u16(extras.minor_version);
  w.u32(metadata_offset);
  w.u32(static_cast<std::uint32_t>(extras.metadata.size()));
  w.u32(extras.metadata.empty() ? 0 : extras.metadata_length);
  w.u32(private_offset);
  w.u32(static_cast<std::uint32_t>(extras.private_data.size()));
  for (const TableRecord& t : by_tag) {
    w.bytes(ByteView(reinterpret_cast<const std::uint8_t*>(t.tag.data()), 4));
    w.u32(placed[t.tag].first);
    w.u32(placed[t.tag].second);
    w.u32(t.length);
    // Computed afresh from the table's bytes with the function decode_woff compares against, so
    // what is written here passes that check when read.
    w.u32(stored_checksum(t.tag, sfnt.subspan(t.offset, t.length)));
  }
  // Exactly data_start bytes precede this point, which is what the recorded offsets count on; a
  // change to the header or entry layout must change HEADER_SIZE or ENTRY_SIZE with it.
  w.bytes(data.data());
  return w.take();
}

} // namespace sfnt::detail
