// The CFF table written again with glyphs appended and the font's names
// replaced; every other structure is copied byte for byte.

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "tables/cff.h"
#include "tables/cff_format.h"
#include "tables/cff_standard.h"
#include "tables/name.h"

namespace sfnt::detail {

using namespace cff_format;

namespace {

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
  if (!wanted || !stored || *wanted == *stored || !valid(*wanted))
    return std::nullopt;
  return wanted;
}

// The text of a name ID from the Windows English record, else the Macintosh
// Roman one; none when neither is there or decodes.
std::optional<std::string> english_name(const NameTable& table, std::uint16_t name_id) {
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

} // namespace

CffNames cff_names_from(const NameTable& names) {
  return {english_name(names, 6), english_name(names, 4), english_name(names, 1)};
}

bool CffTable::renames(const CffNames& names) const {
  const CffNames stored = this->names();
  return replacement(names.font_name, stored.font_name, valid_font_name) ||
         replacement(names.full_name, stored.full_name, valid_name_string) ||
         replacement(names.family_name, stored.family_name, valid_name_string);
}

TableContent CffTable::with_glyphs(const std::vector<CffNewGlyph>& added,
                                   const CffNames& names) const {
  const std::size_t total = m_num_glyphs + added.size();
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
  const auto sid_of = [&](const std::string& text) {
    if (const auto standard = cff_standard_sid(text))
      return *standard;
    auto [it, fresh] = new_sids.try_emplace(text, 0);
    if (fresh) {
      const std::size_t sid = CFF_STANDARD_STRING_COUNT + strings.size();
      if (sid > UINT16_MAX)
        throw Error(fmt::format("{}: dizgi dizini dolu", WHAT));
      it->second = static_cast<std::uint16_t>(sid);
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
  const auto font_name = replacement(names.font_name, stored_names.font_name, valid_font_name);
  std::optional<std::uint16_t> full_name_sid, family_name_sid;
  if (const auto text = replacement(names.full_name, stored_names.full_name, valid_name_string))
    full_name_sid = sid_of(*text);
  if (const auto text = replacement(names.family_name, stored_names.family_name, valid_name_string))
    family_name_sid = sid_of(*text);

  Writer charset_w;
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
    if (m_fd_select_format == 0) {
      fd_select_w.u8(0);
      fd_select_w.bytes(fds);
    } else {
      std::vector<std::pair<std::uint16_t, std::uint8_t>> ranges;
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
  std::vector<ByteView> charstring_pieces{m_charstrings.data};
  std::size_t charstring_data = m_charstrings.data.size();
  for (const CffNewGlyph& g : added) {
    charstring_data += g.charstring.size();
    if (charstring_data >= UINT32_MAX)
      throw Error(fmt::format("{} 4 GB sınırını aşıyor", WHAT));
    charstring_ends.push_back(static_cast<std::uint32_t>(charstring_data));
    charstring_pieces.push_back(g.charstring);
  }

  // Private DICTs with their subroutines, each copied whole; font DICTs may
  // share one.
  std::vector<std::size_t> private_offsets;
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
    return std::max<std::uint32_t>(stored, std::uint32_t{next_cid} + 1);
  }();
  struct Offsets {
    std::size_t charset = 0, encoding = 0, fd_select = 0, charstrings = 0, fd_array = 0;
    std::map<std::size_t, std::size_t> privates; // old offset to new
    std::size_t private_at(std::size_t old) const {
      const auto found = privates.find(old);
      return found == privates.end() ? 0 : found->second;
    }
  };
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
        if (e.op == OP_ROS && !find_entry(m_top, OP_CID_COUNT) && cid_count > DEFAULT_CID_COUNT) {
          dict_int(w, static_cast<std::int32_t>(cid_count));
          dict_op(w, OP_CID_COUNT);
          wrote_cid_count = true;
        }
        continue;
      }
      dict_op(w, e.op);
    }
    if (!wrote_charset) {
      dict_int(w, static_cast<std::int32_t>(o.charset));
      dict_op(w, OP_CHARSET);
    }
    (void)wrote_cid_count;
    return w.take();
  };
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
  for (const std::size_t old : private_offsets) {
    const auto p = std::find_if(m_privates.begin(), m_privates.end(),
                                [&](const CffPrivate& x) { return x.offset == old; });
    w.bytes(m_cff.subspan(p->offset, p->region));
  }
  return w.finish();
}

} // namespace sfnt::detail
