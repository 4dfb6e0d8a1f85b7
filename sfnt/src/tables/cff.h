#pragma once

// The Compact Font Format (version 1) outline table: its INDEXes, DICTs,
// charset and CID selectors read with bounds checks, Type 2 charstrings
// interpreted into a pen, and the table written again with glyphs appended.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "sfnt/pen.h"
#include "table_content.h"

namespace sfnt::detail {

// Limits the Type 2 format sets, and a bound on the work of one glyph so
// that subroutines calling each other many times over cannot take forever.
inline constexpr std::size_t CFF_MAX_STACK = 48;
inline constexpr int CFF_MAX_SUBR_DEPTH = 10;
inline constexpr std::size_t CFF_MAX_OPERATIONS = std::size_t{1} << 20;

// An INDEX: `count` items, item i at [offsets[i], offsets[i + 1]) of `data`.
struct CffIndex {
  std::vector<std::uint32_t> offsets; // relative to the data, count + 1 of them
  ByteView data;
  std::size_t start = 0; // where the INDEX begins in the table
  std::size_t end = 0;   // and where it ends
  std::size_t count() const { return offsets.empty() ? 0 : offsets.size() - 1; }
  ByteView item(std::size_t i) const {
    return data.subspan(offsets[i], offsets[i + 1] - offsets[i]);
  }
};

// One DICT entry: the operator (12 x is 1200 + x), its operands as read,
// and the bytes of the whole entry.
struct CffDictEntry {
  std::uint16_t op = 0;
  std::vector<double> operands;
  ByteView bytes;
};

struct CffPrivate {
  bool present = false;
  std::size_t offset = 0; // of the DICT in the table
  std::size_t size = 0;
  std::size_t region = 0; // the DICT and its local subroutines, from offset
  std::optional<CffIndex> subrs;
  double default_width = 0;
  double nominal_width = 0;
};

// A glyph to append: its charstring and its name (name-keyed fonts).
struct CffNewGlyph {
  Bytes charstring;
  std::string name;
  std::uint16_t font_dict = 0; // the FD of a CID-keyed font
};

// The names a CFF table gives its font: the Name INDEX's FontName and the
// Top DICT's FullName and FamilyName. A name that is absent is, when the
// table is written, left as stored.
struct CffNames {
  std::optional<std::string> font_name;
  std::optional<std::string> full_name;
  std::optional<std::string> family_name;
  bool operator==(const CffNames&) const = default;
};

struct NameTable;
// The names the naming table gives: FontName from name ID 6, FullName from
// 4, FamilyName from 1, each from the Windows English record, else the
// Macintosh Roman one.
CffNames cff_names_from(const NameTable& names);

class CffTable {
public:
  // Parses and checks the structure; throws Error with a Turkish text for
  // anything damaged, a CFF that is not version 1, holds more than one font,
  // or whose glyph count differs from `num_glyphs`.
  CffTable(ByteView cff, std::uint16_t num_glyphs);

  bool is_cid() const { return m_cid; }
  // Names from the charset; empty for a CID-keyed font, whose glyphs have
  // none.
  std::vector<std::string> glyph_names() const;
  std::uint16_t font_dict_of(std::uint16_t gid) const;
  // The Private DICT's width values for the glyph.
  double default_width(std::uint16_t gid) const;
  double nominal_width(std::uint16_t gid) const;

  // Draws one glyph: move_to, line_to, curve_to and close_path per contour,
  // accents of an endchar seac drawn after their base. Throws Error for a
  // damaged charstring, one past the stack or subroutine depth limits, or
  // past the work bound.
  void draw(std::uint16_t gid, Pen& pen) const;

  // The names as stored; FullName and FamilyName absent when the Top DICT
  // has none.
  CffNames names() const;
  // Whether writing with `names` changes a stored name: only names the
  // table has are replaced (a CID-keyed font's FDArray FontNames are not
  // its PostScript name and stay).
  bool renames(const CffNames& names) const;

  // The table with `added` appended after the font's glyphs and the names
  // that `renames` would change put in (new strings appended): charset,
  // String INDEX, FDSelect, CharStrings and the Top DICT (and FDArray) built
  // anew, every other structure copied byte for byte.
  // Large runs of the source's bytes are views of `cff`.
  TableContent with_glyphs(const std::vector<CffNewGlyph>& added, const CffNames& names = {}) const;

private:
  void read_charset(std::size_t offset);
  void read_fd_select(std::size_t offset);
  CffPrivate read_private(const std::vector<CffDictEntry>& dict) const;
  const CffPrivate& private_of(std::uint16_t gid) const;
  std::string string_of(std::uint16_t sid) const;
  std::optional<std::string> top_string(std::uint16_t op) const;
  std::optional<std::uint16_t> glyph_of_sid(std::uint16_t sid) const;
  friend class CharStringInterpreter;

  ByteView m_cff;
  std::uint16_t m_num_glyphs = 0;
  ByteView m_header;
  CffIndex m_names, m_top_dicts, m_strings, m_global_subrs, m_charstrings;
  std::vector<CffDictEntry> m_top;
  bool m_cid = false;
  std::optional<std::size_t> m_charset_offset;  // none: ISOAdobe
  std::vector<std::uint16_t> m_charset;         // SID (or CID) per glyph
  std::optional<std::size_t> m_encoding_offset; // a custom encoding
  std::size_t m_encoding_length = 0;
  std::vector<CffPrivate> m_privates; // one, or one per font DICT
  std::optional<CffIndex> m_fd_array;
  std::vector<std::vector<CffDictEntry>> m_font_dicts;
  std::vector<std::uint8_t> m_fd_select; // FD per glyph
  std::uint8_t m_fd_select_format = 3;
};

// Makes a Type 2 charstring of what is drawn into it: the width first when
// it differs from the default, no hints, endchar last. Quadratic curves are
// raised to cubics; coordinates are kept to 1/65536 of a unit.
class CharStringPen final : public Pen {
public:
  CharStringPen(double width, double default_width, double nominal_width);
  void move_to(Point p) override;
  void line_to(Point p) override;
  void qcurve_to(const std::vector<Point>& points, bool implied_end) override;
  void curve_to(Point c1, Point c2, Point end) override;
  void close_path() override;
  void end_path() override;

  Bytes charstring() const;

private:
  void number(double v);
  void delta(Point to);
  Bytes m_out;
  Point m_at{};
  Point m_start{};
  bool m_started = false;
};

} // namespace sfnt::detail
