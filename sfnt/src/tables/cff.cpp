/*
 * Reads a CFF table into parsed indexes, dictionaries and per-glyph lookups, draws its glyph
 * programs on a pen, and writes the table again with glyphs added or the font renamed. The
 * constructor checks structure once, so later methods index by glyph without repeating those
 * checks. Drawing runs a stack machine over a glyph's bytes and the subroutines they call. Writing
 * lays out new offsets first and then emits the parts in that same order, keeping long source runs
 * as views, so the source bytes must outlive both the table object and the result. A separate pen
 * turns outlines into glyph programs for the writer to append.
 */
#include "tables/cff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include <fmt/format.h>

#include "tables/cff_standard.h"
#include "tables/name.h"

namespace sfnt::detail {

namespace {

constexpr std::string_view WHAT = "CFF tablosu";

// Top and Private DICT operators.
constexpr std::uint16_t OP_FULL_NAME = 2;
constexpr std::uint16_t OP_FAMILY_NAME = 3;
constexpr std::uint16_t OP_CHARSET = 15;
constexpr std::uint16_t OP_ENCODING = 16;
constexpr std::uint16_t OP_CHARSTRINGS = 17;
constexpr std::uint16_t OP_PRIVATE = 18;
constexpr std::uint16_t OP_SUBRS = 19;
constexpr std::uint16_t OP_DEFAULT_WIDTH = 20;
constexpr std::uint16_t OP_NOMINAL_WIDTH = 21;
// Operators written as 12 and a second byte are numbered 1200 plus that byte, so 12 6 is 1206.
// parse_dict builds these numbers and dict_op takes them apart; one-byte operators end at 21, so
// the two ranges cannot meet.
constexpr std::uint16_t OP_CHARSTRING_TYPE = 1206;
constexpr std::uint16_t OP_ROS = 1230;
constexpr std::uint16_t OP_CID_COUNT = 1234;
constexpr std::uint16_t OP_FD_ARRAY = 1236;
constexpr std::uint16_t OP_FD_SELECT = 1237;

// The CID count that holds when the Top DICT has no entry for it; with_glyphs must write an entry
// once the new count is larger.
constexpr std::uint16_t DEFAULT_CID_COUNT = 8720;
constexpr std::size_t ISO_ADOBE_LAST_SID = 228;

// Must not return: the code after each check reads the bytes or uses the index that the check has
// just proved to exist.
[[noreturn]] void damaged(std::string_view why) {
  throw Error(fmt::format("{} bozuk: {}", WHAT, why));
}

// Reads a big-endian number of 1 to 4 bytes; the bytes 01 02 03 give 66051. There is no bounds
// check here, so the caller must have proved that the whole offset array lies in the table.
std::uint32_t read_offset(ByteView d, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i)
    v = (v << 8) | d[at + i];
  return v;
}

CffIndex read_index(ByteView cff, std::size_t at, std::string_view name) {
  CffIndex index;
  index.start = at;
  // Testing the start first keeps the subtraction from wrapping round when the given offset lies
  // past the end of the table.
  if (at > cff.size() || cff.size() - at < 2)
    damaged(fmt::format("{} dizini tablonun dışında", name));
  const std::size_t count = load_u16(cff, at);
  // An empty INDEX is its two count bytes and nothing more: no offset size and no offsets follow,
  // so the next structure starts right after them.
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
  // There is one more offset than there are items, the last one marking the end of the data. The
  // product is at most 65536 * 4, so it cannot overflow.
  const std::size_t offsets_size = (count + 1) * off_size;
  if (cff.size() - offsets_at < offsets_size)
    damaged(fmt::format("{} dizini kesik", name));
  const std::size_t data_at = offsets_at + offsets_size;
  const std::size_t room = cff.size() - data_at;
  index.offsets.resize(count + 1);
  for (std::size_t i = 0; i <= count; ++i) {
    const std::uint32_t o = read_offset(cff, offsets_at + i * off_size, off_size);
    // Stored offsets count from 1. The first must be 1, none may go down, and none may pass the
    // bytes left in the table; stored 1, 4, 4, 9 become 0, 3, 3, 8, which are items of 3, 0 and 5
    // bytes. Items cut from these offsets therefore have no negative length and stay inside the
    // data.
    if (o < 1 || o - 1 > room || (i == 0 && o != 1) || (i > 0 && o - 1 < index.offsets[i - 1]))
      damaged(fmt::format("{} dizininde geçersiz konum", name));
    index.offsets[i] = o - 1;
  }
  index.data = cff.subspan(data_at, index.offsets[count]);
  index.end = data_at + index.offsets[count];
  return index;
}

// Collects a decimal text from half-bytes, high half first, and converts it when the end mark 0xf
// comes. The bytes e1 a7 5f give "-1.75". If the mark is in the high half, the low half is not
// looked at.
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
      // Bounds the text, since a number without an end mark would otherwise go on collecting to
      // the end of the DICT.
      if (text.size() > 64)
        damaged("DICT içinde geçersiz gerçel sayı");
    }
  }
}

// Operands come before their operator, so they are gathered until an operator byte closes the
// entry. Each entry also keeps the exact bytes it was read from, operands and operator together,
// which lets with_glyphs copy the entries it does not change.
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
      // The slice is taken after the second byte of a two-byte operator has been read, so it
      // covers the whole entry. The clear that follows gives the moved-from vector a known empty
      // state for the next entry.
      entries.push_back(
          {op, std::move(operands), dict.subspan(entry_start, r.offset() - entry_start)});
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
      // Two-byte numbers: 247 0 is 108 and 250 255 is 768 + 255 + 108 = 1131. The next branch
      // mirrors this for -108 down to -1131, and the one-byte form above covers -107 to 107.
      operands.push_back((b0 - 247) * 256 + r.need_u8() + 108);
    } else if (b0 >= 251 && b0 <= 254) {
      operands.push_back(-(b0 - 251) * 256 - r.need_u8() - 108);
    } else {
      damaged("DICT içinde geçersiz bayt");
    }
    if (operands.size() > CFF_MAX_STACK)
      damaged("DICT işlenen yığını taştı");
  }
  // Operands left over have no operator to belong to, so the DICT was cut or misread.
  if (!operands.empty())
    damaged("DICT işleçsiz işlenenle bitiyor");
  return entries;
}

// The first entry wins when an operator occurs twice. The pointer is into the given vector and
// lasts only as long as that vector is unchanged.
const CffDictEntry* find_entry(const std::vector<CffDictEntry>& dict, std::uint16_t op) {
  for (const CffDictEntry& e : dict)
    if (e.op == op)
      return &e;
  return nullptr;
}

// An offset or count operand: a whole number that fits the table.
std::size_t whole_operand(const CffDictEntry& e, std::size_t i, std::size_t limit) {
  if (e.operands.size() <= i)
    damaged("DICT girdisinin işleneni eksik");
  const double v = e.operands[i];
  // Written as a negated comparison so that a NaN is refused too. The limit itself is allowed, so
  // an offset equal to the table size passes here and is caught by the read that follows.
  if (!(v >= 0) || v > double(limit) || v != std::floor(v))
    damaged("DICT girdisinde geçersiz konum");
  return static_cast<std::size_t>(v);
}

// A FontName as PostScript names go: 1 to 63 printable ASCII characters
// without spaces and the delimiters of the language.
bool valid_font_name(const std::string& text) {
  return !text.empty() && text.size() <= 63 && std::all_of(text.begin(), text.end(), [](char c) {
    return is_postscript_name_character(static_cast<unsigned char>(c));
  });
}

// A FullName or FamilyName: printable ASCII, spaces allowed.
bool valid_name_string(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 0x7f; });
}

// The name to put in place of a stored one: none when nothing is stored
// there, the text is the stored one, or the text cannot be put.
std::optional<std::string> replacement(const std::optional<std::string>& wanted,
                                       const std::optional<std::string>& stored,
                                       bool (*valid)(const std::string&)) {
  // An unusable or unchanged name counts as no wish rather than as an error. renames() and
  // with_glyphs() both decide through this function, so they agree on whether a name changes.
  if (!wanted || !stored || *wanted == *stored || !valid(*wanted))
    return std::nullopt;
  return wanted;
}

// The text of a name ID from the Windows English record, else the Macintosh
// Roman one; none when neither is there or decodes.
std::optional<std::string> english_name(const NameTable& table, std::uint16_t name_id) {
  // Tries the records in table order and returns the first that matches and decodes, so a record
  // that throws does not hide a later one with the same name ID.
  const auto find = [&](auto matches) -> std::optional<std::string> {
    for (const NameRecord& r : table.records) {
      if (r.name_id != name_id || !matches(r))
        continue;
      try {
        return decode_name_record(r);
      } catch (const Error&) {
        // Another record of the same kind may decode.
      }
    }
    return std::nullopt;
  };
  if (auto windows = find([](const NameRecord& r) {
        return r.platform_id == 3 && (r.encoding_id == 1 || r.encoding_id == 10) &&
               r.language_id == 0x409;
      }))
    return windows;
  return find([](const NameRecord& r) {
    return r.platform_id == 1 && r.encoding_id == 0 && r.language_id == 0;
  });
}

// Subroutine numbers are stored less this bias, so that the short number forms reach more of them.
// With 500 subroutines the operand -107 calls number 0 and 20 calls number 127. The count is that
// of the INDEX being called, so local and global calls can differ.
std::uint16_t subr_bias(std::size_t count) {
  if (count < 1240)
    return 107;
  if (count < 33900)
    return 1131;
  return 32768;
}

// DICT and INDEX writing.

void dict_int(Writer& w, std::int32_t v) {
  // Takes five bytes whatever the value, even where a shorter form exists. with_glyphs depends on
  // that: it measures a DICT with zero offsets and writes it later with the real ones.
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

// Bytes an INDEX needs per offset for its last offset to fit.
std::size_t offset_size(std::size_t last) {
  // The offset to fit is the data size plus 1, as offsets count from 1: 254 bytes of data need one
  // byte per offset, 255 bytes need two.
  return last < 0x100 ? 1 : last < 0x10000 ? 2 : last < 0x1000000 ? 3 : 4;
}

// Size of an INDEX of items of these total and count.
std::size_t index_size(std::size_t count, std::size_t data_size) {
  // Must agree to the byte with what write_index writes, since the offsets in the Top DICT are
  // worked out from it. One item of 10 bytes takes 3 + 2 * 1 + 10 = 15; an empty INDEX takes 2.
  if (count == 0)
    return 2;
  return 3 + (count + 1) * offset_size(data_size + 1) + data_size;
}

// Writes the table as pieces: what is made is copied into one, and long runs
// of the source's own bytes (charstrings, subroutines) are kept as views of
// it, not copied.
class PieceWriter {
public:
  explicit PieceWriter(ByteView source) : m_source(source) {}
  void u8(std::uint8_t v) { m_w.u8(v); }
  void u16(std::uint16_t v) { m_w.u16(v); }
  void bytes(ByteView b) {
    // Tells the source's bytes from made ones by address. Only a run lying wholly inside the
    // source may be kept as a view; other bytes may belong to a local buffer or to the caller and
    // are copied.
    const bool in_source = !b.empty() && b.data() >= m_source.data() &&
                           b.data() + b.size() <= m_source.data() + m_source.size();
    if (!in_source || b.size() < VIEW_FROM) {
      m_w.bytes(b);
      return;
    }
    // What has been gathered so far must go out before the view is added, or the pieces would
    // change places.
    flush();
    m_out.append(b);
  }
  TableContent finish() {
    flush();
    return std::move(m_out);
  }

private:
  // Shorter source runs are copied into the current buffer, which keeps the number of pieces
  // small.
  static constexpr std::size_t VIEW_FROM = 4096;
  void flush() {
    // The Writer's bytes are handed over to the output, so a new Writer is put in place to gather
    // the next made piece.
    m_out.append(m_w.take());
    m_w = Writer();
  }
  ByteView m_source;
  TableContent m_out;
  Writer m_w;
};

// Writes an INDEX of the items whose ends (relative) are given, followed by
// the data pieces.
template <typename Out>
void write_index(Out& w, const std::vector<std::uint32_t>& ends,
                 const std::vector<ByteView>& pieces) {
  // The count field has 16 bits, so callers must pass no more than 65535 ends.
  const std::size_t count = ends.size();
  w.u16(static_cast<std::uint16_t>(count));
  if (count == 0)
    return;
  const std::size_t off_size = offset_size(std::size_t{ends.back()} + 1);
  w.u8(static_cast<std::uint8_t>(off_size));
  auto put = [&](std::uint32_t o) {
    for (std::size_t i = off_size; i-- > 0;)
      w.u8(static_cast<std::uint8_t>(o >> (8 * i)));
  };
  // Each offset is one more than the relative end: the ends 3 and 8 are written as 1, 4, 9.
  put(1);
  for (const std::uint32_t e : ends)
    put(e + 1);
  // The pieces need not match the items one to one; only their bytes in order and in total must
  // fit the ends. with_glyphs uses this to pass all the old charstrings as one long piece.
  for (const ByteView p : pieces)
    w.bytes(p);
}

} // namespace

// Name IDs 6, 4 and 1 are the PostScript name, the full name and the family name.
CffNames cff_names_from(const NameTable& names) {
  return {english_name(names, 6), english_name(names, 4), english_name(names, 1)};
}

// The table

CffTable::CffTable(ByteView cff, std::uint16_t num_glyphs) : m_cff(cff), m_num_glyphs(num_glyphs) {
  if (cff.size() < 4)
    damaged("başlık kesik");
  if (cff[0] != 1)
    throw Error(fmt::format("{} sürümü {} desteklenmiyor", WHAT, cff[0]));
  // The header states its own size, and the Name INDEX starts there rather than at a fixed byte 4.
  const std::size_t header_size = cff[2];
  if (header_size < 4 || header_size > cff.size())
    damaged("başlık boyu geçersiz");
  m_header = cff.first(header_size);
  // These four have no offsets of their own: each starts where the one before ends, so they can
  // only be read in this order.
  m_names = read_index(cff, header_size, "Name");
  m_top_dicts = read_index(cff, m_names.end, "Top DICT");
  m_strings = read_index(cff, m_top_dicts.end, "String");
  m_global_subrs = read_index(cff, m_strings.end, "Global Subr");
  if (m_names.count() != 1 || m_top_dicts.count() != 1)
    throw Error(fmt::format("{} tek bir font tutmalı", WHAT));
  m_top = parse_dict(m_top_dicts.item(0));

  // A font without this entry has the default type, 2, so only a stored value other than 2 is
  // refused.
  if (const CffDictEntry* type = find_entry(m_top, OP_CHARSTRING_TYPE);
      type && whole_operand(*type, 0, 255) != 2)
    throw Error(fmt::format("{}: yalnızca Type 2 glif programları desteklenir", WHAT));
  const CffDictEntry* charstrings = find_entry(m_top, OP_CHARSTRINGS);
  if (!charstrings)
    damaged("CharStrings yok");
  m_charstrings = read_index(cff, whole_operand(*charstrings, 0, cff.size()), "CharStrings");
  // From here on one glyph number serves the charstrings, the charset and the font DICT selection
  // alike.
  if (m_charstrings.count() != num_glyphs)
    damaged(fmt::format("{} glif var, maxp {} diyor", m_charstrings.count(), num_glyphs));

  m_cid = find_entry(m_top, OP_ROS) != nullptr;
  const CffDictEntry* charset = find_entry(m_top, OP_CHARSET);
  // The values 0 to 2 name predefined charsets instead of an offset, and a missing entry means 0.
  // Only 0 is supported, and not for a CID-keyed font, which needs a charset of its own to give
  // its CIDs.
  const std::size_t charset_offset = charset ? whole_operand(*charset, 0, cff.size()) : 0;
  if (charset_offset > 2)
    read_charset(charset_offset);
  else if (charset_offset != 0 || m_cid)
    throw Error(fmt::format("{}: Expert karakter kümeleri desteklenmiyor", WHAT));
  else {
    // ISOAdobe: glyph i has SID i.
    m_charset.resize(num_glyphs);
    // Glyphs past the end of the predefined set have no name in it and get SID 0.
    for (std::size_t g = 0; g < num_glyphs; ++g)
      m_charset[g] = static_cast<std::uint16_t>(g <= ISO_ADOBE_LAST_SID ? g : 0);
  }

  // Only the extent of a custom encoding is found, since with_glyphs copies it unchanged. That
  // stays right because new glyphs go after the old ones and no old glyph changes its number.
  if (const CffDictEntry* encoding = find_entry(m_top, OP_ENCODING); encoding && !m_cid) {
    const std::size_t at = whole_operand(*encoding, 0, cff.size());
    // 0 and 1 name predefined encodings, so there is nothing to measure and m_encoding_offset
    // stays unset; top_dict then copies the entry as it is.
    if (at > 1) {
      Reader r(cff, std::string(WHAT));
      r.seek(at);
      const std::uint8_t format = r.need_u8();
      const std::size_t n = r.need_u8();
      if ((format & 0x7f) == 0)
        r.need_bytes(n);
      else if ((format & 0x7f) == 1)
        r.need_bytes(2 * n);
      else
        damaged("kodlama biçimi geçersiz");
      // The high bit of the format byte says that extra codes follow: a count byte and then three
      // bytes for each.
      if (format & 0x80)
        r.need_bytes(3 * std::size_t{r.need_u8()});
      m_encoding_offset = at;
      m_encoding_length = r.offset() - at;
    }
  }

  if (m_cid) {
    const CffDictEntry* fd_array = find_entry(m_top, OP_FD_ARRAY);
    const CffDictEntry* fd_select = find_entry(m_top, OP_FD_SELECT);
    if (!fd_array || !fd_select)
      damaged("CID fontunda FDArray ya da FDSelect yok");
    m_fd_array = read_index(cff, whole_operand(*fd_array, 0, cff.size()), "FDArray");
    // FDSelect holds font DICT numbers in single bytes, so no more than 256 can be addressed.
    if (m_fd_array->count() == 0 || m_fd_array->count() > 256)
      damaged("FDArray boş ya da çok büyük");
    // Font DICTs and Private DICTs are pushed in step, so one FDSelect value indexes both lists. A
    // font that is not CID-keyed has just one Private DICT, at index 0.
    for (std::size_t i = 0; i < m_fd_array->count(); ++i) {
      m_font_dicts.push_back(parse_dict(m_fd_array->item(i)));
      m_privates.push_back(read_private(m_font_dicts.back()));
    }
    // Comes after FDArray, as each selected number is checked against its count.
    read_fd_select(whole_operand(*fd_select, 0, cff.size()));
  } else {
    m_privates.push_back(read_private(m_top));
  }
}

void CffTable::read_charset(std::size_t offset) {
  Reader r(m_cff, std::string(WHAT));
  if (!r.seek(offset))
    damaged("karakter kümesi tablonun dışında");
  m_charset_offset = offset;
  // Glyph 0 is not stored in a charset, so it is put in here and the data read below starts with
  // glyph 1.
  m_charset.assign(1, 0);
  m_charset.reserve(m_num_glyphs);
  const std::uint8_t format = r.need_u8();
  while (m_charset.size() < m_num_glyphs) {
    if (format == 0) {
      m_charset.push_back(r.need_u16());
      continue;
    }
    if (format != 1 && format != 2)
      damaged("karakter kümesi biçimi geçersiz");
    const std::uint32_t first = r.need_u16();
    // Counts the glyphs after the first: a first of 34 with 25 left covers 34 to 59, which is 26
    // glyphs. Formats 1 and 2 differ only in the width of this field.
    const std::uint32_t left = format == 1 ? r.need_u8() : r.need_u16();
    // A last range may promise more glyphs than the font has; the surplus is cut off here.
    for (std::uint32_t k = 0; k <= left && m_charset.size() < m_num_glyphs; ++k) {
      if (first + k > UINT16_MAX)
        damaged("karakter kümesinde geçersiz aralık");
      m_charset.push_back(static_cast<std::uint16_t>(first + k));
    }
  }
}

void CffTable::read_fd_select(std::size_t offset) {
  Reader r(m_cff, std::string(WHAT));
  if (!r.seek(offset))
    damaged("FDSelect tablonun dışında");
  m_fd_select_format = r.need_u8();
  const std::size_t fds = m_fd_array->count();
  m_fd_select.assign(m_num_glyphs, 0);
  if (m_fd_select_format == 0) {
    const ByteView all = r.need_bytes(m_num_glyphs);
    for (std::size_t g = 0; g < m_num_glyphs; ++g) {
      // Checked on reading because private_of uses the stored value as an index without a test of
      // its own.
      if (all[g] >= fds)
        damaged("FDSelect geçersiz bir yazı tipi sözlüğü gösteriyor");
      m_fd_select[g] = all[g];
    }
    return;
  }
  if (m_fd_select_format != 3)
    damaged("FDSelect biçimi geçersiz");
  const std::size_t ranges = r.need_u16();
  std::size_t first = r.need_u16();
  if (ranges == 0 || first != 0)
    damaged("FDSelect aralıkları geçersiz");
  // Each range ends where the next one starts, and the last is closed by a final glyph number. For
  // 10 glyphs, first 0, font DICT 0, next 6, font DICT 1, next 10 gives glyphs 0 to 5 the first
  // DICT and 6 to 9 the second.
  for (std::size_t i = 0; i < ranges; ++i) {
    const std::uint8_t fd = r.need_u8();
    const std::size_t next = r.need_u16();
    // Demanding that next be greater than first keeps the ranges in order and not empty, and the
    // upper bound keeps the fill inside m_fd_select.
    if (fd >= fds || next <= first || next > m_num_glyphs)
      damaged("FDSelect aralıkları geçersiz");
    std::fill(m_fd_select.begin() + static_cast<long>(first),
              m_fd_select.begin() + static_cast<long>(next), fd);
    first = next;
  }
  if (first != m_num_glyphs)
    damaged("FDSelect bütün glifleri kapsamıyor");
}

CffPrivate CffTable::read_private(const std::vector<CffDictEntry>& dict) const {
  CffPrivate p;
  const CffDictEntry* entry = find_entry(dict, OP_PRIVATE);
  // A DICT without a Private entry is accepted: the result has present unset and no subroutines,
  // and with_glyphs copies nothing for it.
  if (!entry)
    return p;
  p.present = true;
  p.size = whole_operand(*entry, 0, m_cff.size());
  p.offset = whole_operand(*entry, 1, m_cff.size());
  // The offset has already been held to the table size, so this subtraction cannot wrap.
  if (p.size > m_cff.size() - p.offset)
    damaged("Private DICT tablonun dışında");
  // The region is what with_glyphs copies: from the start of the DICT to the end of its local
  // subroutines, with whatever lies between. A DICT of 40 bytes whose subroutines end 350 bytes
  // from its start has a region of 350. Moved as one block, the relative offset inside it stays
  // right.
  p.region = p.size;
  const auto priv = parse_dict(m_cff.subspan(p.offset, p.size));
  if (const CffDictEntry* w = find_entry(priv, OP_DEFAULT_WIDTH); w && !w->operands.empty())
    p.default_width = w->operands[0];
  if (const CffDictEntry* w = find_entry(priv, OP_NOMINAL_WIDTH); w && !w->operands.empty())
    p.nominal_width = w->operands[0];
  if (const CffDictEntry* subrs = find_entry(priv, OP_SUBRS)) {
    // The subroutine offset counts from the start of the Private DICT, not of the table.
    const std::size_t relative = whole_operand(*subrs, 0, m_cff.size() - p.offset);
    p.subrs = read_index(m_cff, p.offset + relative, "Subrs");
    p.region = std::max(p.region, p.subrs->end - p.offset);
  }
  return p;
}

// Does no range check: gid must be below the glyph count. draw makes sure of that before the
// interpreter comes here, while font_dict_of answers 0 for a number out of range.
const CffPrivate& CffTable::private_of(std::uint16_t gid) const {
  return m_privates[m_cid ? m_fd_select[gid] : 0];
}

std::uint16_t CffTable::font_dict_of(std::uint16_t gid) const {
  return m_cid && gid < m_fd_select.size() ? m_fd_select[gid] : 0;
}

double CffTable::default_width(std::uint16_t gid) const {
  return private_of(gid).default_width;
}

double CffTable::nominal_width(std::uint16_t gid) const {
  return private_of(gid).nominal_width;
}

// SIDs below the standard count name built-in strings; the rest index the font's own String INDEX
// after taking that count off. A SID past the end gives an empty string, not an error.
std::string CffTable::string_of(std::uint16_t sid) const {
  if (sid < CFF_STANDARD_STRING_COUNT)
    return std::string(cff_standard_string(sid));
  const std::size_t i = sid - CFF_STANDARD_STRING_COUNT;
  if (i >= m_strings.count())
    return {};
  const ByteView s = m_strings.item(i);
  return {s.begin(), s.end()};
}

std::optional<std::string> CffTable::top_string(std::uint16_t op) const {
  const CffDictEntry* e = find_entry(m_top, op);
  if (!e || e->operands.size() != 1)
    return std::nullopt;
  const double sid = e->operands[0];
  // A value that cannot be a SID makes the name count as not stored, so a damaged name entry does
  // not keep the font from being read.
  if (!(sid >= 0) || sid > UINT16_MAX || sid != std::floor(sid))
    return std::nullopt;
  return string_of(static_cast<std::uint16_t>(sid));
}

CffNames CffTable::names() const {
  const ByteView name = m_names.item(0);
  return {std::string(name.begin(), name.end()), top_string(OP_FULL_NAME),
          top_string(OP_FAMILY_NAME)};
}

bool CffTable::renames(const CffNames& names) const {
  const CffNames stored = this->names();
  return replacement(names.font_name, stored.font_name, valid_font_name) ||
         replacement(names.full_name, stored.full_name, valid_name_string) ||
         replacement(names.family_name, stored.family_name, valid_name_string);
}

std::vector<std::string> CffTable::glyph_names() const {
  // In a CID-keyed font m_charset holds CIDs, and looking those up as strings would give unrelated
  // names.
  if (m_cid)
    return {};
  std::vector<std::string> names;
  names.reserve(m_num_glyphs);
  for (const std::uint16_t sid : m_charset)
    names.push_back(string_of(sid));
  return names;
}

std::optional<std::uint16_t> CffTable::glyph_of_sid(std::uint16_t sid) const {
  // By name: a font may store a standard name as a string of its own.
  if (sid == 0 || m_cid)
    return std::nullopt;
  const std::string name = string_of(sid);
  // When several glyphs match, the lowest numbered one is taken.
  for (std::size_t g = 0; g < m_charset.size(); ++g)
    if (m_charset[g] == sid || string_of(m_charset[g]) == name)
      return static_cast<std::uint16_t>(g);
  return std::nullopt;
}

// Type 2 charstrings

class CharStringInterpreter {
public:
  CharStringInterpreter(const CffTable& cff, Pen& pen) : m_cff(cff), m_pen(pen) {}

  // Resets the drawing state but leaves the operation count and the offset alone, because run_part
  // sets those before calling this.
  void run_glyph(std::uint16_t gid, bool accent_allowed) {
    m_private = &m_cff.private_of(gid);
    m_accent_allowed = accent_allowed;
    m_stack_size = 0;
    m_stems = 0;
    m_width_done = false;
    m_x = m_y = 0;
    // Running out of bytes at the outer level is reported inside run, so a false here comes from a
    // return operator outside any subroutine.
    if (!run(m_cff.m_charstrings.item(gid), 0))
      damaged("glif programı endchar olmadan bitiyor");
    close();
  }

private:
  // Runs a charstring or subroutine; true when it ended the glyph.
  bool run(ByteView code, int depth) {
    if (depth > CFF_MAX_SUBR_DEPTH)
      damaged("alt programlar çok derin iç içe");
    Reader r(code, std::string(WHAT));
    while (r.remaining() > 0) {
      // Counts operands as well as operators, across all subroutine calls and both parts of an
      // accented glyph. The depth limit alone would not bound the work: subroutines that each call
      // the next one twice double it at every level.
      if (++m_operations > CFF_MAX_OPERATIONS)
        damaged("glif programı çok uzun sürüyor");
      const std::uint8_t b0 = r.need_u8();
      if (b0 >= 32 || b0 == 28) {
        push(operand(b0, r));
        continue;
      }
      switch (b0) {
      case 1:  // hstem
      case 3:  // vstem
      case 18: // hstemhm
      case 23: // vstemhm
        // Hints come as pairs, so an odd count shows that a width stands in front. Five values are
        // a width and two stems, and the halving below drops the odd one.
        take_width(m_stack_size % 2 == 1);
        m_stems += m_stack_size / 2;
        clear();
        break;
      case 19: // hintmask
      case 20: // cntrmask
        take_width(m_stack_size % 2 == 1);
        // Stem values may stand directly before a mask without an operator of their own, so what
        // is on the stack is counted as further stems.
        m_stems += m_stack_size / 2;
        clear();
        // The mask has one bit per stem, rounded up to whole bytes: 9 stems take 2. It must be
        // passed over exactly, or its bytes would be run as operators.
        r.need_bytes((m_stems + 7) / 8);
        break;
      case 21: // rmoveto
        // This operator needs two values, so a third means that a width is in front; the one-value
        // moves below test for more than one.
        take_width(m_stack_size > 2);
        need(2);
        move(at(0), at(1));
        break;
      case 22: // hmoveto
        take_width(m_stack_size > 1);
        need(1);
        move(at(0), 0);
        break;
      case 4: // vmoveto
        take_width(m_stack_size > 1);
        need(1);
        move(0, at(0));
        break;
      case 5: // rlineto
        need(2);
        for (std::size_t i = 0; i + 1 < m_stack_size; i += 2)
          line(at(i), at(i + 1));
        clear();
        break;
      case 6: // hlineto
      case 7: // vlineto
        need(1);
        for (std::size_t i = 0; i < m_stack_size; ++i) {
          // Directions alternate along the values. Operator 6 starts horizontally and 7
          // vertically, so for 7 the values 10, 20 draw 10 up and then 20 across.
          const bool horizontal = (i % 2 == 0) == (b0 == 6);
          line(horizontal ? at(i) : 0, horizontal ? 0 : at(i));
        }
        clear();
        break;
      case 8: // rrcurveto
        need(6);
        for (std::size_t i = 0; i + 5 < m_stack_size; i += 6)
          curve(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
        clear();
        break;
      case 24: { // rcurveline
        need(8);
        std::size_t i = 0;
        // Stops while two values remain for the closing line: with 14 values the curves start at 0
        // and 6 and the line takes 12 and 13.
        for (; i + 7 < m_stack_size; i += 6)
          curve(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
        line(at(i), at(i + 1));
        clear();
        break;
      }
      case 25: { // rlinecurve
        need(8);
        std::size_t i = 0;
        // Stops while six values remain for the closing curve: with 10 values the lines start at 0
        // and 2 and the curve takes 4 to 9.
        for (; i + 7 < m_stack_size; i += 2)
          line(at(i), at(i + 1));
        curve(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
        clear();
        break;
      }
      case 26:   // vvcurveto
      case 27: { // hhcurveto
        need(4);
        std::size_t i = 0;
        double first = 0;
        // One value beyond a multiple of four is the first curve's step across the main direction.
        // It is used once and then set back to 0, so later curves start straight.
        if (m_stack_size % 4 == 1)
          first = at(i++);
        for (; i + 3 < m_stack_size; i += 4) {
          if (b0 == 26)
            curve(first, at(i), at(i + 1), at(i + 2), 0, at(i + 3));
          else
            curve(at(i), first, at(i + 1), at(i + 2), at(i + 3), 0);
          first = 0;
        }
        clear();
        break;
      }
      case 30:   // vhcurveto
      case 31: { // hvcurveto
        need(4);
        bool horizontal = b0 == 31;
        for (std::size_t i = 0; i + 3 < m_stack_size; i += 4) {
          // Fewer than eight values left means that this is the last curve, and a fifth value
          // gives its end the otherwise zero step. With 9 values the curves start at 0 and 4, and
          // the second also takes value 8.
          const bool last = i + 8 > m_stack_size;
          const double extra = last && m_stack_size - i == 5 ? at(i + 4) : 0;
          if (horizontal)
            curve(at(i), 0, at(i + 1), at(i + 2), extra, at(i + 3));
          else
            curve(0, at(i), at(i + 1), at(i + 2), at(i + 3), extra);
          horizontal = !horizontal;
        }
        clear();
        break;
      }
      case 10: { // callsubr
        if (!m_private->subrs)
          damaged("yerel alt program yok");
        // True means that endchar was reached inside the subroutine. It is passed up through every
        // level so that no caller goes on drawing.
        if (call(*m_private->subrs, depth))
          return true;
        break;
      }
      case 29: // callgsubr
        if (call(m_cff.m_global_subrs, depth))
          return true;
        break;
      case 11: // return
        return false;
      case 14: // endchar
        end_char();
        return true;
      case 12:
        escape(r.need_u8());
        break;
      default:
        damaged(fmt::format("glif programında geçersiz işleç {}", b0));
      }
    }
    // A subroutine may end by running out of bytes, which counts as a return; a glyph program
    // itself may not.
    if (depth == 0)
      damaged("glif programı endchar olmadan bitiyor");
    return false;
  }

  bool call(const CffIndex& subrs, int depth) {
    need(1);
    const double n = top() + subr_bias(subrs.count());
    // The number must be off the stack before the call, since the subroutine works on the same
    // stack and finds its arguments there.
    --m_stack_size;
    if (!(n >= 0) || n >= double(subrs.count()))
      damaged("alt program numarası geçersiz");
    return run(subrs.item(static_cast<std::size_t>(n)), depth + 1);
  }

  void escape(std::uint8_t op) {
    switch (op) {
    case 35: // flex
      // The thirteenth value is the flex depth, which has no use here: both curves are drawn as
      // they are.
      need(13);
      curve(at(0), at(1), at(2), at(3), at(4), at(5));
      curve(at(6), at(7), at(8), at(9), at(10), at(11));
      clear();
      return;
    case 34: { // hflex
      need(7);
      curve(at(0), 0, at(1), at(2), at(3), 0);
      // Goes back by the height the first curve gained, so the end lies at the height of the
      // start.
      curve(at(4), 0, at(5), -at(2), at(6), 0);
      clear();
      return;
    }
    case 36: { // hflex1
      need(9);
      // Kept before the first curve moves m_y, as the last step is worked out to bring the end
      // back to this height.
      const double y0 = m_y;
      curve(at(0), at(1), at(2), at(3), at(4), 0);
      const double dy = y0 - (m_y + at(7));
      curve(at(5), 0, at(6), at(7), at(8), dy);
      clear();
      return;
    }
    case 37: { // flex1
      need(11);
      const double x0 = m_x, y0 = m_y;
      double dx = 0, dy = 0;
      // Sums the five steps given in full to see which way the flex mainly runs. The eleventh
      // value is the last step along that axis, and the other axis returns to its start. Sums of
      // 50 across and 3 up make it horizontal; equal sums count as vertical.
      for (std::size_t i = 0; i < 10; i += 2) {
        dx += at(i);
        dy += at(i + 1);
      }
      curve(at(0), at(1), at(2), at(3), at(4), at(5));
      const bool horizontal = std::abs(dx) > std::abs(dy);
      const double ex = horizontal ? at(10) : x0 - (m_x + at(6) + at(8));
      const double ey = horizontal ? y0 - (m_y + at(7) + at(9)) : at(10);
      curve(at(6), at(7), at(8), at(9), ex, ey);
      clear();
      return;
    }
    case 9: // abs
      need(1);
      top() = std::abs(top());
      return;
    case 10:   // add
    case 11:   // sub
    case 12:   // div
    case 24: { // mul
      need(2);
      const double b = top();
      --m_stack_size;
      // The reference is to the slot left on top once the second operand is removed, so the result
      // takes the first operand's place. Division by zero gives 0.
      double& a = top();
      a = op == 10 ? a + b : op == 11 ? a - b : op == 24 ? a * b : (b == 0 ? 0 : a / b);
      return;
    }
    case 14: // neg
      need(1);
      top() = -top();
      return;
    case 26: // sqrt
      need(1);
      top() = std::sqrt(std::max(0.0, top()));
      return;
    case 18: // drop
      need(1);
      --m_stack_size;
      return;
    case 27: // dup
      need(1);
      push(top());
      return;
    case 28: // exch
      need(2);
      std::swap(m_stack[m_stack_size - 1], m_stack[m_stack_size - 2]);
      return;
    default:
      damaged(fmt::format("glif programında desteklenmeyen işleç 12 {}", op));
    }
  }

  void end_char() {
    // Four values or more ask for an accented glyph, and one more in front is a width. This is
    // read off before take_width, which moves the point from which at() counts.
    const bool seac = m_stack_size >= 4;
    take_width(m_stack_size == 1 || m_stack_size == 5);
    if (!seac) {
      clear();
      return;
    }
    // An accented glyph of two glyphs named by their Standard Encoding codes.
    const double adx = at(0), ady = at(1), base = at(2), accent = at(3);
    // The four values had to be copied out first, as they live on the stack that is cleared here.
    clear();
    close();
    // Parts are run with accents disallowed, so a part cannot ask for parts of its own and the
    // nesting ends after one level.
    if (!m_accent_allowed || m_cff.m_cid)
      damaged("endchar aksanı geçersiz");
    const auto glyph_of_code = [this](double code) {
      if (!(code >= 0 && code <= 255))
        damaged("endchar aksanının kodu geçersiz");
      const auto gid =
          m_cff.glyph_of_sid(cff_standard_encoding_sid(static_cast<std::uint8_t>(code)));
      if (!gid)
        damaged("endchar aksanının glifi yok");
      return *gid;
    };
    const std::uint16_t base_gid = glyph_of_code(base);
    const std::uint16_t accent_gid = glyph_of_code(accent);
    // Each part gets a fresh interpreter, with its own stack, stems, width and start point, and
    // only the accent is shifted. The operation count is handed through by reference, so both
    // parts use up the same limit.
    CharStringInterpreter(m_cff, m_pen).run_part(base_gid, 0, 0, m_operations);
    CharStringInterpreter(m_cff, m_pen).run_part(accent_gid, adx, ady, m_operations);
  }

  void run_part(std::uint16_t gid, double dx, double dy, std::size_t& operations) {
    m_operations = operations;
    m_offset_x = dx;
    m_offset_y = dy;
    run_glyph(gid, false);
    operations = m_operations;
  }

  double operand(std::uint8_t b0, Reader& r) {
    // The same number forms as in a DICT, except that 255 starts a 32-bit value with 16 fraction
    // bits: the integer 98304 reads as 98304 / 65536 = 1.5.
    if (b0 == 28)
      return r.need_i16();
    if (b0 <= 246)
      return b0 - 139;
    if (b0 <= 250)
      return (b0 - 247) * 256 + r.need_u8() + 108;
    if (b0 <= 254)
      return -(b0 - 251) * 256 - r.need_u8() - 108;
    return r.need_i32() / 65536.0;
  }

  void push(double v) {
    if (m_stack_size >= CFF_MAX_STACK)
      damaged("glif programının işlenen yığını taştı");
    m_stack[m_stack_size++] = v;
  }
  // Indexes count from m_base, which is 1 while an operator with a width in front is being
  // handled; top() works from the other end and is not affected.
  double at(std::size_t i) const { return m_stack[m_base + i]; }
  double& top() { return m_stack[m_stack_size - 1]; }
  void need(std::size_t n) {
    if (m_stack_size - m_base < n)
      damaged("glif programında işlenen eksik");
  }
  void clear() {
    m_stack_size = 0;
    m_base = 0;
  }
  // The first stack-clearing operator may carry the width before its
  // arguments: it is skipped.
  void take_width(bool has_width) {
    // Just the first operator that asks can find a width; later surplus values are not taken for
    // one.
    if (m_width_done)
      return;
    m_width_done = true;
    m_base = has_width ? 1 : 0;
  }

  void move(double dx, double dy) {
    // Glyph programs have no operator for closing a contour, so a move ends the one before it.
    close();
    m_x += dx;
    m_y += dy;
    // The offset of an accent part is added only on the way to the pen. m_x and m_y stay in the
    // part's own coordinates, which the flex operators compare.
    m_pen.move_to({m_x + m_offset_x, m_y + m_offset_y});
    m_open = true;
    clear();
  }
  void line(double dx, double dy) {
    if (!m_open)
      damaged("glif programı moveto olmadan çiziyor");
    m_x += dx;
    m_y += dy;
    m_pen.line_to({m_x + m_offset_x, m_y + m_offset_y});
  }
  void curve(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    if (!m_open)
      damaged("glif programı moveto olmadan çiziyor");
    // Each pair of steps starts from the point before it, not from the current point. From (10,
    // 10), the steps (5, 0), (5, 5), (0, 5) give (15, 10), (20, 15) and (20, 20).
    const Point c1{m_x + dx1, m_y + dy1};
    const Point c2{c1.x + dx2, c1.y + dy2};
    m_x = c2.x + dx3;
    m_y = c2.y + dy3;
    m_pen.curve_to({c1.x + m_offset_x, c1.y + m_offset_y}, {c2.x + m_offset_x, c2.y + m_offset_y},
                   {m_x + m_offset_x, m_y + m_offset_y});
  }
  void close() {
    if (m_open)
      m_pen.close_path();
    m_open = false;
  }

  const CffTable& m_cff;
  Pen& m_pen;
  const CffPrivate* m_private = nullptr;
  std::array<double, CFF_MAX_STACK> m_stack{};
  std::size_t m_stack_size = 0;
  std::size_t m_base = 0; // arguments start past a width taken
  std::size_t m_stems = 0;
  std::size_t m_operations = 0;
  bool m_width_done = false;
  bool m_open = false;
  bool m_accent_allowed = true;
  double m_x = 0, m_y = 0;
  double m_offset_x = 0, m_offset_y = 0;
};

void CffTable::draw(std::uint16_t gid, Pen& pen) const {
  if (gid >= m_num_glyphs)
    throw Error(fmt::format("{}: {} numaralı glif yok", WHAT, gid));
  CharStringInterpreter(*this, pen).run_glyph(gid, true);
}

// Writing

TableContent CffTable::with_glyphs(const std::vector<CffNewGlyph>& added,
                                   const CffNames& names) const {
  const std::size_t total = m_num_glyphs + added.size();
  // Keeps glyph numbers and the INDEX count within 16 bits, which the casts further down rely on.
  if (total > UINT16_MAX)
    throw Error("Bir fontta en çok 65535 glif olabilir");

  // Names and the charset: name-keyed fonts give each new name a SID (a
  // standard string or a new one), CID-keyed ones a CID past the largest.
  std::vector<ByteView> strings;
  std::vector<std::uint32_t> string_ends;
  for (std::size_t i = 0; i < m_strings.count(); ++i) {
    strings.push_back(m_strings.item(i));
    string_ends.push_back(m_strings.offsets[i + 1]);
  }
  std::vector<std::uint16_t> charset = m_charset;
  std::map<std::string, std::uint16_t, std::less<>> new_sids;
  // New CIDs follow the largest; a subset that kept its CIDs up to the last
  // one gets the free ones below it.
  std::uint16_t next_cid = 0;
  std::vector<bool> used_cids;
  if (m_cid) {
    used_cids.assign(std::size_t{UINT16_MAX} + 1, false);
    for (const std::uint16_t c : m_charset) {
      next_cid = std::max<std::uint16_t>(next_cid, c);
      used_cids[c] = true;
    }
  }
  // Gives the SID of a text, adding a string when it is neither standard nor already added in this
  // call. Both glyph names and font names go through it, so equal texts share one string.
  const auto sid_of = [&](const std::string& text) {
    if (const auto standard = cff_standard_sid(text))
      return *standard;
    auto [it, fresh] = new_sids.try_emplace(text, 0);
    if (fresh) {
      // The SID is where the string is about to land, so it must be worked out before the push.
      const std::size_t sid = CFF_STANDARD_STRING_COUNT + strings.size();
      if (sid > UINT16_MAX)
        throw Error(fmt::format("{}: dizgi dizini dolu", WHAT));
      it->second = static_cast<std::uint16_t>(sid);
      // The view is of the map's own key. Map nodes do not move when others are added, so it stays
      // valid until the String INDEX is written, as long as new_sids lives.
      strings.push_back(
          ByteView(reinterpret_cast<const std::uint8_t*>(it->first.data()), it->first.size()));
      string_ends.push_back(static_cast<std::uint32_t>(
          (string_ends.empty() ? 0 : string_ends.back()) + it->first.size()));
    }
    return it->second;
  };
  std::size_t free_cid = 1;
  for (const CffNewGlyph& g : added) {
    if (m_cid) {
      if (next_cid < UINT16_MAX - 1) {
        charset.push_back(++next_cid);
        continue;
      }
      while (free_cid < used_cids.size() && used_cids[free_cid])
        ++free_cid;
      if (free_cid >= UINT16_MAX)
        throw Error(fmt::format("{}: yeni glife CID kalmadı", WHAT));
      used_cids[free_cid] = true;
      charset.push_back(static_cast<std::uint16_t>(free_cid));
      continue;
    }
    charset.push_back(sid_of(g.name));
  }

  // The font's names: a new FontName in the Name INDEX, new FullName and
  // FamilyName strings appended and the Top DICT pointed at them; the old
  // strings stay, as another entry may share them.
  const CffNames stored_names = this->names();
  // These calls may add strings, so they must come before the size of the String INDEX is taken.
  const auto font_name = replacement(names.font_name, stored_names.font_name, valid_font_name);
  std::optional<std::uint16_t> full_name_sid, family_name_sid;
  if (const auto text = replacement(names.full_name, stored_names.full_name, valid_name_string))
    full_name_sid = sid_of(*text);
  if (const auto text = replacement(names.family_name, stored_names.family_name, valid_name_string))
    family_name_sid = sid_of(*text);

  Writer charset_w;
  // Format 2, as ranges of a first value and the number after it. Glyph 0 is left out, as
  // read_charset expects; 5, 6, 7, 20 for glyphs 1 to 4 become (5, 2) and (20, 0).
  charset_w.u8(2);
  for (std::size_t g = 1; g < charset.size();) {
    std::size_t end = g + 1;
    while (end < charset.size() && charset[end] == charset[end - 1] + 1 && end - g <= UINT16_MAX)
      ++end;
    charset_w.u16(charset[g]);
    charset_w.u16(static_cast<std::uint16_t>(end - g - 1));
    g = end;
  }

  Writer fd_select_w;
  if (m_cid) {
    std::vector<std::uint8_t> fds = m_fd_select;
    for (const CffNewGlyph& g : added) {
      if (g.font_dict >= m_font_dicts.size())
        throw Error(fmt::format("{}: yazı tipi sözlüğü {} yok", WHAT, g.font_dict));
      fds.push_back(static_cast<std::uint8_t>(g.font_dict));
    }
    // Keeps the kind of table the font had: one byte per glyph, or else ranges.
    if (m_fd_select_format == 0) {
      fd_select_w.u8(0);
      fd_select_w.bytes(fds);
    } else {
      std::vector<std::pair<std::uint16_t, std::uint8_t>> ranges;
      // A range starts where the font DICT changes: 0, 0, 1, 1, 1 gives (0, 0) and (2, 1), and the
      // glyph count 5 written after them closes the last one.
      for (std::size_t g = 0; g < fds.size(); ++g)
        if (ranges.empty() || ranges.back().second != fds[g])
          ranges.emplace_back(static_cast<std::uint16_t>(g), fds[g]);
      fd_select_w.u8(3);
      fd_select_w.u16(static_cast<std::uint16_t>(ranges.size()));
      for (const auto& [first, fd] : ranges) {
        fd_select_w.u16(first);
        fd_select_w.u8(fd);
      }
      fd_select_w.u16(static_cast<std::uint16_t>(fds.size()));
    }
  }

  std::vector<std::uint32_t> charstring_ends(m_charstrings.offsets.begin() + 1,
                                             m_charstrings.offsets.end());
  // The old charstrings go in as one piece, so PieceWriter can keep them as a single view of the
  // source when they are long enough.
  std::vector<ByteView> charstring_pieces{m_charstrings.data};
  std::size_t charstring_data = m_charstrings.data.size();
  for (const CffNewGlyph& g : added) {
    charstring_data += g.charstring.size();
    // Leaves room for the 1 that write_index adds to each end in 32 bits.
    if (charstring_data >= UINT32_MAX)
      throw Error(fmt::format("{} 4 GB sınırını aşıyor", WHAT));
    charstring_ends.push_back(static_cast<std::uint32_t>(charstring_data));
    charstring_pieces.push_back(g.charstring);
  }

  // Private DICTs with their subroutines, each copied whole; font DICTs may
  // share one.
  std::vector<std::size_t> private_offsets;
  // Each shared Private DICT is listed once by its old offset, and that offset is the key under
  // which its new place is looked up.
  for (const CffPrivate& p : m_privates)
    if (p.present && std::find(private_offsets.begin(), private_offsets.end(), p.offset) ==
                         private_offsets.end())
      private_offsets.push_back(p.offset);

  // A Top (or font) DICT with its offsets written as five-byte numbers, so
  // that its size does not hang on the offsets.
  const std::uint32_t cid_count = [&] {
    const CffDictEntry* e = find_entry(m_top, OP_CID_COUNT);
    const std::uint32_t stored =
        e ? static_cast<std::uint32_t>(whole_operand(*e, 0, UINT32_MAX)) : DEFAULT_CID_COUNT;
    // The count must be above the largest CID: if the last one given out is 9000, at least 9001 is
    // written. A larger stored count is kept.
    return std::max<std::uint32_t>(stored, std::uint32_t{next_cid} + 1);
  }();
  struct Offsets {
    std::size_t charset = 0, encoding = 0, fd_select = 0, charstrings = 0, fd_array = 0;
    std::map<std::size_t, std::size_t> privates; // old offset to new
    // Gives 0 while the new places are not known yet, which is enough when only the size of a DICT
    // is wanted.
    std::size_t private_at(std::size_t old) const {
      const auto found = privates.find(old);
      return found == privates.end() ? 0 : found->second;
    }
  };
  // Called twice, first with zero offsets to learn the size and then with the real ones. It must
  // give the same length both times, so no branch may hang on an offset's value.
  const auto top_dict = [&](const Offsets& o) {
    Writer w;
    bool wrote_charset = false, wrote_cid_count = false;
    for (const CffDictEntry& e : m_top) {
      switch (e.op) {
      case OP_CHARSET:
        dict_int(w, static_cast<std::int32_t>(o.charset));
        wrote_charset = true;
        break;
      case OP_ENCODING:
        if (!m_encoding_offset) {
          // The copied bytes already hold the operator, so the loop is continued past the dict_op
          // at its end; the cases that break rely on that call.
          w.bytes(e.bytes);
          continue;
        }
        dict_int(w, static_cast<std::int32_t>(o.encoding));
        break;
      case OP_CHARSTRINGS:
        dict_int(w, static_cast<std::int32_t>(o.charstrings));
        break;
      case OP_FD_SELECT:
        dict_int(w, static_cast<std::int32_t>(o.fd_select));
        break;
      case OP_FD_ARRAY:
        dict_int(w, static_cast<std::int32_t>(o.fd_array));
        break;
      case OP_PRIVATE:
        // The stored size is that of the DICT alone, not of the region, since the subroutines are
        // found through the offset inside it.
        dict_int(w, static_cast<std::int32_t>(m_privates[0].size));
        dict_int(w, static_cast<std::int32_t>(o.private_at(m_privates[0].offset)));
        break;
      case OP_CID_COUNT:
        dict_int(w, static_cast<std::int32_t>(cid_count));
        wrote_cid_count = true;
        break;
      case OP_FULL_NAME:
      case OP_FAMILY_NAME:
        if (const auto sid = e.op == OP_FULL_NAME ? full_name_sid : family_name_sid) {
          dict_int(w, *sid);
          break;
        }
        w.bytes(e.bytes);
        continue;
      default:
        w.bytes(e.bytes);
        // The old font relied on the default count, which the new CIDs have outgrown, so an entry
        // is added right after this one.
        if (e.op == OP_ROS && !find_entry(m_top, OP_CID_COUNT) && cid_count > DEFAULT_CID_COUNT) {
          dict_int(w, static_cast<std::int32_t>(cid_count));
          dict_op(w, OP_CID_COUNT);
          wrote_cid_count = true;
        }
        continue;
      }
      dict_op(w, e.op);
    }
    // A font on the predefined charset may have no entry to replace, but the new table carries a
    // charset of its own that must be pointed at.
    if (!wrote_charset) {
      dict_int(w, static_cast<std::int32_t>(o.charset));
      dict_op(w, OP_CHARSET);
    }
    (void)wrote_cid_count;
    return w.take();
  };
  // Rebuilds the font DICTs with only their Private entries changed. Like top_dict it runs twice
  // and keeps its sizes, and index i must mean the same in both lists.
  const auto font_dicts = [&](const Offsets& o) {
    std::vector<Bytes> dicts;
    for (std::size_t i = 0; i < m_font_dicts.size(); ++i) {
      Writer w;
      for (const CffDictEntry& e : m_font_dicts[i]) {
        if (e.op != OP_PRIVATE) {
          w.bytes(e.bytes);
          continue;
        }
        dict_int(w, static_cast<std::int32_t>(m_privates[i].size));
        dict_int(w, static_cast<std::int32_t>(o.private_at(m_privates[i].offset)));
        dict_op(w, OP_PRIVATE);
      }
      dicts.push_back(w.take());
    }
    return dicts;
  };

  // Layout: header, Name, Top DICT, String and Global Subr INDEXes, then the
  // encoding, charset, FDSelect, CharStrings, FDArray and Private DICTs.
  Offsets o;
  const Bytes top_size_probe = top_dict(o);
  std::size_t strings_data = string_ends.empty() ? 0 : string_ends.back();
  const std::size_t names_size =
      font_name ? index_size(1, font_name->size()) : m_names.end - m_names.start;
  // From here the offset grows part by part. The order and sizes must match the writes further
  // down exactly, or each later offset in the DICTs points to the wrong place.
  std::size_t at = m_header.size() + names_size + index_size(1, top_size_probe.size()) +
                   index_size(strings.size(), strings_data) +
                   (m_global_subrs.end - m_global_subrs.start);
  if (m_encoding_offset) {
    o.encoding = at;
    at += m_encoding_length;
  }
  o.charset = at;
  at += charset_w.size();
  if (m_cid) {
    o.fd_select = at;
    at += fd_select_w.size();
  }
  o.charstrings = at;
  at += index_size(charstring_ends.size(), charstring_data);
  std::vector<Bytes> fds;
  if (m_cid) {
    o.fd_array = at;
    fds = font_dicts(o); // sizes do not hang on the offsets either
    std::size_t data = 0;
    for (const Bytes& d : fds)
      data += d.size();
    at += index_size(fds.size(), data);
  }
  for (const std::size_t old : private_offsets) {
    o.privates[old] = at;
    const auto p = std::find_if(m_privates.begin(), m_privates.end(),
                                [&](const CffPrivate& x) { return x.offset == old; });
    at += p->region;
  }
  // DICT offsets are signed 32-bit numbers, so this has to be checked before they are written for
  // good.
  if (at > INT32_MAX)
    throw Error(fmt::format("{} 2 GB sınırını aşıyor", WHAT));

  PieceWriter w(m_cff);
  w.bytes(m_header);
  if (font_name)
    write_index(
        w, {static_cast<std::uint32_t>(font_name->size())},
        {ByteView(reinterpret_cast<const std::uint8_t*>(font_name->data()), font_name->size())});
  else
    w.bytes(m_cff.subspan(m_names.start, m_names.end - m_names.start));
  // This local buffer, like the font DICTs below, lies outside the source, so PieceWriter copies
  // it and the result does not depend on it.
  const Bytes top = top_dict(o);
  write_index(w, {static_cast<std::uint32_t>(top.size())}, {ByteView(top)});
  write_index(w, string_ends, strings);
  w.bytes(m_cff.subspan(m_global_subrs.start, m_global_subrs.end - m_global_subrs.start));
  if (m_encoding_offset)
    w.bytes(m_cff.subspan(*m_encoding_offset, m_encoding_length));
  w.bytes(charset_w.data());
  if (m_cid)
    w.bytes(fd_select_w.data());
  write_index(w, charstring_ends, charstring_pieces);
  if (m_cid) {
    // Built again because the Private offsets were still unknown when the sizes were measured.
    fds = font_dicts(o);
    std::vector<std::uint32_t> ends;
    std::vector<ByteView> pieces;
    std::uint32_t end = 0;
    for (const Bytes& d : fds) {
      end += static_cast<std::uint32_t>(d.size());
      ends.push_back(end);
      pieces.emplace_back(d);
    }
    write_index(w, ends, pieces);
  }
  // Must go through the list in the same order as the layout loop did, as the new offsets were
  // given out in that order.
  for (const std::size_t old : private_offsets) {
    const auto p = std::find_if(m_privates.begin(), m_privates.end(),
                                [&](const CffPrivate& x) { return x.offset == old; });
    w.bytes(m_cff.subspan(p->offset, p->region));
  }
  return w.finish();
}

// Charstring writing

CharStringPen::CharStringPen(double width, double default_width, double nominal_width) {
  // A width equal to the default is left out. Any other is written first, as its difference from
  // the nominal width: 600 with a nominal 550 gives 50, which the first move or the endchar then
  // carries as its extra value.
  if (width != default_width)
    number(width - nominal_width);
}

void CharStringPen::number(double v) {
  // Rounds to the 1/65536 steps that the format can hold, so a value within rounding error of a
  // whole number takes one of the short forms.
  const double rounded = std::round(v * 65536.0) / 65536.0;
  if (rounded == std::floor(rounded) && rounded >= -32768 && rounded <= 32767) {
    const int i = static_cast<int>(rounded);
    if (i >= -107 && i <= 107) {
      m_out.push_back(static_cast<std::uint8_t>(i + 139));
    } else if (i >= 108 && i <= 1131) {
      // The reverse of the two-byte reading: 1000 gives k = 892 and the bytes 250 124, since 3 *
      // 256 + 124 + 108 = 1000. The negative branch writes -1000 as 254 124.
      const int k = i - 108;
      m_out.push_back(static_cast<std::uint8_t>(247 + k / 256));
      m_out.push_back(static_cast<std::uint8_t>(k % 256));
    } else if (i >= -1131 && i <= -108) {
      const int k = -i - 108;
      m_out.push_back(static_cast<std::uint8_t>(251 + k / 256));
      m_out.push_back(static_cast<std::uint8_t>(k % 256));
    } else {
      m_out.push_back(28);
      m_out.push_back(static_cast<std::uint8_t>((i >> 8) & 0xff));
      m_out.push_back(static_cast<std::uint8_t>(i & 0xff));
    }
    return;
  }
  // Fractions, and whole numbers outside 16 bits, end up here; the latter are held to the ends of
  // the range. 1.5 becomes 98304, written as 255 0 1 128 0.
  const double clamped = std::clamp(rounded, -32768.0, 32767.0);
  const auto fixed = static_cast<std::int32_t>(std::lround(clamped * 65536.0));
  const auto u = static_cast<std::uint32_t>(fixed);
  m_out.push_back(255);
  for (int shift = 24; shift >= 0; shift -= 8)
    m_out.push_back(static_cast<std::uint8_t>(u >> shift));
}

// The step to `to`, kept exact to the written precision so that rounding
// does not build up along a contour.
void CharStringPen::delta(Point to) {
  const double dx = std::round((to.x - m_at.x) * 65536.0) / 65536.0;
  const double dy = std::round((to.y - m_at.y) * 65536.0) / 65536.0;
  number(dx);
  number(dy);
  // Moves by the rounded step, not to the exact point, so the next step makes up for the error.
  // Going to 1/3, 2/3 and 1 takes 21845, 21846 and 21845 steps of 1/65536, which is 65536 in all.
  m_at = {m_at.x + dx, m_at.y + dy};
}

void CharStringPen::move_to(Point p) {
  delta(p);
  m_out.push_back(21);
  m_start = m_at;
  m_started = true;
}

void CharStringPen::line_to(Point p) {
  // Each segment gets its own operator, so no more than two numbers wait on the reader's stack for
  // a line and six for a curve.
  delta(p);
  m_out.push_back(5);
}

void CharStringPen::curve_to(Point c1, Point c2, Point end) {
  delta(c1);
  delta(c2);
  delta(end);
  m_out.push_back(8);
}

void CharStringPen::qcurve_to(const std::vector<Point>& points, bool implied_end) {
  if (points.empty())
    return;
  // Off-curve points with implied on-curve points between them, and the
  // end: the given last point, or for an all-off-curve contour the implied
  // point between the last and the first, where it also starts.
  std::vector<Point> controls(points.begin(), points.end() - (implied_end ? 0 : 1));
  Point end = points.back();
  // Such a contour has no on-curve point to start from, so this makes the move itself and the
  // caller need not make one.
  if (implied_end) {
    end = {(points.front().x + points.back().x) / 2, (points.front().y + points.back().y) / 2};
    move_to(end);
  }
  if (controls.empty()) {
    // With no off-curve point the single given point is a straight line's end.
    line_to(end);
    return;
  }
  Point from = m_at;
  // Each quadratic piece becomes a cubic whose control points lie two thirds of the way from
  // either end to the off-curve point. From (0, 0) by (30, 60) to (60, 0) they are (20, 40) and
  // (40, 40), and the curve is the same.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Point q = controls[i];
    const Point to = i + 1 == controls.size()
                         ? end
                         : Point{(q.x + controls[i + 1].x) / 2, (q.y + controls[i + 1].y) / 2};
    curve_to({from.x + 2.0 / 3 * (q.x - from.x), from.y + 2.0 / 3 * (q.y - from.y)},
             {to.x + 2.0 / 3 * (q.x - to.x), to.y + 2.0 / 3 * (q.y - to.y)}, to);
    from = to;
  }
}

// Nothing is written, as the next move or the final endchar closes the contour.
void CharStringPen::close_path() {}

void CharStringPen::end_path() {}

Bytes CharStringPen::charstring() const {
  // Works on a copy, so asking twice does not add a second endchar and the pen can go on drawing
  // afterwards.
  Bytes out = m_out;
  out.push_back(14);
  return out;
}

} // namespace sfnt::detail
