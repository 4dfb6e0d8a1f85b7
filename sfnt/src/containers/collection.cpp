// Font collections (.ttc/.otc): a header of face offsets, each face's table
// directory, and tables that several faces may point at.

#include <algorithm>
#include <map>
#include <string>

#include <fmt/format.h>

#include "../font_file.h"
#include "codecs.h"

namespace sfnt::detail {

namespace {

// Reads the header of a font collection and writes several faces out as one. parse_collection
// gathers the ranges of the header, directories and tables while it checks that each lies inside
// the file, then hands them all to check_overlaps. write_collection works in two passes: the first
// gives each distinct table a number and a file offset, the second writes header, directories and
// data in that order. The offsets are settled before a byte is written, so the sizes added up in
// the first pass must match what the second pass emits.
constexpr std::size_t HEADER_SIZE = 12;
constexpr std::size_t DSIG_FIELDS_SIZE = 12; // version 2: tag, length, offset

// A half-open byte range. Ordering by begin and then end puts equal ranges side by side, which
// std::unique in check_overlaps depends on.
struct Range {
  std::size_t begin = 0, end = 0;
  bool operator<(const Range& other) const {
    return std::pair{begin, end} < std::pair{other.begin, other.end};
  }
  bool operator==(const Range&) const = default;
};

class CollectionChecks {
public:
  explicit CollectionChecks(Compression compression) : m_compression(compression) {}

  [[noreturn]] void refuse(ContainerError::Kind kind, const std::string& detail) const {
    throw ContainerError(m_compression, true, kind, detail);
  }

  // Directories and the header may not overlap anything; tables may share a
  // place with another table only whole.
  void check_overlaps(std::vector<Range> fixed, std::vector<Range> tables) const {
    std::sort(fixed.begin(), fixed.end());
    // Once sorted, comparing neighbours is enough to prove all of them disjoint. The header is in
    // this list as well, so a directory placed inside it is refused here. Ranges that merely touch
    // pass.
    for (std::size_t i = 1; i < fixed.size(); ++i)
      if (fixed[i - 1].end > fixed[i].begin)
        refuse(ContainerError::Kind::overlap, "face directories overlap");
    std::sort(tables.begin(), tables.end());
    // Dropping equal ranges is what permits whole sharing: {100, 200} listed twice becomes one
    // range, while {100, 150} and {100, 200} both remain and fail the next loop because 150 > 100.
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    for (std::size_t i = 1; i < tables.size(); ++i)
      if (tables[i - 1].end > tables[i].begin)
        refuse(ContainerError::Kind::overlap,
               fmt::format("tables at {} and {} overlap", tables[i - 1].begin, tables[i].begin));
    for (const Range& t : tables) {
      // The SIZE_MAX end makes the key sort after a directory that starts exactly at t.begin, so
      // `after` is the first directory starting later and its predecessor the last one starting at
      // or before. As the directories are already known to be disjoint, these two neighbours are
      // the only ones to test. With directories {0, 16} and {100, 200}, the table {60, 120} is
      // refused since 100 < 120.
      const auto after = std::upper_bound(fixed.begin(), fixed.end(), Range{t.begin, SIZE_MAX});
      const bool into_later = after != fixed.end() && after->begin < t.end;
      const bool into_earlier = after != fixed.begin() && std::prev(after)->end > t.begin;
      if (into_later || into_earlier)
        refuse(ContainerError::Kind::overlap,
               fmt::format("a table at {} overlaps a directory", t.begin));
    }
  }

private:
  Compression m_compression;
};

// Whether two tables to be written hold the same bytes.
bool same_bytes(const OutputTable& a, const OutputTable& b) {
  // ai and bi number the current piece of each table, at and bt the position inside it. The two
  // tables may be cut into pieces at different places, so each round compares only the run both
  // current pieces still have.
  std::size_t ai = 0, bi = 0, at = 0, bt = 0;
  while (true) {
    // Steps over finished pieces and empty ones alike. After both loops each side has at least one
    // byte left or has run out, so n below is never zero and the loop always advances.
    while (ai < a.pieces.size() && at == a.pieces[ai].size())
      ++ai, at = 0;
    while (bi < b.pieces.size() && bt == b.pieces[bi].size())
      ++bi, bt = 0;
    // The tables are equal only when both run out together; if one ends first, their lengths
    // differ.
    if (ai == a.pieces.size() || bi == b.pieces.size())
      return ai == a.pieces.size() && bi == b.pieces.size();
    const std::size_t n = std::min(a.pieces[ai].size() - at, b.pieces[bi].size() - bt);
    // When both sides point at the same memory the bytes need no comparing.
    if (a.pieces[ai].data() + at != b.pieces[bi].data() + bt &&
        std::memcmp(a.pieces[ai].data() + at, b.pieces[bi].data() + bt, n) != 0)
      return false;
    at += n;
    bt += n;
  }
}

struct DirectoryEntry {
  std::uint32_t checksum = 0, length = 0;
};

// The checksum and length of each table, as the face's own layout has them.
std::map<std::string, DirectoryEntry> directory_entries(const FontFile& file) {
  std::map<std::string, DirectoryEntry> entries;
  const ByteView d = file.directory;
  const std::uint16_t count = load_u16(d, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = SFNT_HEADER_SIZE + i * SFNT_TABLE_RECORD_SIZE;
    // The record's offset, at byte 8, is passed over because write_collection gives the table a
    // new place.
    entries[std::string(reinterpret_cast<const char*>(d.data() + at), 4)] = {load_u32(d, at + 4),
                                                                             load_u32(d, at + 12)};
  }
  return entries;
}

} // namespace

CollectionHeader parse_collection(ByteView file, Compression compression) {
  const CollectionChecks checks(compression);
  if (file.size() < HEADER_SIZE)
    checks.refuse(ContainerError::Kind::truncated, "shorter than the collection header");
  if (load_u32(file, 0) != COLLECTION_SIGNATURE)
    checks.refuse(ContainerError::Kind::bad_header, "no collection signature");
  CollectionHeader header;
  header.major_version = load_u16(file, 4);
  if (header.major_version != 1 && header.major_version != 2)
    checks.refuse(ContainerError::Kind::bad_header,
                  fmt::format("version {}", header.major_version));
  const std::uint32_t count = load_u32(file, 8);
  if (count == 0)
    checks.refuse(ContainerError::Kind::bad_header, "no faces");
  // The product is formed in size_t, so with 64-bit sizes a huge stated count cannot wrap and slip
  // past the size test. Three faces in version 2 give 12 + 12 + 12 = 36.
  const std::size_t header_end =
      HEADER_SIZE + std::size_t{4} * count + (header.major_version == 2 ? DSIG_FIELDS_SIZE : 0);
  if (header_end > file.size())
    checks.refuse(ContainerError::Kind::truncated, "face offsets past the end of the file");

  std::vector<Range> fixed{{0, header_end}};
  std::vector<Range> tables;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = load_u32(file, HEADER_SIZE + std::size_t{4} * i);
    // The first comparison keeps the subtraction from wrapping, and the second ensures the table
    // count can be read, as load_u16 checks no bounds.
    if (offset > file.size() || file.size() - offset < SFNT_HEADER_SIZE)
      checks.refuse(ContainerError::Kind::outside, fmt::format("face {} outside the file", i));
    const std::size_t table_count = load_u16(file, offset + 4);
    const std::size_t end = offset + SFNT_HEADER_SIZE + SFNT_TABLE_RECORD_SIZE * table_count;
    if (end > file.size())
      checks.refuse(ContainerError::Kind::outside,
                    fmt::format("face {}'s directory outside the file", i));
    // Two faces naming the same directory offset produce two equal ranges here, and check_overlaps
    // refuses them: unlike tables, directories may not be shared.
    fixed.push_back({offset, end});
    for (std::size_t t = 0; t < table_count; ++t) {
      const std::size_t at = offset + SFNT_HEADER_SIZE + t * SFNT_TABLE_RECORD_SIZE;
      const std::uint32_t table_offset = load_u32(file, at + 8), length = load_u32(file, at + 12);
      if (table_offset > file.size() || length > file.size() - table_offset)
        checks.refuse(ContainerError::Kind::outside,
                      fmt::format("a table of face {} outside the file", i));
      // An empty table occupies no bytes, so it cannot overlap anything; its offset has still been
      // held against the file size.
      if (length != 0)
        tables.push_back({table_offset, std::size_t{table_offset} + length});
    }
    header.face_offsets.push_back(offset);
  }
  checks.check_overlaps(std::move(fixed), std::move(tables));
  return header;
}

Bytes write_collection(std::uint16_t major_version, std::span<const FontData::WrittenTables> faces,
                       std::size_t& shared) {
  static constexpr std::uint8_t ZEROS[4] = {};
  // One table to be written once. `table` points into `faces`, which must stay unchanged until the
  // data has been copied out; `users` counts the directory records that refer to it.
  struct Stored {
    const OutputTable* table;
    DirectoryEntry entry;
    std::size_t offset = 0;
    std::size_t users = 0;
  };
  std::vector<Stored> stored;
  // Checksum and length only narrow the search. Different tables may agree in both, hence a
  // multimap and the byte comparison below.
  std::multimap<std::pair<std::uint32_t, std::uint32_t>, std::size_t> by_sum; // checksum, length
  std::vector<std::vector<std::size_t>> face_tables(faces.size());

  std::size_t offset = HEADER_SIZE + 4 * faces.size() + (major_version == 2 ? DSIG_FIELDS_SIZE : 0);
  for (const FontData::WrittenTables& face : faces)
    offset += SFNT_HEADER_SIZE + SFNT_TABLE_RECORD_SIZE * face.tables.size();
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const auto entries = directory_entries(faces[f].file);
    for (const OutputTable& table : faces[f].tables) {
      const DirectoryEntry entry = entries.at(table.tag);
      std::optional<std::size_t> found;
      const auto [first, last] = by_sum.equal_range({entry.checksum, entry.length});
      // The tag has to match too, because the directory records below take their tag from the
      // stored table. Equal bytes under two tags are therefore written twice.
      for (auto it = first; it != last && !found; ++it)
        if (stored[it->second].table->tag == table.tag &&
            same_bytes(*stored[it->second].table, table))
          found = it->second;
      if (!found) {
        found = stored.size();
        stored.push_back({&table, entry, offset, 0});
        by_sum.emplace(std::pair{entry.checksum, entry.length}, *found);
        // Rounds the length up to a multiple of 4, so a 10-byte table takes 12. The padding added
        // after each table's data must come to the same.
        offset += (std::size_t{entry.length} + 3) & ~std::size_t{3};
      }
      ++stored[*found].users;
      face_tables[f].push_back(*found);
    }
  }
  // This must come before the offsets are narrowed to 32 bits in the directories.
  if (offset > UINT32_MAX)
    throw ContainerError(Compression::none, true, ContainerError::Kind::too_large, "past 4 GB");

  Writer w;
  w.u32(COLLECTION_SIGNATURE);
  w.u16(major_version);
  w.u16(0);
  w.u32(static_cast<std::uint32_t>(faces.size()));
  // Repeats the sum that began the first pass, this time stopping at the start of each face's
  // directory.
  std::size_t directory =
      HEADER_SIZE + 4 * faces.size() + (major_version == 2 ? DSIG_FIELDS_SIZE : 0);
  for (const FontData::WrittenTables& face : faces) {
    w.u32(static_cast<std::uint32_t>(directory));
    directory += SFNT_HEADER_SIZE + SFNT_TABLE_RECORD_SIZE * face.tables.size();
  }
  if (major_version == 2)
    w.zeros(DSIG_FIELDS_SIZE); // no signature: it would not match the faces written
  for (std::size_t f = 0; f < faces.size(); ++f) {
    std::vector<std::size_t> ids = face_tables[f];
    // Directory records go in tag order, whereas the data keeps the order in which tables were
    // first met; only a copy of the numbers is sorted.
    std::sort(ids.begin(), ids.end(), [&](std::size_t a, std::size_t b) {
      return stored[a].table->tag < stored[b].table->tag;
    });
    write_directory_header(w, faces[f].sfnt_version, ids.size());
    for (const std::size_t id : ids) {
      const Stored& s = stored[id];
      w.bytes(ByteView(reinterpret_cast<const std::uint8_t*>(s.table->tag.data()), 4));
      w.u32(s.entry.checksum);
      w.u32(static_cast<std::uint32_t>(s.offset));
      w.u32(s.entry.length);
    }
  }
  Bytes out = w.take();
  out.reserve(offset);
  // `stored` is in the order its offsets were given out, so appending one table after another
  // lands each on the offset already written in the directories.
  for (const Stored& s : stored) {
    for (const ByteView piece : s.table->pieces)
      out.insert(out.end(), piece.begin(), piece.end());
    // The outer remainder turns a padding of 4 into 0: a size ending 2 past a multiple of 4 gets 2
    // zeros, an aligned size none.
    out.insert(out.end(), ZEROS, ZEROS + (4 - out.size() % 4) % 4);
  }
  // Counts tables, not references: one table used by three faces adds 1. A table used twice is the
  // least that counts.
  shared = static_cast<std::size_t>(
      std::count_if(stored.begin(), stored.end(), [](const Stored& s) { return s.users > 1; }));
  return out;
}

} // namespace sfnt::detail
