#pragma once

// Builds small CFF (version 1) tables for tests, writing every byte itself,
// independently of the font library: name-keyed or CID-keyed, with local
// and global subroutines, and Type 2 charstrings written from operators
// and numbers. Paired with FontBuilder (glyf and loca left out) it makes a
// PostScript-flavoured font.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "font_builder.h"

namespace sfnt::testing {

using Bytes = std::vector<std::uint8_t>;

// A charstring item: a number, or an operator by its name ("rmoveto",
// "hintmask", "callsubr", "flex", "endchar", ...).
using CharStringItem = std::variant<double, std::string>;
Bytes charstring(const std::vector<CharStringItem>& items);
// A raw byte string appended as it is (e.g. a hintmask's mask bytes).
CharStringItem raw(std::uint8_t byte);

struct CffSpec {
  std::vector<std::string> names; // charset, one per glyph; names[0] ".notdef"
  std::vector<Bytes> charstrings;
  std::vector<Bytes> local_subrs;
  std::vector<Bytes> global_subrs;
  double default_width = 0;
  double nominal_width = 0;
  // CID-keyed: glyph i is CID i, font DICT fd_select[i] of fd_count, each
  // with its own Private DICT (the widths above, the same local subrs).
  bool cid = false;
  std::vector<std::uint8_t> fd_select;
  std::size_t fd_count = 1;
  std::vector<std::uint16_t> cids; // CIDs of glyphs 1.. when not 1, 2, ...
  // The Name INDEX's FontName; the Top DICT's FullName and FamilyName when
  // not empty (one string when they are the same text); each font DICT's
  // FontName when not empty.
  std::string font_name = "TestCff";
  std::string full_name;
  std::string family_name;
  std::string fd_font_name;
};

Bytes build_cff(const CffSpec& spec);

// A PostScript-flavoured font of `glyphs` (their advances and names, mapped
// code points as given to `builder`): the builder's font with glyf and loca
// left out, post 3 and `cff` as its CFF table.
FontBuilder cff_font(FontBuilder builder, const CffSpec& cff);

} // namespace sfnt::testing
