#pragma once

// The state behind sfnt::Font: the file's bytes, the parsed core tables,
// lazily built caches, and the caller's changes until they are written.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bytes.h"
#include "file_block.h"
#include "font_file.h"
#include "outline.h"
#include "outline_store.h"
#include "sfnt/font.h"
#include "tables/cmap.h"
#include "tables/gvar.h"
#include "tables/head.h"
#include "tables/hhea.h"
#include "tables/hmtx.h"
#include "tables/maxp.h"
#include "tables/name.h"

namespace sfnt {

class FontData : private detail::GlyphSource {
public:
  // Takes the file's bytes and checks the directory and the core tables.
  explicit FontData(detail::Bytes file);
  explicit FontData(detail::FileBlock file);
  // One face of a collection: its directory at `directory_offset` of `file`,
  // bytes the collection's faces share and `owner` keeps.
  FontData(std::shared_ptr<const void> owner, detail::ByteView file, std::size_t directory_offset);

  // Tables as they stand: the file's, minus those removed, with those set.
  std::optional<detail::ByteView> table(std::string_view tag) const;
  bool has_table(std::string_view tag) const { return table(tag).has_value(); }
  std::vector<std::string> table_tags() const;
  detail::ByteView written_table(std::string_view tag) const;
  detail::ByteView stored_table(std::string_view tag) const;
  void set_table_bytes(std::string_view tag, detail::Bytes bytes);
  void remove_table(std::string_view tag);

  std::uint16_t units_per_em() const { return m_head.units_per_em; }

  std::optional<CodepointMap> best_unicode_map() const;
  std::optional<CodepointMap> best_unicode_map(std::span<const std::uint32_t> code_points) const;
  std::size_t best_unicode_map_size() const;
  std::vector<CmapSubtableInfo> cmap_subtables() const;
  CodepointMap cmap_subtable_map(std::size_t index) const;
  void set_cmap_entry(std::size_t index, std::uint32_t code_point, const std::string& glyph_name);

  const std::vector<std::string>& glyph_order() const override;
  std::optional<std::uint16_t> glyph_id(const std::string& name) const override;
  void set_glyph_order(std::vector<std::string> order);
  void append_to_glyph_order(const std::string& name);

  bool has_glyf() const { return m_store && m_store->is_truetype(); }
  bool has_outlines() const { return m_store != nullptr; }
  bool has_glyph(const std::string& name) const;
  const Glyph& glyph(const std::string& name) const;
  void put_glyph(const std::string& name, Glyph glyph);
  void remove_glyph(const std::string& name);
  detail::Outline outline(const Glyph& glyph, const std::string* name) const;
  void draw_glyph(const std::string& name, Pen& pen) const;
  void draw_glyph(const Glyph& glyph, Pen& pen) const;

  HorizontalMetrics metrics(const std::string& name) const override;
  void set_metrics(const std::string& name, HorizontalMetrics metrics);
  void set_metrics_model(const std::string& name, const std::string& model);

  std::vector<NameRecord> name_records() const;
  void set_name(const std::string& text, std::uint16_t name_id, std::uint16_t platform_id,
                std::uint16_t encoding_id, std::uint16_t language_id);

  double italic_angle() const;

  std::uint16_t variation_axis_count() const;
  std::vector<VariationRegion> glyph_variation_regions(const std::string& name) const;
  std::vector<std::vector<double>> named_instance_locations() const;
  void set_location(std::vector<double> normalized);
  const std::vector<double>& location() const { return m_location; }
  void set_glyph_variations(const std::string& name, std::vector<GlyphVariation> variations);

  detail::Bytes to_bytes() const;
  void save(const std::filesystem::path& destination) const;
  // The tables a save writes, in the order it writes them, head's
  // checkSumAdjustment set as for the font on its own; the views stay valid
  // while the font is unchanged. For a container's writer.
  struct WrittenTables {
    // Moved only: the head piece points into `file`.
    WrittenTables() = default;
    WrittenTables(WrittenTables&&) = default;
    WrittenTables& operator=(WrittenTables&&) = default;
    WrittenTables(const WrittenTables&) = delete;
    WrittenTables& operator=(const WrittenTables&) = delete;

    std::uint32_t sfnt_version = 0;
    detail::FontFile file; // owns the patched head
    std::vector<detail::OutputTable> tables;
  };
  WrittenTables written_tables() const;
  // A collection's faces that share one CFF in the file keep one: this face's
  // CFF takes the names `first`, the first face sharing it, gives its own.
  // None when the two do not share one.
  void share_cff_names_of(const FontData& first);
  std::optional<detail::ByteView> source_cff() const { return source_table("CFF "); }

private:
  using TableContent = detail::TableContent;
  using GlyphSummary = detail::GlyphSummary;
  // The tables a save rewrites or leaves out; every other one is written
  // as it stands.
  struct Output {
    std::map<std::string, TableContent, std::less<>> rewritten;
    std::set<std::string, std::less<>> dropped;
  };

  void load(detail::ByteView file, std::size_t directory_offset = 0);
  std::optional<detail::ByteView> source_table(std::string_view tag) const;
  void check_core_tables();
  void changed();

  // Glyph order and names.
  void read_glyph_order();
  void make_names_unique();
  void index_names();
  std::vector<std::uint16_t>::const_iterator name_position(std::string_view name) const;
  std::vector<std::string> names_without_post(std::size_t first) const;

  // Glyphs.
  const Glyph* find_glyph(const std::string& name) const override;
  const Glyph* put_glyph_of(const std::string& name) const override;
  bool has_horizontal_metrics() const override { return m_hmtx.has_value(); }
  const Glyph& font_glyph(std::uint16_t id) const;
  // A font glyph at the location set, its points and offsets moved.
  const Glyph& varied_glyph(std::uint16_t id) const;
  // A glyph the caller put, moved by the variations the caller gave it.
  const Glyph& varied_put_glyph(const std::string& name, const Glyph& glyph) const;
  void collect_regions(const std::string& name, int depth,
                       std::vector<detail::StoredRegion>& out) const;
  std::uint16_t written_glyph_id(const std::string& name) const override;

  // Character map.
  const std::vector<detail::CmapEncodingRecord>& cmap_records() const;
  void add_legacy_unicode_record(detail::ByteView cmap) const;
  const detail::CmapEntries& cached_cmap_entries(detail::ByteView cmap, std::uint32_t offset) const;
  const detail::CmapEntries& source_cmap_entries(std::size_t index) const;
  std::optional<std::size_t> best_unicode_subtable() const;
  // The glyph `code_point` maps to in a subtable as the file has it, and the
  // name it maps to with the edits applied; none for an unmapped one.
  std::optional<std::uint16_t> source_mapped_id(std::size_t index, std::uint32_t code_point) const;
  const std::string* mapped_name(std::size_t index, std::uint32_t code_point) const;
  detail::CmapEntries written_cmap_entries(std::size_t index) const;
  // Whether a subtable as the file has it maps code points to ids past the
  // font's glyphs: read as unmapped, they would name the glyphs added there.
  bool maps_past_glyphs(std::size_t index) const;
  bool cmap_maps_past_glyphs() const;
  bool cmap_needs_rewrite(std::size_t index) const;

  // Names.
  const detail::NameTable* name_table() const;

  // Saving.
  detail::FontFile lay_out() const;
  std::vector<detail::OutputTable> output_tables() const;
  void check_at_default() const;
  const Output& output() const;
  Output build_output() const;
  bool glyph_set_changed() const;
  std::vector<std::uint16_t> replaced_glyphs() const;
  std::vector<GlyphSummary> summarize_glyphs(const std::vector<std::uint16_t>& replaced) const;
  bool source_metrics_changed() const;
  std::vector<detail::LongMetric> written_metrics() const;
  std::optional<std::uint16_t> metrics_source(const std::string& name, int depth) const override;
  // The names the outline store writes under: the font's when the caller
  // changed them, or those of the face whose CFF this one shares.
  const detail::NameTable* changed_names() const override {
    if (m_shared_cff_names)
      return &*m_shared_cff_names;
    return own_changed_names();
  }
  const detail::NameTable* own_changed_names() const {
    return m_names_changed && m_names ? &*m_names : nullptr;
  }
  void build_metrics(const std::vector<GlyphSummary>& summary, bool from_source, Output& out) const;
  void build_vertical_metrics(const std::vector<GlyphSummary>& summary, Output& out) const;
  std::optional<std::int16_t> stored_top(const std::vector<GlyphSummary>& summary,
                                         std::uint16_t id) const;
  void build_device_tables(Output& out) const;
  std::optional<std::size_t> earlier_twin(std::size_t index) const;
  void build_cmap(Output& out) const;
  detail::Bytes build_gvar(detail::ByteView gvar) const;
  void build_metrics_variations(Output& out) const;

  // The file and what open found in it.
  detail::Bytes m_file;                 // the bytes a caller handed over,
  detail::FileBlock m_block;            // or those read from disk,
  std::shared_ptr<const void> m_shared; // or a collection's
  std::uint32_t m_sfnt_version = 0;
  std::map<std::string, detail::ByteView, std::less<>> m_source;
  std::vector<std::string> m_physical_order; // source tags by offset
  detail::HeadTable m_head;
  detail::MaxpTable m_maxp;
  std::uint16_t m_num_glyphs = 0; // the font's own glyphs
  std::optional<detail::MetricsHeader> m_hhea;
  std::optional<detail::MetricsView> m_hmtx;

  // glyf, or a readable CFF in a font without glyf; none without either.
  std::unique_ptr<detail::OutlineStore> m_store;

  // The glyph order: the font's own names, then those the caller appended;
  // and the glyph IDs sorted by name, for lookups. A sorted array costs far
  // less to build and to free than a hash map of the tens of thousands of
  // names a large font has.
  std::vector<std::string> m_order;
  std::vector<std::uint16_t> m_ids_by_name;

  // Caches, filled when first needed.
  mutable std::unordered_map<std::uint16_t, Glyph> m_decoded;
  mutable std::optional<std::vector<detail::CmapEncodingRecord>> m_cmap_records;
  mutable std::map<std::uint32_t, detail::CmapEntries> m_cmap_entries; // by subtable offset
  // The offset of the record read through a Macintosh or symbol map: no
  // subtable of the file's lies there.
  static constexpr std::uint32_t LEGACY_UNICODE_OFFSET = 0xFFFFFFFF;
  mutable std::optional<detail::NameTable> m_names;
  mutable std::optional<Output> m_output;
  mutable std::unordered_map<std::uint16_t, Glyph> m_varied; // at m_location
  mutable std::unordered_map<std::string, Glyph> m_varied_put;
  std::optional<detail::GvarTable> m_gvar; // read while a location is set

  // The caller's changes.
  std::map<std::string, detail::Bytes, std::less<>> m_replaced_tables;
  std::set<std::string, std::less<>> m_removed_tables;
  std::unordered_map<std::string, Glyph> m_put;
  std::unordered_map<std::string, HorizontalMetrics> m_set_metrics;
  std::unordered_map<std::string, std::string> m_metrics_models;
  std::map<std::size_t, std::map<std::uint32_t, std::string>> m_cmap_edits;
  bool m_names_changed = false;
  std::optional<detail::NameTable> m_shared_cff_names;
  std::unordered_map<std::string, std::vector<GlyphVariation>> m_put_variations;
  std::vector<double> m_location; // empty: the default
};

} // namespace sfnt
