#pragma once

// The outline store of a font: where its glyphs' outlines live (glyf and
// loca, or CFF), how they are drawn, and how the tables that hold them are
// written with the caller's glyphs. The rest of the font object goes through
// this interface only; each format is one implementation in its own file.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "sfnt/font.h"
#include "sfnt/glyph.h"
#include "sfnt/pen.h"
#include "table_content.h"
#include "tables/head.h"
#include "tables/maxp.h"

namespace sfnt::detail {

// What the glyph set looks like once written, for the tables built on it.
struct GlyphSummary {
  bool has_outline = false;
  Bounds16 bounds;
};

struct NameTable;

// What a store asks of the font around it: the glyph order, the caller's
// glyphs and their metrics, and the names they are written under.
class GlyphSource {
public:
  virtual const std::vector<std::string>& glyph_order() const = 0;
  virtual std::optional<std::uint16_t> glyph_id(const std::string& name) const = 0;
  // The ID a name is written with; throws Error for a name not in the order.
  virtual std::uint16_t written_glyph_id(const std::string& name) const = 0;
  // The glyph the caller put under `name`, as put; nullptr for none.
  virtual const Glyph* put_glyph_of(const std::string& name) const = 0;
  // Any glyph, the caller's or the font's, as read at the location set;
  // nullptr for none.
  virtual const Glyph* find_glyph(const std::string& name) const = 0;
  virtual bool has_horizontal_metrics() const = 0;
  virtual HorizontalMetrics metrics(const std::string& name) const = 0;
  // The font glyph whose per-glyph entries a new glyph takes.
  virtual std::optional<std::uint16_t> metrics_source(const std::string& name, int depth) const = 0;
  // The naming table when the caller changed it; nullptr when it is as read.
  virtual const NameTable* changed_names() const = 0;

protected:
  ~GlyphSource() = default;
};

// The outline tables as written, and the summary of every glyph in the
// written order for the tables built on them.
struct StoreOutput {
  std::map<std::string, TableContent, std::less<>> tables;
  std::vector<GlyphSummary> summary;
  std::optional<std::int16_t> index_to_loc_format; // none: head's stays
  GlyphMaxima maxima;                              // raised into maxp's
};

class OutlineStore {
public:
  virtual ~OutlineStore() = default;

  // Whether the outlines are TrueType's (glyf).
  virtual bool is_truetype() const = 0;
  // The glyph names the store itself holds (a CFF charset), one per font
  // glyph; empty when it holds none.
  virtual std::vector<std::string> glyph_names() const { return {}; }

  // A font glyph as a Glyph. Throws Error for damaged data.
  virtual Glyph font_glyph(std::uint16_t id, const GlyphSource& source) const = 0;
  // Throws Error for a glyph the caller puts that the store cannot write.
  virtual void check_storable(const Glyph& glyph, const std::string& name) const = 0;
  // Draws a glyph of the glyph set by name, or a glyph outside it, its
  // components resolved through `source`.
  virtual void draw(const std::string& name, Pen& pen, const GlyphSource& source) const = 0;
  virtual void draw(const Glyph& glyph, Pen& pen, const GlyphSource& source) const = 0;

  // Outline presence and box of a font glyph as stored, or measured by
  // drawing it where the format keeps no box. A glyph that cannot be read
  // gives an empty summary.
  virtual GlyphSummary stored_summary(std::uint16_t id) const = 0;
  // Whether a glyph's left side bearing is its outline's left edge, so that
  // hmtx follows the box of a new glyph rather than the metric given.
  virtual bool bearing_is_left_edge() const = 0;

  // The outline tables with the glyph set written: the font glyphs in
  // `replaced` (sorted IDs) and the glyphs past the font's own as put.
  virtual StoreOutput write(const std::vector<std::uint16_t>& replaced,
                            const GlyphSource& source) const = 0;
  // For a format whose tables name the font too (CFF), those tables with the
  // glyphs as stored and the names following `names`; empty when the store
  // keeps no names or they would not change.
  virtual std::map<std::string, TableContent, std::less<>> renamed(const NameTable& names) const {
    (void)names;
    return {};
  }
};

// The box of what a pen measured, each side rounded outwards.
GlyphSummary summary_of(const BoundsPen& pen);

// The summaries of a glyph set of `count` glyphs: the font's own
// `num_glyphs` as stored, those in `replaced` and the rest left empty.
std::vector<GlyphSummary> stored_summaries(const OutlineStore& store, std::size_t count,
                                           std::uint16_t num_glyphs,
                                           const std::vector<std::uint16_t>& replaced);

// The store of the outline tables `table` finds (glyf and loca, else CFF);
// none for a font without readable outlines. Throws Error for a glyf without
// loca or a damaged loca.
using TableFinder = std::function<std::optional<ByteView>(std::string_view tag)>;
std::unique_ptr<OutlineStore> open_outline_store(const TableFinder& table, std::uint16_t num_glyphs,
                                                 std::int16_t index_to_loc_format);

// Each format's store, in its own file. The glyf store throws Error for a
// damaged loca.
std::unique_ptr<OutlineStore> make_glyf_store(ByteView glyf, ByteView loca,
                                              std::uint16_t num_glyphs,
                                              std::int16_t index_to_loc_format);
// The CFF store; none for a CFF table that cannot be read (a font that opens
// without outlines: only building letters needs them).
std::unique_ptr<OutlineStore> make_cff_store(ByteView cff, std::uint16_t num_glyphs);

} // namespace sfnt::detail
