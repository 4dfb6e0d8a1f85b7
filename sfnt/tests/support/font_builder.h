#pragma once

// Builds small, valid TrueType fonts in memory for tests. It writes every
// byte itself, independently of the font library's writer, so the library's
// reader and writer can be checked against it. Knobs break one thing at a
// time.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sfnt/font.h"
#include "sfnt/glyph.h"

namespace sfnt::testing {

using Contour = std::vector<GlyphPoint>; // closed contour, points in order

struct GlyphSpec {
  std::string name;
  std::vector<Contour> contours;     // simple glyph (may be empty)
  std::vector<Component> components; // composite glyph when non-empty
  std::uint16_t advance = 500;
  std::optional<std::int16_t> lsb; // default: xMin of the outline (0 if empty)
};

// A rectangle contour, counter-clockwise points (x0,y0) (x1,y0) (x1,y1) (x0,y1).
Contour rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

class FontBuilder {
public:
  // Starts with ".notdef" (glyph 0, one rectangle), units per em 1000,
  // family "Test Sans" (names 1 and 4 "Test Sans", 6 "TestSans" on
  // (3,1,0x409)), cmap subtables (0,3) and (3,1) format 4, post 2.
  FontBuilder();

  FontBuilder& glyph(GlyphSpec spec);
  // Simple glyph of one rectangle.
  FontBuilder& rect_glyph(const std::string& name, std::int32_t x0, std::int32_t y0,
                          std::int32_t x1, std::int32_t y1, std::uint16_t advance = 500);
  FontBuilder& simple_glyph(const std::string& name, std::vector<Contour> contours,
                            std::uint16_t advance = 500);
  // Glyph without outline (contour count 0).
  FontBuilder& empty_glyph(const std::string& name, std::uint16_t advance = 500);
  // Composite of (glyph name, x, y) components at plain offsets (flags
  // ARGS_ARE_XY_VALUES|ROUND_XY_TO_GRID, USE_MY_METRICS on the first).
  FontBuilder& composite(const std::string& name,
                         const std::vector<std::tuple<std::string, int, int>>& parts,
                         std::uint16_t advance = 500);
  // The same for a braced list of triples, which would otherwise match both
  // overloads: composite("Aacute", {{"A", 0, 0}, {"acute", 30, 0}}).
  FontBuilder& composite(const std::string& name,
                         std::initializer_list<std::tuple<std::string, int, int>> parts,
                         std::uint16_t advance = 500);
  // Composite with full component records (transform, flags as given).
  FontBuilder& composite(const std::string& name, std::vector<Component> components,
                         std::uint16_t advance = 500);

  // Maps a code point in every Unicode subtable.
  FontBuilder& map(std::uint32_t code_point, const std::string& glyph_name);
  // The cmap subtables written, as (platform, encoding, format); Unicode ones
  // get the map, (1,0) format 0 gets code points < 256, (3,0) gets the map
  // too (as a symbol font would). Formats: 0, 4, 12.
  FontBuilder&
  cmap_subtables(std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> tables);
  FontBuilder& no_cmap();

  // Name records (UTF-8 text, encoded for the platform). The default family
  // records (1, 4, 6 on (3,1,0x409)) are replaced once any name is given.
  FontBuilder& name(std::uint16_t name_id, const std::string& text, std::uint16_t platform_id = 3,
                    std::uint16_t encoding_id = 1, std::uint16_t language_id = 0x409);
  // A record with raw bytes, e.g. an odd-length UTF-16 string.
  FontBuilder& raw_name(std::uint16_t name_id, std::vector<std::uint8_t> bytes,
                        std::uint16_t platform_id, std::uint16_t encoding_id,
                        std::uint16_t language_id);
  FontBuilder& no_name_table();

  FontBuilder& post_format(int format); // 2 (names stored) or 3 (none)
  FontBuilder& italic_angle(double degrees);
  FontBuilder& units_per_em(std::uint16_t upem);
  FontBuilder& long_loca(bool on = true);
  FontBuilder& vertical_metrics(bool on = true);      // vhea + vmtx
  FontBuilder& hdmx(std::vector<std::uint8_t> ppems); // hdmx records for these sizes
  // Adds or replaces a table with raw bytes (e.g. "CFF ", "kern", "GPOS").
  FontBuilder& raw_table(const std::string& tag, std::vector<std::uint8_t> bytes);
  // Leaves a table out of the file (e.g. "glyf" and "loca" for a CFF-like font).
  FontBuilder& without_table(const std::string& tag);

  std::vector<std::uint8_t> build() const;
  Font open() const { return Font::from_bytes(build()); }

  // Offsets of each table in the last build(), for tests that cut or damage
  // a file at table boundaries: tag -> (offset, length).
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> table_layout() const;

private:
  struct NameSpec {
    std::uint16_t platform_id, encoding_id, language_id, name_id;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<GlyphSpec> m_glyphs;
  std::vector<std::pair<std::uint32_t, std::string>> m_map;
  std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> m_cmap_tables;
  bool m_cmap = true;
  std::vector<NameSpec> m_names;
  bool m_custom_names = false;
  bool m_name_table = true;
  int m_post_format = 2;
  double m_italic_angle = 0;
  std::uint16_t m_upem = 1000;
  bool m_long_loca = false;
  bool m_vertical = false;
  std::vector<std::uint8_t> m_hdmx_ppems;
  std::map<std::string, std::vector<std::uint8_t>> m_raw_tables;
  std::vector<std::string> m_without;
  mutable std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> m_layout;
};

} // namespace sfnt::testing
