/*
 * Reads and writes the building blocks of a CFF table: INDEXes, DICT entries and the numbers in
 * them. read_index and parse_dict check sizes and offsets as they go and leave through damaged()
 * on the first fault, so callers get complete structures or an exception. The results hold views
 * of the input bytes, which must outlive them. The writing helpers produce the same encodings that
 * the readers accept.
 */
#include "tables/cff_format.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace sfnt::detail::cff_format {

namespace {

// Big-endian, so bytes 1 and 44 give 300. The caller has checked that the bytes exist.
std::uint32_t read_offset(ByteView d, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i)
    v = (v << 8) | d[at + i];
  return v;
}

// Two characters per byte, high nibble first, until nibble 0xf: bytes 0x1a 0x5f spell 1.5. The
// length limit stops a number that never ends.
double read_real(Reader& r) {
  std::string text;
  for (;;) {
    const std::uint8_t b = r.need_u8();
    for (const int nibble : {b >> 4, b & 0xf}) {
      if (nibble <= 9)
        text += static_cast<char>('0' + nibble);
      else if (nibble == 0xa)
        text += '.';
      else if (nibble == 0xb)
        text += 'E';
      else if (nibble == 0xc)
        text += "E-";
      else if (nibble == 0xe)
        text += '-';
      else if (nibble == 0xf)
        return std::strtod(text.c_str(), nullptr);
      else
        damaged("DICT içinde geçersiz gerçel sayı");
      if (text.size() > 64)
        damaged("DICT içinde geçersiz gerçel sayı");
    }
  }
}

} // namespace

// Never returns; callers use the checked value right after it.
void damaged(std::string_view why) {
  throw Error(fmt::format("{} bozuk: {}", WHAT, why));
}

CffIndex read_index(ByteView cff, std::size_t at, std::string_view name) {
  CffIndex index;
  index.start = at;
  if (at > cff.size() || cff.size() - at < 2)
    damaged(fmt::format("{} dizini tablonun dışında", name));
  const std::size_t count = load_u16(cff, at);
  // An empty INDEX is the count alone, with no offset size or offsets after it.
  if (count == 0) {
    index.end = at + 2;
    return index;
  }
  if (cff.size() - at < 3)
    damaged(fmt::format("{} dizini kesik", name));
  const std::size_t off_size = cff[at + 2];
  if (off_size < 1 || off_size > 4)
    damaged(fmt::format("{} dizininin konum boyu {}", name, off_size));
  const std::size_t offsets_at = at + 3;
  const std::size_t offsets_size = (count + 1) * off_size;
  if (cff.size() - offsets_at < offsets_size)
    damaged(fmt::format("{} dizini kesik", name));
  const std::size_t data_at = offsets_at + offsets_size;
  const std::size_t room = cff.size() - data_at;
  index.offsets.resize(count + 1);
  for (std::size_t i = 0; i <= count; ++i) {
    const std::uint32_t o = read_offset(cff, offsets_at + i * off_size, off_size);
    // Stored offsets count from 1. They must start there, never fall and stay within the table,
    // which is what lets CffIndex::item subtract neighbours unchecked. Stored 1, 4, 4 become 0, 3,
    // 3: an item of 3 bytes and an empty one.
    if (o < 1 || o - 1 > room || (i == 0 && o != 1) || (i > 0 && o - 1 < index.offsets[i - 1]))
      damaged(fmt::format("{} dizininde geçersiz konum", name));
    index.offsets[i] = o - 1;
  }
  index.data = cff.subspan(data_at, index.offsets[count]);
  index.end = data_at + index.offsets[count];
  return index;
}

std::vector<CffDictEntry> parse_dict(ByteView dict) {
  std::vector<CffDictEntry> entries;
  Reader r(dict, std::string(WHAT));
  std::vector<double> operands;
  std::size_t entry_start = 0;
  while (r.remaining() > 0) {
    const std::uint8_t b0 = r.need_u8();
    if (b0 <= 21) {
      std::uint16_t op = b0;
      if (b0 == 12)
        op = static_cast<std::uint16_t>(1200 + r.need_u8());
      // The view runs from the first operand through the operator, so an entry can be copied
      // unchanged.
      entries.push_back(
          {op, std::move(operands), dict.subspan(entry_start, r.offset() - entry_start)});
      // A moved-from vector has no specified content, so it is emptied before reuse.
      operands.clear();
      entry_start = r.offset();
    } else if (b0 == 28) {
      operands.push_back(r.need_i16());
    } else if (b0 == 29) {
      operands.push_back(r.need_i32());
    } else if (b0 == 30) {
      operands.push_back(read_real(r));
    } else if (b0 >= 32 && b0 <= 246) {
      operands.push_back(b0 - 139);
    } else if (b0 >= 247 && b0 <= 250) {
      operands.push_back((b0 - 247) * 256 + r.need_u8() + 108);
    } else if (b0 >= 251 && b0 <= 254) {
      operands.push_back(-(b0 - 251) * 256 - r.need_u8() - 108);
    } else {
      damaged("DICT içinde geçersiz bayt");
    }
    if (operands.size() > CFF_MAX_STACK)
      damaged("DICT işlenen yığını taştı");
  }
  if (!operands.empty())
    damaged("DICT işleçsiz işlenenle bitiyor");
  return entries;
}

// Returns the first match, or null; the pointer lasts only while the vector is unchanged.
const CffDictEntry* find_entry(const std::vector<CffDictEntry>& dict, std::uint16_t op) {
  for (const CffDictEntry& e : dict)
    if (e.op == op)
      return &e;
  return nullptr;
}

std::size_t whole_operand(const CffDictEntry& e, std::size_t i, std::size_t limit) {
  if (e.operands.size() <= i)
    damaged("DICT girdisinin işleneni eksik");
  const double v = e.operands[i];
  // Refuses NaN, negatives and fractions, so the cast below is exact; limit itself is allowed.
  if (!(v >= 0) || v > double(limit) || v != std::floor(v))
    damaged("DICT girdisinde geçersiz konum");
  return static_cast<std::size_t>(v);
}

std::uint16_t subr_bias(std::size_t count) {
  if (count < 1240)
    return 107;
  if (count < 33900)
    return 1131;
  return 32768;
}

// DICT and INDEX writing.

void dict_int(Writer& w, std::int32_t v) {
  // Takes five bytes whatever the value, so changing an offset does not change the DICT's size.
  w.u8(29);
  w.i32(v);
}

void dict_op(Writer& w, std::uint16_t op) {
  if (op >= 1200) {
    w.u8(12);
    w.u8(static_cast<std::uint8_t>(op - 1200));
  } else {
    w.u8(static_cast<std::uint8_t>(op));
  }
}

std::size_t offset_size(std::size_t last) {
  return last < 0x100 ? 1 : last < 0x10000 ? 2 : last < 0x1000000 ? 3 : 4;
}

std::size_t index_size(std::size_t count, std::size_t data_size) {
  if (count == 0)
    return 2;
  // The last offset is data_size + 1, as offsets count from 1. Two items of 254 bytes in total
  // take 3 + 3 + 254; with 255 bytes the offsets need two bytes each, giving 3 + 6 + 255.
  return 3 + (count + 1) * offset_size(data_size + 1) + data_size;
}

} // namespace sfnt::detail::cff_format
