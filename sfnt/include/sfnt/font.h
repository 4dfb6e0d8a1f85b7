#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sfnt/error.h"
#include "sfnt/glyph.h"
#include "sfnt/pen.h"
#include "sfnt/variation.h"

namespace sfnt {

// Unicode code point to glyph name.
using CodepointMap = std::map<std::uint32_t, std::string>;

struct HorizontalMetrics {
  std::uint16_t advance_width = 0;
  std::int16_t left_side_bearing = 0;
  bool operator==(const HorizontalMetrics&) const = default;
};

// One subtable of the character map, as listed in the cmap directory.
struct CmapSubtableInfo {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t format = 0;
  // Platform 0 (any encoding but variation sequences, format 14), or
  // platform 3 with encoding 1 or 10. A 3/0 symbol subtable is not Unicode.
  bool is_unicode = false;
};

// One record of the naming table.
struct NameRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t language_id = 0;
  std::uint16_t name_id = 0;
  std::vector<std::uint8_t> bytes; // the stored string, undecoded

  // The text as UTF-8: UTF-16BE for platforms 0 and 3 (and 2/1), Mac Roman
  // for (1, 0), ASCII / Latin-1 for (2, 0) / (2, 2). Throws Error for any
  // other encoding or for bytes that do not decode.
  std::string decode() const;
};

// The code points of UTF-8 text; a malformed sequence gives U+FFFD, so that
// encoding a text never fails on it.
std::u32string utf8_code_points(std::string_view text);
// One code point as UTF-8.
std::string utf8_of(char32_t c);

// Whether a PostScript name (name ID 6, a CFF FontName) may hold `c`:
// printable ASCII but the space and the delimiters [](){}<>/%.
bool is_postscript_name_character(char32_t c);

class FontData; // the implementation

// An opened TrueType or OpenType font. It owns its bytes from open to
// destruction; tables are parsed when first used, glyphs decoded on demand.
// Every operation that reads damaged data throws Error; none reads out of
// bounds, loops forever or recurses without limit.
//
// The outline table is keyed by glyph name. Glyphs of the font are reached
// through the glyph order; glyphs put by the caller live beside them until
// saved, and are written only if their name is in the glyph order.
class Font {
public:
  // Reads the whole file and checks the table directory and the tables the
  // font object relies on (head, maxp, loca, hhea, hmtx when present).
  // Throws Error with a Turkish text for a missing or unreadable file, a
  // collection, WOFF/WOFF2, a file that is no font, or a damaged one.
  static Font open(const std::filesystem::path& path);
  static Font from_bytes(std::vector<std::uint8_t> bytes);

  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  ~Font();

  // The complete font file: untouched tables byte for byte, changed tables
  // and every table that depends on them rewritten consistently.
  std::vector<std::uint8_t> to_bytes() const;
  // Writes to_bytes() to a temporary file in the destination's folder and
  // renames it over `destination`; on failure nothing is left behind and a
  // file that was there is intact. Throws Error ("Dosya yazılamadı: ...").
  void save(const std::filesystem::path& destination) const;

  // Tables.
  bool has_table(std::string_view tag) const;
  std::vector<std::string> table_tags() const;
  // Raw bytes of a table as it will be written (throws Error when absent).
  std::span<const std::uint8_t> table_bytes(std::string_view tag) const;
  // Raw bytes of a table as it stands: the file's, or as set, without the
  // rewriting a save does; for fields no change touches (a caret slope, a
  // style bit), read without building the tables to be written. Throws
  // Error when absent.
  std::span<const std::uint8_t> stored_table_bytes(std::string_view tag) const;
  // Replaces a table the font library does not model itself (e.g. GPOS);
  // the bytes are written as given.
  void set_table_bytes(std::string_view tag, std::vector<std::uint8_t> bytes);
  void remove_table(std::string_view tag);

  std::uint16_t units_per_em() const;
  std::uint16_t glyph_count() const; // glyphs in the glyph order

  // Character map.
  // The map of the first present subtable of (3,10), (0,6), (0,4), (3,1),
  // (0,3), (0,2), (0,1), (0,0); code points mapped to glyph 0 are left out.
  // A font with none of them but a Macintosh Roman (1,0) map, or a symbol
  // (3,0) map at U+F020-F0FF, that holds a Latin alphabet (capitals and
  // small letters, not pictures named for keys) is read through it: it
  // gets a (3,1) subtable (listed last by cmap_subtables) that is written,
  // as format 4 beside the old maps, once any entry of the cmap is set.
  // None when the font has no such subtable (or no cmap).
  std::optional<CodepointMap> best_unicode_map() const;
  // The entries of best_unicode_map() for the given code points only, so a
  // caller that needs a few letters of a font of tens of thousands is spared
  // building the whole map; and the number of entries of the whole map.
  std::optional<CodepointMap> best_unicode_map(std::span<const std::uint32_t> code_points) const;
  std::size_t best_unicode_map_size() const;
  // Throws Error when the font has no cmap table.
  std::vector<CmapSubtableInfo> cmap_subtables() const;
  CodepointMap cmap_subtable_map(std::size_t index) const;
  // Sets (adds or replaces) an entry of one subtable. The glyph name must be
  // in the glyph order when the font is saved.
  void set_cmap_entry(std::size_t index, std::uint32_t code_point, const std::string& glyph_name);

  // Glyph order.
  const std::vector<std::string>& glyph_order() const;
  std::optional<std::uint16_t> glyph_id(const std::string& name) const;
  // The new order must keep every present name at its place (glyph IDs do
  // not move); names may only be appended. Names appended earlier may also
  // be taken out again (the font's own glyphs stay). Throws Error otherwise.
  void set_glyph_order(std::vector<std::string> order);
  // Appends one name, as set_glyph_order with the order and `name` after it
  // would, without copying the order. Throws Error for an empty name, one
  // the order holds, or a 65536th glyph.
  void append_to_glyph_order(const std::string& name);

  // Outline table: glyf, or CFF (version 1) in a font without glyf. The
  // glyphs of a CFF font are given as simple glyphs with cubic points; the
  // glyphs put into one are composites of its glyphs (or simple glyphs),
  // written as new charstrings of their outlines. has_glyph is false for
  // every name in a font with neither (or with a CFF table that cannot be
  // read, or CFF2); glyph() throws Error then.
  bool has_glyf() const;
  bool has_outlines() const;
  bool has_glyph(const std::string& name) const;
  const Glyph& glyph(const std::string& name) const;
  void put_glyph(const std::string& name, Glyph glyph);
  // Takes out a glyph that was put: the font is then as before the put.
  // Throws Error for a glyph of the font itself.
  void remove_glyph(const std::string& name);
  // Draws the named glyph, components resolved by name and placed at their
  // offset and transform. Throws Error for a missing glyph, a component
  // cycle or depth past any sane limit, or damaged data.
  void draw_glyph(const std::string& name, Pen& pen) const;
  void draw_glyph(const Glyph& glyph, Pen& pen) const;

  // Horizontal metrics (hmtx). Throws Error when there is none for the name.
  HorizontalMetrics metrics(const std::string& name) const;
  void set_metrics(const std::string& name, HorizontalMetrics metrics);
  // For the tables that hold an entry per glyph beside hmtx (vmtx, hdmx,
  // LTSH): the new glyph `name` takes the entries of `model`. Without it a
  // new composite takes those of its USE_MY_METRICS component, and any other
  // new glyph neutral ones (linear hdmx widths, LTSH 1, the model-less
  // vertical advance of the font).
  void set_metrics_model(const std::string& name, const std::string& model);

  // Naming table. name_records() throws Error when the font has no name
  // table.
  std::vector<NameRecord> name_records() const;
  // Replaces the text of the record with these numbers, or adds one. Text is
  // UTF-8; it is encoded for the platform when saved (letters Mac Roman
  // lacks are folded to their base letter, or "?").
  void set_name(const std::string& text, std::uint16_t name_id, std::uint16_t platform_id,
                std::uint16_t encoding_id, std::uint16_t language_id);

  // post italicAngle in degrees (0 when there is no post table).
  double italic_angle() const;

  // Glyph variations (gvar) of a variable font. Locations and regions are
  // normalized, one coordinate per axis of the gvar table; 0 axes without
  // one.
  std::uint16_t variation_axis_count() const;
  // The regions of the named glyph's variations and of its components',
  // each once, in the order first met; empty for a glyph that does not vary.
  // Throws Error for damaged variation data.
  std::vector<VariationRegion> glyph_variation_regions(const std::string& name) const;
  // The normalized location of each named instance in fvar (avar
  // applied); empty without fvar. Throws Error for a damaged fvar.
  std::vector<std::vector<double>> named_instance_locations() const;
  // Reads of the font's own glyphs (glyph(), draw_glyph()) show them at
  // `normalized`: points and component offsets moved by the variations
  // that apply there, untouched points inferred as renderers do. Glyphs
  // put by the caller move by the variations given them with
  // set_glyph_variations, and stay as put without. Empty: the default
  // again. References
  // from glyph() are valid until the next call. The font cannot be written
  // while a location is set. Throws Error for a font without gvar or a
  // location of another number of axes.
  void set_location(std::vector<double> normalized);
  const std::vector<double>& location() const;
  // The variations of a glyph put by the caller, written into gvar with it;
  // its four metrics points take the variations of its metrics source (see
  // set_metrics_model). Throws Error for a glyph not put, a region of
  // another number of axes or deltas not one per point or component.
  void set_glyph_variations(const std::string& name, std::vector<GlyphVariation> variations);

private:
  friend class FontPackage; // opens a container's faces and writes them back
  explicit Font(std::unique_ptr<FontData> data);
  std::unique_ptr<FontData> m;
};

} // namespace sfnt
