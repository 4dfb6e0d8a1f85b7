/*
 * Reads a CFF table once, in the constructor, and answers questions about glyph names, widths and
 * font dictionaries from what was kept. Parsing runs from the header through four back-to-back
 * INDEXes to the Top DICT, whose operators give the offsets of everything else. Structural checks
 * happen during that pass, so the later lookups index the kept vectors mostly without checking
 * again. CID-keyed fonts take a separate path: their glyphs pick a Private DICT through FDSelect,
 * while other fonts share a single one.
 */
#include "tables/cff.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "tables/cff_format.h"
#include "tables/cff_standard.h"

namespace sfnt::detail {

using namespace cff_format;

CffTable::CffTable(ByteView cff, std::uint16_t num_glyphs) : m_cff(cff), m_num_glyphs(num_glyphs) {
  if (cff.size() < 4)
    damaged("başlık kesik");
  if (cff[0] != 1)
    throw Error(fmt::format("{} sürümü {} desteklenmiyor", WHAT, cff[0]));
  // The header states its own length, so a longer one than the usual four bytes is stepped over
  // and still kept whole in m_header.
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

  // A missing operator passes, since Type 2 is the default.
  if (const CffDictEntry* type = find_entry(m_top, OP_CHARSTRING_TYPE);
      type && whole_operand(*type, 0, 255) != 2)
    throw Error(fmt::format("{}: yalnızca Type 2 glif programları desteklenir", WHAT));
  const CffDictEntry* charstrings = find_entry(m_top, OP_CHARSTRINGS);
  if (!charstrings)
    damaged("CharStrings yok");
  m_charstrings = read_index(cff, whole_operand(*charstrings, 0, cff.size()), "CharStrings");
  if (m_charstrings.count() != num_glyphs)
    damaged(fmt::format("{} glif var, maxp {} diyor", m_charstrings.count(), num_glyphs));

  // Set before the charset, encoding and Private DICTs are handled, as each of them depends on it.
  m_cid = find_entry(m_top, OP_ROS) != nullptr;
  const CffDictEntry* charset = find_entry(m_top, OP_CHARSET);
  // Values 0 to 2 name predefined charsets instead of offsets, and a missing operator means 0.
  // Only 0 is accepted of these, and not for a CID font, whose glyphs need a charset of their own.
  const std::size_t charset_offset = charset ? whole_operand(*charset, 0, cff.size()) : 0;
  if (charset_offset > 2)
    read_charset(charset_offset);
  else if (charset_offset != 0 || m_cid)
    throw Error(fmt::format("{}: Expert karakter kümeleri desteklenmiyor", WHAT));
  else {
    // ISOAdobe: glyph i has SID i.
    m_charset.resize(num_glyphs);
    for (std::size_t g = 0; g < num_glyphs; ++g)
      m_charset[g] = static_cast<std::uint16_t>(g <= ISO_ADOBE_LAST_SID ? g : 0);
  }

  if (const CffDictEntry* encoding = find_entry(m_top, OP_ENCODING); encoding && !m_cid) {
    const std::size_t at = whole_operand(*encoding, 0, cff.size());
    // 0 and 1 are the predefined encodings, which take no bytes in the table.
    if (at > 1) {
      Reader r(cff, std::string(WHAT));
      r.seek(at);
      const std::uint8_t format = r.need_u8();
      const std::size_t n = r.need_u8();
      // Only the extent of the encoding is measured; its codes are not kept. The low seven bits
      // choose between one byte per code and two per range, and the high bit adds a counted list
      // of three-byte supplements. Format 0x81 with two ranges and one supplement takes 2 + 4 + 1
      // + 3 = 10 bytes.
      if ((format & 0x7f) == 0)
        r.need_bytes(n);
      else if ((format & 0x7f) == 1)
        r.need_bytes(2 * n);
      else
        damaged("kodlama biçimi geçersiz");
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
    if (m_fd_array->count() == 0 || m_fd_array->count() > 256)
      damaged("FDArray boş ya da çok büyük");
    // Both vectors stay parallel to FDArray, so an FDSelect value indexes either.
    for (std::size_t i = 0; i < m_fd_array->count(); ++i) {
      m_font_dicts.push_back(parse_dict(m_fd_array->item(i)));
      m_privates.push_back(read_private(m_font_dicts.back()));
    }
    // Comes after FDArray is read, because each selector is checked against its count.
    read_fd_select(whole_operand(*fd_select, 0, cff.size()));
  } else {
    m_privates.push_back(read_private(m_top));
  }
}

// Glyph 0 is not stored in the data, so the list starts with its 0 already in place. Format 0
// lists one number per glyph; formats 1 and 2 give a first number and how many follow it, so first
// 34 with 2 left yields 34, 35 and 36.
void CffTable::read_charset(std::size_t offset) {
  Reader r(m_cff, std::string(WHAT));
  if (!r.seek(offset))
    damaged("karakter kümesi tablonun dışında");
  m_charset_offset = offset;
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
    const std::uint32_t left = format == 1 ? r.need_u8() : r.need_u16();
    // A last range reaching past the glyph count is cut there, not refused.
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
  // Each range ends where the next starts, so only the end is read per turn. With 8 glyphs, first
  // 0, then (fd 0, next 5) and (fd 1, next 8) give glyphs 0-4 dictionary 0 and 5-7 dictionary 1.
  // Requiring next to grow and stay within the glyph count keeps the fill inside the vector.
  for (std::size_t i = 0; i < ranges; ++i) {
    const std::uint8_t fd = r.need_u8();
    const std::size_t next = r.need_u16();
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
  if (!entry)
    return p;
  p.present = true;
  p.size = whole_operand(*entry, 0, m_cff.size());
  p.offset = whole_operand(*entry, 1, m_cff.size());
  // Compared with the room left after the offset, so no sum can wrap.
  if (p.size > m_cff.size() - p.offset)
    damaged("Private DICT tablonun dışında");
  p.region = p.size;
  const auto priv = parse_dict(m_cff.subspan(p.offset, p.size));
  if (const CffDictEntry* w = find_entry(priv, OP_DEFAULT_WIDTH); w && !w->operands.empty())
    p.default_width = w->operands[0];
  if (const CffDictEntry* w = find_entry(priv, OP_NOMINAL_WIDTH); w && !w->operands.empty())
    p.nominal_width = w->operands[0];
  if (const CffDictEntry* subrs = find_entry(priv, OP_SUBRS)) {
    // Counted from the start of the Private DICT, unlike the offsets in the Top DICT.
    const std::size_t relative = whole_operand(*subrs, 0, m_cff.size() - p.offset);
    p.subrs = read_index(m_cff, p.offset + relative, "Subrs");
    // The region stretches from the DICT to the end of its subroutines, including any gap: a
    // 40-byte DICT with Subrs ending 90 bytes after its start gives 90.
    p.region = std::max(p.region, p.subrs->end - p.offset);
  }
  return p;
}

// Requires a gid below the glyph count, as do the two width getters; font_dict_of instead answers
// 0 for one out of range.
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

std::string CffTable::string_of(std::uint16_t sid) const {
  if (sid < CFF_STANDARD_STRING_COUNT)
    return std::string(cff_standard_string(sid));
  // Numbers past the standard strings count into the font's own String INDEX, from 0; one beyond
  // its end gives an empty string.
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
  // Operands are doubles, so negative, fractional and oversized values are turned away before the
  // cast; the negated comparison also catches NaN.
  if (!(sid >= 0) || sid > UINT16_MAX || sid != std::floor(sid))
    return std::nullopt;
  return string_of(static_cast<std::uint16_t>(sid));
}

CffNames CffTable::names() const {
  const ByteView name = m_names.item(0);
  return {std::string(name.begin(), name.end()), top_string(OP_FULL_NAME),
          top_string(OP_FAMILY_NAME)};
}

std::vector<std::string> CffTable::glyph_names() const {
  // A CID font's charset holds CIDs, not string numbers, so there are no names to look up.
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
  // The first match in glyph order wins. Equal numbers are tried first, which spares building a
  // string for that glyph.
  for (std::size_t g = 0; g < m_charset.size(); ++g)
    if (m_charset[g] == sid || string_of(m_charset[g]) == name)
      return static_cast<std::uint16_t>(g);
  return std::nullopt;
}

} // namespace sfnt::detail
