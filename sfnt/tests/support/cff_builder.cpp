/*
 * Writes CFF tables byte by byte for tests. charstring turns operators and numbers into Type 2
 * bytes, build_cff wraps such charstrings in INDEXes and DICTs, and cff_font swaps the result into
 * a FontBuilder's font. The DICTs hold absolute offsets to data that comes after them, so
 * build_cff first works out each position and only then appends the parts, in the same order. That
 * works because a DICT number takes five bytes whatever its value.
 */
#include "cff_builder.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace sfnt::testing {

namespace {

// Operators of two bytes start with the escape byte 12. The last two entries are unassigned codes,
// for charstrings a reader should not understand.
const std::map<std::string, std::vector<std::uint8_t>>& operators() {
  static const std::map<std::string, std::vector<std::uint8_t>> ops = {
      {"hstem", {1}},           {"vstem", {3}},       {"vmoveto", {4}},    {"rlineto", {5}},
      {"hlineto", {6}},         {"vlineto", {7}},     {"rrcurveto", {8}},  {"callsubr", {10}},
      {"return", {11}},         {"endchar", {14}},    {"hstemhm", {18}},   {"hintmask", {19}},
      {"cntrmask", {20}},       {"rmoveto", {21}},    {"hmoveto", {22}},   {"vstemhm", {23}},
      {"rcurveline", {24}},     {"rlinecurve", {25}}, {"vvcurveto", {26}}, {"hhcurveto", {27}},
      {"callgsubr", {29}},      {"vhcurveto", {30}},  {"hvcurveto", {31}}, {"hflex", {12, 34}},
      {"flex", {12, 35}},       {"hflex1", {12, 36}}, {"flex1", {12, 37}}, {"add", {12, 10}},
      {"bad-escape", {12, 99}}, {"reserved", {2}},
  };
  return ops;
}

struct RawByte {
  std::uint8_t b;
};

// Picks one of three encodings. A fraction becomes 255 and a 16.16 value: 0.5 is 32768, written FF
// 00 00 80 00. A whole number from -107 to 107 is one byte, so 100 is 239. Other 16-bit values
// take 28 and two bytes, so 500 is 1C 01 F4.
void t2_number(Bytes& out, double v) {
  if (v != std::floor(v) || v < -32768 || v > 32767) {
    const auto fixed = static_cast<std::int32_t>(std::lround(v * 65536));
    out.push_back(255);
    for (int s = 24; s >= 0; s -= 8)
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(fixed) >> s));
    return;
  }
  const int i = static_cast<int>(v);
  if (i >= -107 && i <= 107) {
    out.push_back(static_cast<std::uint8_t>(i + 139));
  } else {
    // Type 2 also has two-byte forms for 108 to 1131 and their negatives, but this longer form is
    // equally valid for them.
    out.push_back(28);
    out.push_back(static_cast<std::uint8_t>((i >> 8) & 0xff));
    out.push_back(static_cast<std::uint8_t>(i & 0xff));
  }
}

// Uses the five-byte form even for small values, so 1 is 1D 00 00 00 01. The size arithmetic in
// build_cff depends on this, and a shorter form would shift the offsets.
void dict_number(Bytes& out, long v) {
  out.push_back(29);
  for (int s = 24; s >= 0; s -= 8)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
}

// Two-byte operators are passed as 1200 plus their second byte: 1236 is written as 12 36.
void dict_op(Bytes& out, int op) {
  if (op >= 1200) {
    out.push_back(12);
    out.push_back(static_cast<std::uint8_t>(op - 1200));
  } else {
    out.push_back(static_cast<std::uint8_t>(op));
  }
}

// Layout: a 16-bit count, the offset size, count + 1 offsets, then the data. Offsets count from 1,
// so items of 3 and 2 bytes get 1, 4, 6 and the whole takes 2 + 1 + 12 + 5 = 20 bytes.
Bytes index_of(const std::vector<Bytes>& items) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(items.size() >> 8));
  out.push_back(static_cast<std::uint8_t>(items.size()));
  // An empty INDEX is the two count bytes alone, with no offset size or offsets.
  if (items.empty())
    return out;
  out.push_back(4); // four-byte offsets: simple, and unlike the library's choice
  std::uint32_t at = 1;
  auto put = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
      out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  put(at);
  for (const Bytes& item : items) {
    at += static_cast<std::uint32_t>(item.size());
    put(at);
  }
  for (const Bytes& item : items)
    out.insert(out.end(), item.begin(), item.end());
  return out;
}

Bytes bytes_of(const std::string& s) {
  return {s.begin(), s.end()};
}

} // namespace

// The byte travels as the fifth character of a "raw:" string, which charstring takes out again at
// name[4].
CharStringItem raw(std::uint8_t byte) {
  return std::string("raw:") + static_cast<char>(byte);
}

Bytes charstring(const std::vector<CharStringItem>& items) {
  Bytes out;
  for (const CharStringItem& item : items) {
    if (const double* v = std::get_if<double>(&item)) {
      t2_number(out, *v);
      continue;
    }
    const std::string& name = std::get<std::string>(item);
    // A prefix test, done before the lookup because raw items are not in the operator map.
    if (name.rfind("raw:", 0) == 0) {
      out.push_back(static_cast<std::uint8_t>(name[4]));
      continue;
    }
    const auto op = operators().find(name);
    if (op == operators().end())
      throw std::invalid_argument("unknown charstring operator " + name);
    out.insert(out.end(), op->second.begin(), op->second.end());
  }
  return out;
}

// Needs one name per charstring, with glyph 0 as .notdef. Parts are laid out as header, names, Top
// DICT, strings, global subrs, charset, FDSelect, charstrings, font DICTs and Private DICTs.
// FDSelect and the font DICTs appear only when CID-keyed.
Bytes build_cff(const CffSpec& spec) {
  if (spec.names.size() != spec.charstrings.size())
    throw std::invalid_argument("one name per charstring");
  // Strings: every name is a custom string (SIDs from 391), even standard
  // ones, which a reader must take either way.
  std::vector<Bytes> strings;
  std::vector<std::uint16_t> sids;
  // Starts at 1 because a charset leaves out .notdef, so glyph g has its SID at sids[g - 1].
  for (std::size_t g = 1; g < spec.names.size(); ++g) {
    sids.push_back(static_cast<std::uint16_t>(391 + strings.size()));
    strings.push_back(bytes_of(spec.names[g]));
  }
  if (spec.cid) {
    // These two must directly follow the glyph names, since the Top DICT computes their SIDs from
    // sids.size(): with three glyphs they are 393 and 394.
    strings.push_back(bytes_of("Adobe"));
    strings.push_back(bytes_of("Identity"));
  }
  // Gives the SID of a text, reusing an equal string already in the list, or -1 for empty text,
  // which makes the DICTs leave the entry out. It may add to strings, so all calls must come
  // before string_index is built.
  const auto string_sid = [&](const std::string& text) -> long {
    if (text.empty())
      return -1;
    for (std::size_t i = 0; i < strings.size(); ++i)
      if (strings[i] == bytes_of(text))
        return 391 + static_cast<long>(i);
    strings.push_back(bytes_of(text));
    return 391 + static_cast<long>(strings.size()) - 1;
  };
  const long full_name_sid = string_sid(spec.full_name);
  const long family_name_sid = string_sid(spec.family_name);
  const long fd_font_name_sid = string_sid(spec.fd_font_name);

  // Format 0: the format byte, then a 16-bit SID or CID for each glyph after .notdef. A non-empty
  // cids list that is too short throws from at().
  Bytes charset{0};
  for (std::size_t g = 1; g < spec.names.size(); ++g) {
    const std::uint16_t v = !spec.cid           ? sids[g - 1]
                            : spec.cids.empty() ? static_cast<std::uint16_t>(g)
                                                : spec.cids.at(g - 1);
    charset.push_back(static_cast<std::uint8_t>(v >> 8));
    charset.push_back(static_cast<std::uint8_t>(v));
  }
  // Format 0 again, but with one byte per glyph and .notdef included, so fd_select needs an entry
  // for glyph 0 too.
  Bytes fd_select{0};
  if (spec.cid)
    fd_select.insert(fd_select.end(), spec.fd_select.begin(), spec.fd_select.end());
  const Bytes charstrings = index_of(spec.charstrings);
  const Bytes local_subrs = index_of(spec.local_subrs);

  Bytes priv;
  dict_number(priv, static_cast<long>(spec.default_width));
  dict_op(priv, 20);
  dict_number(priv, static_cast<long>(spec.nominal_width));
  dict_op(priv, 21);
  if (!spec.local_subrs.empty()) {
    // The Subrs offset counts from the start of the Private DICT. The widths take 12 bytes and
    // this entry 6 (a five-byte number and its operator), so 18 points just past the DICT, where
    // the local subrs are appended.
    dict_number(priv, static_cast<long>(priv.size() + 6));
    dict_op(priv, 19);
  }

  // Top DICT of fixed size: every offset a five-byte number.
  const auto top_dict = [&](long charset_at, long charstrings_at, long private_at, long fd_at,
                            long fd_select_at) {
    Bytes top;
    // The CFF format wants this registry, ordering and supplement entry first, as it marks the
    // font as CID-keyed.
    if (spec.cid) {
      const long first = 391 + static_cast<long>(sids.size());
      dict_number(top, first);
      dict_number(top, first + 1);
      dict_number(top, 0);
      dict_op(top, 1230);
    }
    if (full_name_sid >= 0) {
      dict_number(top, full_name_sid);
      dict_op(top, 2);
    }
    if (family_name_sid >= 0) {
      dict_number(top, family_name_sid);
      dict_op(top, 3);
    }
    dict_number(top, charset_at);
    dict_op(top, 15);
    dict_number(top, charstrings_at);
    dict_op(top, 17);
    // A CID-keyed font reaches its Private DICTs through the font DICTs, so private_at matters
    // only in the other branch.
    if (spec.cid) {
      dict_number(top, fd_at);
      dict_op(top, 1236);
      dict_number(top, fd_select_at);
      dict_op(top, 1237);
    } else {
      dict_number(top, static_cast<long>(priv.size()));
      dict_number(top, private_at);
      dict_op(top, 18);
    }
    return top;
  };
  const Bytes header{1, 0, 4, 4};
  const Bytes names = index_of({bytes_of(spec.font_name)});
  const Bytes string_index = index_of(strings);
  const Bytes global_subrs = index_of(spec.global_subrs);
  // Measured with zero offsets, since which entries exist depends on the spec and not on the
  // positions. A name-keyed DICT without names is 6 + 6 + 11 = 23 bytes, and 34 as an INDEX.
  const std::size_t top_size = index_of({top_dict(0, 0, 0, 0, 0)}).size();
  // From here `at` walks through the file in the order the parts are appended below. Moving a part
  // means changing both places.
  long at = static_cast<long>(header.size() + names.size() + top_size + string_index.size() +
                              global_subrs.size());
  const long charset_at = at;
  at += static_cast<long>(charset.size());
  const long fd_select_at = at;
  if (spec.cid)
    at += static_cast<long>(fd_select.size());
  const long charstrings_at = at;
  at += static_cast<long>(charstrings.size());
  // Font DICTs, each pointing at its own Private DICT (with the subrs).
  const std::size_t private_block =
      priv.size() + (spec.local_subrs.empty() ? 0 : local_subrs.size());
  const long fd_at = at;
  std::vector<Bytes> font_dicts;
  if (spec.cid) {
    const auto font_dict = [&](long private_at) {
      Bytes d;
      if (fd_font_name_sid >= 0) {
        dict_number(d, fd_font_name_sid);
        dict_op(d, 1238);
      }
      dict_number(d, static_cast<long>(priv.size()));
      dict_number(d, private_at);
      dict_op(d, 18);
      return d;
    };
    // The same trick: placeholder DICTs give the array's size, and with it the place where the
    // Private DICTs begin.
    const std::size_t fd_array_size =
        index_of(std::vector<Bytes>(spec.fd_count, font_dict(0))).size();
    const long privates_at = at + static_cast<long>(fd_array_size);
    // Blocks are equally long, so DICT i points i blocks in: an 18-byte Private DICT with 14 bytes
    // of subrs puts i = 2 at 64 bytes past privates_at.
    for (std::size_t i = 0; i < spec.fd_count; ++i)
      font_dicts.push_back(font_dict(privates_at + static_cast<long>(i * private_block)));
    at = privates_at;
  }
  const long private_at = at;

  Bytes out = header;
  out.insert(out.end(), names.begin(), names.end());
  const Bytes top =
      index_of({top_dict(charset_at, charstrings_at, private_at, fd_at, fd_select_at)});
  out.insert(out.end(), top.begin(), top.end());
  out.insert(out.end(), string_index.begin(), string_index.end());
  out.insert(out.end(), global_subrs.begin(), global_subrs.end());
  out.insert(out.end(), charset.begin(), charset.end());
  if (spec.cid)
    out.insert(out.end(), fd_select.begin(), fd_select.end());
  out.insert(out.end(), charstrings.begin(), charstrings.end());
  if (spec.cid) {
    const Bytes fd_array = index_of(font_dicts);
    out.insert(out.end(), fd_array.begin(), fd_array.end());
  }
  // The local subrs are repeated after each Private DICT because their offset is relative to it.
  for (std::size_t i = 0; i < (spec.cid ? spec.fd_count : 1); ++i) {
    out.insert(out.end(), priv.begin(), priv.end());
    if (!spec.local_subrs.empty())
      out.insert(out.end(), local_subrs.begin(), local_subrs.end());
  }
  return out;
}

// Takes the builder by value, so a builder the caller keeps still has its outlines. A version 3
// post table holds no glyph names, which leaves the CFF charset as their source.
FontBuilder cff_font(FontBuilder builder, const CffSpec& cff) {
  builder.raw_table("CFF ", build_cff(cff)).without_table("glyf").without_table("loca");
  builder.post_format(3);
  return builder;
}

} // namespace sfnt::testing
