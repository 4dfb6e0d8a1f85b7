// cmap: the character map table.

#include "tables/cmap.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace sfnt::detail {
namespace {

// Reads a character map table into lists of code points and glyph ids, and writes such lists back
// as subtables and as a whole table. Reading starts at the directory, whose records give each
// subtable's offset; that offset then selects either the subtable's raw bytes or its decoded
// entries. Decoding cuts out the subtable, reads it through checked accessors and hands the
// mappings to a collector, which drops glyph 0 and returns entries in strictly rising code point
// order. The encoders depend on that order, since they find runs by comparing neighbours and take
// the last entry as the highest code point. Structural damage throws Error, while out-of-order
// segments or groups are skipped.
[[noreturn]] void fail(const std::string& what) {
  throw Error("cmap tablosu bozuk: " + what);
}

// Kept apart from fail() so that a subtable in a format the decoder does not handle is not
// reported as damage.
[[noreturn]] void unsupported(std::uint16_t format) {
  throw Error("cmap alt tablo biçimi " + std::to_string(format) + " desteklenmiyor");
}

// These formats start with three 16-bit fields: format, length at 2 and language at 4, 6 bytes in
// all.
bool has_short_header(std::uint16_t format) {
  return format == 0 || format == 2 || format == 4 || format == 6;
}
// These formats put a 16-bit reserved field after the format, then a 32-bit length at 4 and a
// 32-bit language at 8, 12 bytes in all.
bool has_long_header(std::uint16_t format) {
  return format == 8 || format == 10 || format == 12 || format == 13;
}

// Reads big-endian fields of a subtable, each access checked against its end.
class Fields {
public:
  explicit Fields(ByteView data) : m_data(data) {}
  std::size_t size() const { return m_data.size(); }
  bool has(std::size_t at, std::size_t n) const {
    // Subtracting after the first test cannot underflow, whereas at + n could wrap for a huge n
    // and pass. With 10 bytes, at 8 and n 2 pass, and at 9 and n 2 do not.
    return at <= m_data.size() && n <= m_data.size() - at;
  }
  std::uint16_t u16(std::size_t at, const char* field) const {
    if (!has(at, 2))
      fail(std::string(field) + " alt tablonun dışında");
    return load_u16(m_data, at);
  }
  std::uint32_t u32(std::size_t at, const char* field) const {
    if (!has(at, 4))
      fail(std::string(field) + " alt tablonun dışında");
    return load_u32(m_data, at);
  }
  std::uint8_t byte(std::size_t at) const { return m_data[at]; } // caller checked has()
  // A glyph id of an index array, or none when it lies outside the subtable.
  std::optional<std::uint16_t> glyph_at(std::size_t at) const {
    if (!has(at, 2))
      return std::nullopt;
    return load_u16(m_data, at);
  }

private:
  ByteView m_data;
};

// Collects entries; code points already in order need no sort.
class Collector {
public:
  void reserve(std::size_t n) { m_entries.reserve(n); }
  // Glyph 0 means unmapped, so such codes are left out of the entries. Ids above 0xFFFF do not fit
  // the 16-bit glyph field and are dropped rather than truncated to some other glyph.
  void add(std::uint32_t code_point, std::uint32_t glyph) {
    if (glyph == 0 || glyph > 0xFFFF)
      return;
    // An equal code point also clears the flag, so duplicates reach the clean-up in take() even
    // when nothing is out of order.
    if (!m_entries.empty() && code_point <= m_entries.back().first)
      m_sorted = false;
    m_entries.emplace_back(code_point, static_cast<std::uint16_t>(glyph));
  }
  // Sorted by code point, each once: the first mapping read wins.
  CmapEntries take() {
    if (!m_sorted) {
      // The sort has to be stable: unique() keeps the first of equal neighbours, and that must be
      // the one added first.
      std::stable_sort(m_entries.begin(), m_entries.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      auto last = std::unique(m_entries.begin(), m_entries.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; });
      m_entries.erase(last, m_entries.end());
    }
    return std::move(m_entries);
  }

private:
  CmapEntries m_entries;
  bool m_sorted = true;
};

void decode_format0(const Fields& f, Collector& out) {
  if (!f.has(6, 256))
    fail("biçim 0 glif dizisi kısa");
  for (std::uint32_t code = 0; code < 256; ++code)
    out.add(code, f.byte(6 + code));
}

// A 256-entry key array, indexed by high byte, selects a sub-header, and the sub-header gives the
// range of low bytes and where their glyph ids lie. The 512 bytes of keys put the sub-headers at
// 518, each of them 8 bytes long.
void decode_format2(const Fields& f, Collector& out) {
  constexpr std::size_t KEYS = 6, HEADERS = KEYS + 512;
  if (!f.has(KEYS, 512))
    fail("biçim 2 alt başlık anahtarları kısa");
  struct SubHeader {
    std::uint16_t first_code, entry_count;
    std::uint16_t id_delta;
    std::size_t array_start; // where the glyph id of first_code lies
  };
  auto sub_header = [&](std::size_t index) {
    const std::size_t at = HEADERS + 8 * index;
    SubHeader h{f.u16(at, "biçim 2 alt başlığı"), f.u16(at + 2, "biçim 2 alt başlığı"),
                f.u16(at + 4, "biçim 2 alt başlığı"), 0};
    // The range offset counts from its own field, the fourth of the sub-header, hence at + 6.
    // Sub-header 0 sits at 518, so a stored offset of 2 puts its first glyph id at 526.
    h.array_start = at + 6 + f.u16(at + 6, "biçim 2 alt başlığı");
    return h;
  };
  // Gives 0 for a byte outside the sub-header's range or an id outside the subtable, which the
  // collector then drops. The delta is added modulo 65536, and only to a nonzero id, so an
  // unmapped slot stays unmapped.
  auto glyph = [&](const SubHeader& h, std::uint32_t byte) -> std::uint32_t {
    if (byte < h.first_code || byte - h.first_code >= h.entry_count)
      return 0;
    const auto g = f.glyph_at(h.array_start + 2 * (byte - h.first_code));
    return g && *g != 0 ? (*g + h.id_delta) & 0xFFFF : 0;
  };
  const SubHeader single = sub_header(0);
  for (std::uint32_t high = 0; high < 256; ++high) {
    const std::uint16_t key = f.u16(KEYS + 2 * high, "biçim 2 alt başlık anahtarı");
    // Key 0 marks a one-byte code, looked up in sub-header 0 by the byte itself. These short codes
    // can follow two-byte ones, such as 0xA1 after 0x8140, which is why the collector may have to
    // sort.
    if (key == 0) {
      out.add(high, glyph(single, high));
      continue;
    }
    // Keys hold the sub-header's index times 8, its byte offset in the sub-header array; key 16
    // selects sub-header 2.
    const SubHeader h = sub_header(key / 8);
    // The cap at 256 keeps the low byte within 8 bits, so it cannot spill into the high byte of
    // the code.
    const std::uint32_t end = std::min<std::uint32_t>(h.first_code + h.entry_count, 256);
    for (std::uint32_t low = h.first_code; low < end; ++low)
      out.add(high << 8 | low, glyph(h, low));
  }
}

void decode_format4(const Fields& f, Collector& out) {
  const std::uint16_t seg_count_x2 = f.u16(6, "segCountX2");
  if (seg_count_x2 == 0 || seg_count_x2 % 2 != 0)
    fail("biçim 4 segCountX2 geçersiz");
  const std::size_t segs = seg_count_x2 / 2;
  // Four parallel arrays of 16-bit values, with a 2-byte pad after the end codes. For 2 segments
  // they start at 14, 20, 24 and 28, and the glyph id array follows at 32.
  const std::size_t ends = 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                    ranges = deltas + 2 * segs;
  // One test covers all four arrays and the pad: 2 bytes in each array per segment, plus 2.
  if (!f.has(ends, 8 * segs + 2))
    fail("biçim 4 bölüt dizileri alt tablonun dışında");
  std::uint32_t previous_end = 0;
  bool first = true;
  for (std::size_t i = 0; i < segs; ++i) {
    const std::uint32_t end = f.u16(ends + 2 * i, "endCode");
    const std::uint32_t start = f.u16(starts + 2 * i, "startCode");
    const std::uint16_t delta = f.u16(deltas + 2 * i, "idDelta");
    const std::uint16_t range_offset = f.u16(ranges + 2 * i, "idRangeOffset");
    // Segments out of order or overlapping are damage; skipping them also
    // bounds the output at one entry per code point.
    if (start > end || (!first && start <= previous_end))
      continue;
    // Updated for accepted segments alone, so a skipped one does not move the limit that later
    // segments are held to.
    first = false;
    previous_end = end;
    const std::uint32_t last = std::min<std::uint32_t>(end, 0xFFFE); // U+FFFF closes the table
    for (std::uint32_t code = start; code <= last; ++code) {
      if (range_offset == 0) {
        // The delta works modulo 65536, which lets an unsigned field express a negative shift:
        // code 0x43 with delta 65489 gives glyph 20.
        out.add(code, (code + delta) & 0xFFFF);
        continue;
      }
      // The offset counts from this segment's own idRangeOffset field, not from the start of the
      // glyph array. An id that would lie past the subtable leaves its code unmapped instead of
      // failing the whole table.
      const auto g = f.glyph_at(ranges + 2 * i + range_offset + 2 * (code - start));
      if (g && *g != 0)
        out.add(code, (*g + delta) & 0xFFFF);
    }
  }
}

void decode_format6(const Fields& f, Collector& out) {
  const std::uint32_t first = f.u16(6, "firstCode");
  const std::uint32_t count = f.u16(8, "entryCount");
  if (!f.has(10, 2 * std::size_t{count}))
    fail("biçim 6 glif dizisi alt tablonun dışında");
  // Codes in this format are 16-bit, so a range running past 0xFFFF is cut: first 0xFFF0 with
  // count 32 yields 16 entries. The array check above used the full count, so each dereference
  // below has a value.
  const std::uint32_t n = std::min<std::uint32_t>(count, 0x10000 - first);
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i)
    out.add(first + i, *f.glyph_at(10 + 2 * i));
}

void decode_format10(const Fields& f, Collector& out) {
  const std::uint32_t first = f.u32(12, "startCharCode");
  const std::uint32_t count = f.u32(16, "numChars");
  if (!f.has(20, 2 * std::size_t{count}))
    fail("biçim 10 glif dizisi alt tablonun dışında");
  // Must come before the subtraction below, which would wrap for a first code above 0x10FFFF and
  // lift the limit on the count.
  if (first > 0x10FFFF)
    return;
  const std::uint32_t n = std::min<std::uint32_t>(count, 0x110000 - first);
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i)
    out.add(first + i, *f.glyph_at(20 + 2 * std::size_t{i}));
}

// Formats 8, 12 and 13: groups of (first, last, glyph). Format 13 maps a whole
// group to one glyph.
void decode_groups(const Fields& f, std::size_t count_at, bool many_to_one, Collector& out) {
  const std::uint32_t groups = f.u32(count_at, "nGroups");
  const std::size_t first_group = count_at + 4;
  // Dividing the bytes left by the 12-byte group size avoids multiplying an untested count, and
  // the min() keeps the subtraction from wrapping when the subtable ends before the groups.
  if (groups > (f.size() - std::min(f.size(), first_group)) / 12)
    fail("nGroups alt tablonun boyunu aşıyor");
  std::uint32_t previous_end = 0;
  bool first = true;
  for (std::uint32_t i = 0; i < groups; ++i) {
    const std::size_t at = first_group + 12 * std::size_t{i};
    const std::uint32_t start = f.u32(at, "startCharCode");
    // Clamping the end to the last Unicode code point also makes a group that starts beyond it
    // fail the start > end test, and keeps the loop counter far from wrapping.
    const std::uint32_t end = std::min<std::uint32_t>(f.u32(at + 4, "endCharCode"), 0x10FFFF);
    const std::uint32_t glyph = f.u32(at + 8, "startGlyphID");
    // Requiring each accepted group to start after the previous one ends bounds the output at one
    // entry per code point, however many groups are claimed.
    if (start > end || (!first && start <= previous_end))
      continue;
    first = false;
    previous_end = end;
    for (std::uint32_t code = start; code <= end; ++code) {
      // The sum is 64-bit because a start glyph near the 32-bit limit could otherwise wrap round
      // to a small, valid-looking id. Ids never fall within a group, so the first one too large
      // ends it.
      const std::uint64_t g = many_to_one ? glyph : std::uint64_t{glyph} + (code - start);
      if (g > 0xFFFF)
        break;
      out.add(code, static_cast<std::uint32_t>(g));
    }
  }
}

// Where the subtable at `offset` ends when its format does not say: at the
// next subtable, or at the end of the table.
std::size_t next_subtable_start(ByteView cmap, std::uint32_t offset) {
  std::size_t end = cmap.size();
  const std::size_t count = cmap.size() >= 4 ? load_u16(cmap, 2) : 0;
  for (std::size_t i = 0; i < count && 4 + 8 * (i + 1) <= cmap.size(); ++i) {
    const std::uint32_t other = load_u32(cmap, 4 + 8 * i + 4);
    // Offsets at or before this one are earlier subtables or records sharing this subtable, so
    // they say nothing about where it ends.
    if (other > offset && other < end)
      end = other;
  }
  return end;
}

// Finds the length field by format and returns exactly that many bytes. With any_format an unknown
// format runs up to the next subtable, enough for a raw copy; without it the format throws.
// format_out may be null.
ByteView subtable_view(ByteView cmap, std::uint32_t offset, std::uint16_t* format_out,
                       bool any_format) {
  Fields table(cmap);
  const std::uint16_t format = table.u16(offset, "alt tablo biçimi");
  std::size_t length = 0;
  if (has_short_header(format)) {
    // Widening to size_t before adding keeps an offset near the 32-bit limit from wrapping round
    // to the table's start where size_t is 64-bit.
    length = table.u16(offset + std::size_t{2}, "alt tablo boyu");
  } else if (has_long_header(format)) {
    length = table.u32(offset + std::size_t{4}, "alt tablo boyu");
  } else if (format == 14) {
    length = table.u32(offset + std::size_t{2}, "alt tablo boyu");
  } else if (any_format) {
    length = next_subtable_start(cmap, offset) - offset;
  } else {
    unsupported(format);
  }
  if (format_out)
    *format_out = format;
  if (!table.has(offset, length))
    fail("alt tablo tablonun dışına taşıyor");
  return cmap.subspan(offset, length);
}

// --- Encoding -----------------------------------------------------------

struct Segment {
  // Both ends are inclusive, so a segment covers end - start + 1 codes.
  std::uint32_t start, end;
  std::uint16_t delta; // for a delta segment
  bool uses_array;     // glyph ids from the array (idRangeOffset)
  std::size_t first;   // index of its first entry (array segments)
};

// Runs of consecutive code points are cut where glyph ids stop being
// consecutive. A glyph run worth its own idDelta segment (8 bytes, twice that
// when it splits an array segment in two) gets one; the rest of a code run
// takes its ids from the glyph array, 2 bytes each.
std::vector<Segment> choose_segments(const CmapEntries& entries, std::size_t count) {
  std::vector<Segment> segments;
  std::size_t i = 0;
  while (i < count) {
    std::size_t run_end = i + 1; // code run [i, run_end)
    // entries must be sorted by code point without repeats; otherwise one run would be split into
    // several.
    while (run_end < count && entries[run_end].first == entries[run_end - 1].first + 1)
      ++run_end;

    std::size_t pending = i; // start of entries not yet in a segment
    std::size_t g = i;
    while (g < run_end) {
      std::size_t g_end = g + 1;
      while (g_end < run_end &&
             entries[g_end].second == static_cast<std::uint16_t>(entries[g_end - 1].second + 1))
        ++g_end;
      const std::size_t length = g_end - g;
      const bool at_edge = g == i || g_end == run_end;
      const bool whole = g == i && g_end == run_end;
      // A run that is one glyph run throughout costs 8 bytes as a delta segment, against 8 plus
      // its ids as an array segment. Elsewhere a tie stays in the array: 4 ids at an edge equal
      // one extra segment, 8 in the middle equal two. Codes 0x41 to 0x47 with glyphs 5, 9, 20 to
      // 24 give an array segment for 0x41 and 0x42, and a delta segment for the five from 0x43.
      if (whole || length > (at_edge ? 4u : 8u)) {
        if (pending < g)
          segments.push_back({entries[pending].first, entries[g - 1].first, 0, true, pending});
        const auto delta =
            static_cast<std::uint16_t>((entries[g].second - entries[g].first) & 0xFFFF);
        segments.push_back({entries[g].first, entries[g_end - 1].first, delta, false, g});
        // Everything before g_end now has a segment. Glyph runs too short for their own leave
        // pending alone and so pile up into one array segment.
        pending = g_end;
      }
      g = g_end;
    }
    if (pending < run_end)
      segments.push_back({entries[pending].first, entries[run_end - 1].first, 0, true, pending});
    i = run_end;
  }
  return segments;
}

Bytes encode_format4(std::uint32_t language, const CmapEntries& entries) {
  if (language > 0xFFFF)
    throw Error("cmap biçim 4 alt tablosunun dili 16 bite sığmıyor");
  // U+FFFF belongs to the closing segment.
  std::size_t count = entries.size();
  // Since entries are sorted, trimming from the back removes all codes from 0xFFFF up.
  while (count > 0 && entries[count - 1].first >= 0xFFFF)
    --count;
  std::vector<Segment> segments = choose_segments(entries, count);
  // The format requires a last segment ending at 0xFFFF. Delta 1 takes that code to 0x10000, which
  // is glyph 0 modulo 65536. It also means seg_count is at least 1, even with no entries.
  segments.push_back({0xFFFF, 0xFFFF, 1, false, 0});

  const std::size_t seg_count = segments.size();
  std::size_t array_size = 0;
  for (const auto& s : segments)
    if (s.uses_array)
      array_size += s.end - s.start + 1;
  // The 16 bytes are the 14-byte header and the pad after the end codes. The length field has 16
  // bits, so a larger map is refused; this limit also keeps the range offsets written below within
  // 16 bits.
  const std::size_t length = 16 + 8 * seg_count + 2 * array_size;
  if (length > 0xFFFF)
    throw Error("cmap biçim 4 alt tablosu 65535 baytı aşıyor");

  // Finds the largest power of two not above the segment count, and its exponent, for the binary
  // search fields. Five segments give search 4 and selector 2, written as 8, 2 and a remainder of
  // 10 - 8 = 2.
  std::uint32_t search = 1, selector = 0;
  while (search * 2 <= seg_count) {
    search *= 2;
    ++selector;
  }
  Writer w;
  w.u16(4);
  w.u16(static_cast<std::uint16_t>(length));
  w.u16(static_cast<std::uint16_t>(language));
  w.u16(static_cast<std::uint16_t>(seg_count * 2));
  w.u16(static_cast<std::uint16_t>(search * 2));
  w.u16(static_cast<std::uint16_t>(selector));
  w.u16(static_cast<std::uint16_t>(seg_count * 2 - search * 2));
  for (const auto& s : segments)
    w.u16(static_cast<std::uint16_t>(s.end));
  w.u16(0);
  for (const auto& s : segments)
    w.u16(static_cast<std::uint16_t>(s.start));
  for (const auto& s : segments)
    w.u16(s.delta);
  // idRangeOffset counts from the field itself to the segment's first id.
  std::size_t array_at = 0;
  for (std::size_t k = 0; k < seg_count; ++k) {
    const auto& s = segments[k];
    if (!s.uses_array) {
      w.u16(0);
      continue;
    }
    // The first term spans the offset fields from this one to the last, the second the ids of
    // earlier array segments. With 3 segments, k = 1 and 4 ids already placed, it is 4 + 8 = 12.
    w.u16(static_cast<std::uint16_t>(2 * (seg_count - k) + 2 * array_at));
    array_at += s.end - s.start + 1;
  }
  // Ids must go out in the same segment order as the loop above counted them, or the stored
  // offsets would point at other segments' ids.
  for (const auto& s : segments) {
    if (!s.uses_array)
      continue;
    for (std::size_t e = s.first; e < s.first + (s.end - s.start + 1); ++e)
      w.u16(entries[e].second);
  }
  return w.take();
}

Bytes encode_format12(std::uint32_t language, const CmapEntries& entries) {
  // Groups go into their own writer because the header in front of them holds the total length and
  // group count, known only once all runs are found.
  Writer groups;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    // A group needs code points and glyph ids to rise together by 1. Codes 65, 66, 67 with glyphs
    // 3, 4, 9 make two groups: 65 to 66 from glyph 3, and 67 alone.
    while (j < entries.size() && entries[j].first == entries[j - 1].first + 1 &&
           entries[j].second == static_cast<std::uint16_t>(entries[j - 1].second + 1))
      ++j;
    groups.u32(entries[i].first);
    groups.u32(entries[j - 1].first);
    groups.u32(entries[i].second);
    ++count;
    i = j;
  }
  Writer w;
  w.u16(12);
  w.u16(0);
  w.u32(static_cast<std::uint32_t>(16 + groups.size()));
  w.u32(language);
  w.u32(count);
  w.bytes(groups.data());
  return w.take();
}

// Callers must first pass the entries through fits_format0: the code indexes a 256-byte array
// unchecked and the glyph is narrowed to one byte. Codes with no entry keep glyph 0. The length
// 262 is the 6-byte header plus 256 ids.
Bytes encode_format0(std::uint32_t language, const CmapEntries& entries) {
  Writer w;
  w.u16(0);
  w.u16(262);
  w.u16(static_cast<std::uint16_t>(language));
  std::array<std::uint8_t, 256> ids{};
  for (auto [code, glyph] : entries)
    ids[code] = static_cast<std::uint8_t>(glyph);
  w.bytes(ids);
  return w.take();
}

bool fits_format0(std::uint32_t language, const CmapEntries& entries) {
  return language <= 0xFFFF && std::all_of(entries.begin(), entries.end(), [](const auto& e) {
           return e.first < 256 && e.second < 256;
         });
}

} // namespace

// Reads the records in sequence but looks up each subtable's header by absolute offset. A record
// with format 14 or an unknown format keeps its default language, and an unknown format is
// accepted here because its bytes can still be copied.
std::vector<CmapEncodingRecord> parse_cmap_directory(ByteView cmap) {
  Reader r(cmap, "cmap tablosu");
  r.need_u16(); // version
  const std::uint16_t count = r.need_u16();
  // Tested before reserve() and the loop, so that the count cannot ask for more 8-byte records
  // than the table holds.
  if (r.remaining() / 8 < count)
    fail("kodlama kayıtları tablonun dışında");
  std::vector<CmapEncodingRecord> records;
  records.reserve(count);
  Fields table(cmap);
  for (std::uint16_t i = 0; i < count; ++i) {
    CmapEncodingRecord rec;
    rec.platform_id = r.need_u16();
    rec.encoding_id = r.need_u16();
    rec.offset = r.need_u32();
    rec.format = table.u16(rec.offset, "alt tablo biçimi");
    // A subtable is copied as far as its length says, so that length must
    // cover its header: else the copy could not be read again.
    if (has_short_header(rec.format)) {
      if (table.u16(rec.offset + std::size_t{2}, "alt tablo boyu") < 6)
        fail("alt tablo başlığı alt tablonun dışında");
      rec.language = table.u16(rec.offset + std::size_t{4}, "alt tablo dili");
    } else if (has_long_header(rec.format)) {
      if (table.u32(rec.offset + std::size_t{4}, "alt tablo boyu") < 12)
        fail("alt tablo başlığı alt tablonun dışında");
      rec.language = table.u32(rec.offset + std::size_t{8}, "alt tablo dili");
    } else if (rec.format == 14) {
      if (table.u32(rec.offset + std::size_t{2}, "alt tablo boyu") < 10)
        fail("alt tablo başlığı alt tablonun dışında");
    }
    records.push_back(rec);
  }
  return records;
}

// Accepts unknown formats, so a subtable that cannot be decoded can still be carried over byte for
// byte.
ByteView cmap_subtable_bytes(ByteView cmap, std::uint32_t offset) {
  return subtable_view(cmap, offset, nullptr, true);
}

// Fields sees just the subtable's own bytes, so a decoder cannot read into the next subtable even
// when offsets inside this one point there.
CmapEntries decode_cmap_subtable(ByteView cmap, std::uint32_t offset) {
  std::uint16_t format = 0;
  const Fields f(subtable_view(cmap, offset, &format, false));
  Collector out;
  switch (format) {
  case 0:
    decode_format0(f, out);
    break;
  case 2:
    decode_format2(f, out);
    break;
  case 4:
    decode_format4(f, out);
    break;
  case 6:
    decode_format6(f, out);
    break;
  case 8:
    // This format has an 8192-byte bit array between its 12-byte header and the group count. The
    // bits are not consulted, as the groups carry full code points.
    decode_groups(f, 12 + 8192, false, out);
    break;
  case 10:
    decode_format10(f, out);
    break;
  case 12:
    decode_groups(f, 12, false, out);
    break;
  case 13:
    decode_groups(f, 12, true, out);
    break;
  case 14:
    break; // variation sequences map no code point by themselves
  default:
    unsupported(format);
  }
  return out.take();
}

// Platform 0 counts as Unicode whatever its encoding, platform 3 just for encodings 1 (BMP) and 10
// (full range). Format 14 is ruled out first because it describes variation sequences, even though
// its record sits under platform 0.
bool cmap_is_unicode(std::uint16_t platform_id, std::uint16_t encoding_id, std::uint16_t format) {
  if (format == 14)
    return false;
  return platform_id == 0 || (platform_id == 3 && (encoding_id == 1 || encoding_id == 10));
}

// Keeps the original format where an encoder for it exists and the entries still fit, and
// otherwise moves to format 4 or 12. A format 0 map that gains glyph 300 becomes format 4; one
// that gains a code above 0xFFFF becomes format 12. Entries must be sorted, since the last one
// stands for the highest code.
Bytes encode_cmap_subtable(std::uint16_t original_format, std::uint32_t language,
                           const CmapEntries& entries) {
  const bool beyond_bmp = !entries.empty() && entries.back().first > 0xFFFF;
  if (original_format == 12 || original_format == 13 || beyond_bmp)
    return encode_format12(language, entries);
  if (original_format == 0 && fits_format0(language, entries))
    return encode_format0(language, entries);
  return encode_format4(language, entries);
}

Bytes build_cmap_table(const std::vector<CmapOutSubtable>& subtables) {
  std::vector<const CmapOutSubtable*> order;
  order.reserve(subtables.size());
  for (const auto& s : subtables)
    order.push_back(&s);
  // The table format wants its records ordered by platform, then encoding. Pointers are sorted so
  // that the subtable bytes are not copied.
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    return std::pair(a->platform_id, a->encoding_id) < std::pair(b->platform_id, b->encoding_id);
  });

  // Identical subtables are stored once.
  std::vector<const Bytes*> stored;
  std::vector<std::uint32_t> stored_at;
  std::vector<std::uint32_t> offsets;
  // Offsets count from the start of the table, so the first subtable follows the 4-byte header and
  // the 8-byte records: with two records it lies at 20.
  std::size_t next = 4 + 8 * order.size();
  for (const auto* s : order) {
    std::size_t k = 0;
    while (k < stored.size() && *stored[k] != s->bytes)
      ++k;
    // Reaching the end of stored means no equal bytes were found, so these get a place of their
    // own. Otherwise k names the earlier copy and the record shares its offset.
    if (k == stored.size()) {
      if (next > 0xFFFFFFFFu)
        throw Error("cmap tablosu çok büyük");
      stored.push_back(&s->bytes);
      stored_at.push_back(static_cast<std::uint32_t>(next));
      next += s->bytes.size();
    }
    offsets.push_back(stored_at[k]);
  }

  Writer w;
  w.u16(0);
  w.u16(static_cast<std::uint16_t>(order.size()));
  for (std::size_t i = 0; i < order.size(); ++i) {
    w.u16(order[i]->platform_id);
    w.u16(order[i]->encoding_id);
    w.u32(offsets[i]);
  }
  // Written in the order in which offsets were handed out and with no padding between them, so
  // each subtable lands at its recorded offset.
  for (const auto* bytes : stored)
    w.bytes(*bytes);
  return w.take();
}

} // namespace sfnt::detail
