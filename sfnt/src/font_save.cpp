// Writing a font: the tables that the caller's changes touch are rebuilt
// from the glyph list and the changes; every other table is written as read.

#include <algorithm>
#include <cmath>

#include "file_io.h"
#include "font_data.h"
#include "font_file.h"
#include "tables/gvar.h"
#include "tables/hdmx.h"
#include "tables/os2.h"
#include "tables/post.h"

namespace sfnt {

using namespace detail;

namespace {

// Private source tables of hinting editors, one entry per glyph: they cannot
// follow a grown glyph set.
constexpr std::string_view EDITOR_GLYPH_TABLES[] = {"TSI0", "TSI1", "TSI2", "TSI3", "TSI5"};

std::int16_t clamp16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

} // namespace

const FontData::Output& FontData::output() const {
  if (!m_output)
    m_output = build_output();
  return *m_output;
}

std::vector<std::uint16_t> FontData::replaced_glyphs() const {
  std::vector<std::uint16_t> ids;
  for (const auto& [name, glyph] : m_put) {
    const auto id = glyph_id(name);
    if (id && *id < m_num_glyphs)
      ids.push_back(*id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::uint16_t FontData::written_glyph_id(const std::string& name) const {
  const auto id = glyph_id(name);
  if (!id)
    throw Error("'" + name + "' glifi glif sırasında yok");
  return *id;
}

// Outline presence and box of every glyph as stored, for a glyph set whose
// outline tables are not rebuilt.
std::vector<FontData::GlyphSummary>
FontData::summarize_glyphs(const std::vector<std::uint16_t>& replaced) const {
  if (!m_store)
    return std::vector<GlyphSummary>(m_order.size());
  return detail::stored_summaries(*m_store, m_order.size(), m_num_glyphs, replaced);
}

// Whether a metric of one of the font's own glyphs was set to another value.
bool FontData::source_metrics_changed() const {
  for (const auto& [name, metrics] : m_set_metrics) {
    const auto id = glyph_id(name);
    if (!id || *id >= m_num_glyphs)
      continue;
    const LongMetric source = m_hmtx->at(*id);
    if (source.advance != metrics.advance_width || source.side_bearing != metrics.left_side_bearing)
      return true;
  }
  return false;
}

std::vector<LongMetric> FontData::written_metrics() const {
  const std::size_t count = m_order.size();
  std::vector<LongMetric> metrics(count);
  std::vector<bool> known(count, false);
  for (std::uint16_t id = 0; id < m_num_glyphs; ++id) {
    metrics[id] = m_hmtx->at(id);
    known[id] = true;
  }
  for (const auto& [name, m] : m_set_metrics) {
    if (const auto id = glyph_id(name)) {
      metrics[*id] = {m.advance_width, m.left_side_bearing};
      known[*id] = true;
    }
  }
  for (std::size_t id = m_num_glyphs; id < count; ++id)
    if (!known[id])
      throw Error("'" + m_order[id] + "' glifinin yatay ölçüsü yok");
  return metrics;
}

// hmtx, and hhea with its extremes: over every glyph, or, when the font's
// own glyphs and metrics are as stored (`from_source`), the stored extremes
// brought up to date with the added glyphs.
void FontData::build_metrics(const std::vector<GlyphSummary>& summary, bool from_source,
                             Output& out) const {
  std::vector<LongMetric> metrics = written_metrics();
  if (m_store && m_store->bearing_is_left_edge()) {
    for (std::size_t id = m_num_glyphs; id < metrics.size() && id < summary.size(); ++id)
      if (summary[id].has_outline)
        metrics[id].side_bearing = summary[id].bounds.x_min;
  }
  std::uint16_t long_count = 0;
  out.rewritten["hmtx"] = write_long_metrics(metrics, long_count);

  MetricsExtremes e;
  std::int64_t min_lsb = INT64_MAX, min_rsb = INT64_MAX, max_extent = INT64_MIN;
  std::size_t first = 0;
  if (from_source) {
    e = m_hhea->extremes;
    min_lsb = e.min_leading_bearing;
    min_rsb = e.min_trailing_bearing;
    max_extent = e.max_extent;
    first = m_num_glyphs;
  }
  for (std::size_t id = first; id < metrics.size(); ++id) {
    e.advance_max = std::max(e.advance_max, metrics[id].advance);
    if (!summary[id].has_outline)
      continue;
    const std::int64_t width = std::int64_t{summary[id].bounds.x_max} - summary[id].bounds.x_min;
    const std::int64_t lsb = metrics[id].side_bearing;
    min_lsb = std::min(min_lsb, lsb);
    min_rsb = std::min(min_rsb, std::int64_t{metrics[id].advance} - lsb - width);
    max_extent = std::max(max_extent, lsb + width);
  }
  if (max_extent != INT64_MIN) {
    e.min_leading_bearing = clamp16(min_lsb);
    e.min_trailing_bearing = clamp16(min_rsb);
    e.max_extent = clamp16(max_extent);
  }
  out.rewritten["hhea"] = write_metrics_header(*table("hhea"), e, long_count);
}

// The font glyph whose per-glyph entries a glyph takes: the glyph itself
// when it is the font's, else its metrics model's, else its USE_MY_METRICS
// component's; none when nothing leads to a font glyph.
std::optional<std::uint16_t> FontData::metrics_source(const std::string& name, int depth) const {
  if (depth > MAX_COMPONENT_DEPTH)
    return std::nullopt;
  const auto id = glyph_id(name);
  if (id && *id < m_num_glyphs)
    return id;
  if (const auto model = m_metrics_models.find(name); model != m_metrics_models.end()) {
    if (!glyph_id(model->second) && !m_put.contains(model->second))
      throw Error("Ölçüleri örnek alınacak '" + model->second + "' glifi yok");
    return metrics_source(model->second, depth + 1);
  }
  if (const auto put = m_put.find(name); put != m_put.end()) {
    for (const Component& c : put->second.components)
      if (c.flags & component_flags::USE_MY_METRICS)
        return metrics_source(c.glyph_name, depth + 1);
  }
  return std::nullopt;
}

// The top of a glyph as summarized, or for a font glyph not summarized (only
// glyphs were added) as stored or drawn; none without an outline.
std::optional<std::int16_t> FontData::stored_top(const std::vector<GlyphSummary>& summary,
                                                 std::uint16_t id) const {
  if (summary[id].has_outline)
    return summary[id].bounds.y_max;
  if (id >= m_num_glyphs || !m_store)
    return std::nullopt;
  // A glyph that cannot be read gives no top; the source's bearing stays.
  if (const GlyphSummary stored = m_store->stored_summary(id); stored.has_outline)
    return stored.bounds.y_max;
  return std::nullopt;
}

void FontData::build_vertical_metrics(const std::vector<GlyphSummary>& summary, Output& out) const {
  const auto vhea = table("vhea");
  const auto vmtx = table("vmtx");
  if (!vhea || !vmtx)
    return;
  MetricsHeader header;
  MetricsView view;
  try {
    header = parse_metrics_header(*vhea, "vhea tablosu");
    view = MetricsView(*vmtx, header.number_of_long_metrics, m_num_glyphs, "vmtx tablosu");
  } catch (const Error&) {
    // Vertical metrics that cannot be read cannot be extended either.
    out.dropped.insert("vhea");
    out.dropped.insert("vmtx");
    return;
  }
  std::vector<LongMetric> metrics(m_order.size());
  for (std::uint16_t id = 0; id < m_num_glyphs; ++id)
    metrics[id] = view.at(id);
  MetricsExtremes e = header.extremes;
  const std::uint16_t default_advance =
      view.at(static_cast<std::uint16_t>(m_num_glyphs - 1)).advance;
  for (std::size_t id = m_num_glyphs; id < m_order.size(); ++id) {
    const GlyphSummary& g = summary[id];
    if (const auto source = metrics_source(m_order[id], 0)) {
      metrics[id] = view.at(*source);
      // The glyph keeps its source's vertical origin: a top that reaches
      // higher (a mark above) comes with a top side bearing that much smaller.
      const auto model_top = stored_top(summary, *source);
      if (g.has_outline && model_top) {
        metrics[id].side_bearing = clamp16(std::int64_t{metrics[id].side_bearing} -
                                           (std::int64_t{g.bounds.y_max} - *model_top));
      }
    } else {
      // Without a model the glyph hangs from the font's vertical ascender.
      metrics[id] = {default_advance, g.has_outline
                                          ? clamp16(std::int64_t{header.ascender} - g.bounds.y_max)
                                          : std::int16_t{0}};
    }
    e.advance_max = std::max(e.advance_max, metrics[id].advance);
    if (!g.has_outline)
      continue;
    const std::int64_t height = std::int64_t{g.bounds.y_max} - g.bounds.y_min;
    const std::int64_t tsb = metrics[id].side_bearing;
    e.min_leading_bearing = clamp16(std::min<std::int64_t>(e.min_leading_bearing, tsb));
    e.min_trailing_bearing =
        clamp16(std::min<std::int64_t>(e.min_trailing_bearing, metrics[id].advance - tsb - height));
    e.max_extent = clamp16(std::max<std::int64_t>(e.max_extent, tsb + height));
  }
  std::uint16_t long_count = 0;
  out.rewritten["vmtx"] = write_long_metrics(metrics, long_count);
  out.rewritten["vhea"] = write_metrics_header(*vhea, e, long_count);
}

void FontData::build_device_tables(Output& out) const {
  const auto hdmx = table("hdmx");
  const auto ltsh = table("LTSH");
  if (!hdmx && !ltsh)
    return;
  std::vector<AddedGlyph> added;
  for (std::size_t id = m_num_glyphs; id < m_order.size(); ++id) {
    const std::string& name = m_order[id];
    added.push_back(
        {metrics_source(name, 0), m_hmtx ? metrics(name).advance_width : std::uint16_t{0}});
  }
  if (hdmx) {
    if (auto bytes = extend_hdmx(*hdmx, m_num_glyphs, added, m_head.units_per_em))
      out.rewritten["hdmx"] = std::move(*bytes);
    else
      out.dropped.insert("hdmx");
  }
  if (ltsh) {
    if (auto bytes = extend_ltsh(*ltsh, m_num_glyphs, added))
      out.rewritten["LTSH"] = std::move(*bytes);
    else
      out.dropped.insert("LTSH");
  }
}

// An earlier record whose subtable and edits this one shares, as (0,3) and
// (3,1) mostly do: the bytes written for it serve for both.
std::optional<std::size_t> FontData::earlier_twin(std::size_t index) const {
  const auto edits = m_cmap_edits.find(index);
  if (edits == m_cmap_edits.end())
    return std::nullopt;
  const auto& records = cmap_records();
  const CmapEncodingRecord& r = records[index];
  for (std::size_t j = 0; j < index; ++j) {
    const CmapEncodingRecord& e = records[j];
    const auto other = m_cmap_edits.find(j);
    if (e.offset == r.offset && e.format == r.format && e.language == r.language &&
        other != m_cmap_edits.end() && other->second == edits->second)
      return j;
  }
  return std::nullopt;
}

bool FontData::cmap_maps_past_glyphs() const {
  if (!table("cmap"))
    return false;
  try {
    for (std::size_t i = 0; i < cmap_records().size(); ++i)
      if (maps_past_glyphs(i))
        return true;
  } catch (const Error&) {
    // A character map whose directory cannot be read is copied as it is.
  }
  return false;
}

void FontData::build_cmap(Output& out) const {
  const ByteView cmap = *table("cmap");
  const auto& records = cmap_records();
  std::vector<CmapOutSubtable> subtables;
  subtables.reserve(records.size());
  // Every code point the Unicode subtables map, for OS/2: each subtable's
  // entries are sorted, so they are merged rather than sorted again.
  std::vector<std::uint32_t> code_points, merged;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const CmapEncodingRecord& r = records[i];
    CmapOutSubtable sub{r.platform_id, r.encoding_id, {}};
    std::optional<CmapEntries> entries;
    const auto twin = earlier_twin(i);
    if (twin) {
      sub.bytes = subtables[*twin].bytes;
    } else if (cmap_needs_rewrite(i)) {
      entries = written_cmap_entries(i);
      sub.bytes = encode_cmap_subtable(r.format, r.language, *entries);
    } else {
      const ByteView stored = cmap_subtable_bytes(cmap, r.offset);
      sub.bytes.assign(stored.begin(), stored.end());
    }
    subtables.push_back(std::move(sub));
    if (!cmap_is_unicode(r.platform_id, r.encoding_id, r.format))
      continue;
    if (twin) {
      const CmapEncodingRecord& t = records[*twin];
      if (cmap_is_unicode(t.platform_id, t.encoding_id, t.format))
        continue; // its code points are merged already
      entries = written_cmap_entries(i);
    }
    try {
      const CmapEntries& mapped = entries ? *entries : source_cmap_entries(i);
      merged.clear();
      merged.reserve(code_points.size() + mapped.size());
      auto next = code_points.begin();
      for (const auto& entry : mapped) {
        while (next != code_points.end() && *next < entry.first)
          merged.push_back(*next++);
        if (next != code_points.end() && *next == entry.first)
          ++next;
        merged.push_back(entry.first);
      }
      merged.insert(merged.end(), next, code_points.end());
      code_points.swap(merged);
    } catch (const Error&) {
      // An untouched subtable that cannot be read is copied as it is.
    }
  }
  out.rewritten["cmap"] = build_cmap_table(subtables);
  if (const auto os2 = table("OS/2"))
    out.rewritten["OS/2"] = update_os2(*os2, code_points);
}

FontData::Output FontData::build_output() const {
  Output out;
  const bool added = m_order.size() > m_num_glyphs;
  const std::vector<std::uint16_t> replaced = replaced_glyphs();
  const bool glyphs_changed = added || !replaced.empty();
  if (glyphs_changed && !has_outlines())
    throw Error("Yalnızca glyf ya da CFF tablolu fontlara glif eklenebilir");

  // With the font's own glyphs and metrics as stored, font-wide values are
  // the stored ones brought up to date with the added glyphs.
  const bool from_source = replaced.empty() && !(m_hmtx && source_metrics_changed());
  std::vector<GlyphSummary> summary;
  if (glyphs_changed) {
    StoreOutput stored = m_store->write(replaced, *this);
    summary = std::move(stored.summary);
    for (auto& [tag, content] : stored.tables)
      out.rewritten[tag] = std::move(content);
    std::optional<Bounds16> box;
    // A stored box of zeros is a font without outlines.
    if (from_source && m_head.bounds != Bounds16{})
      box = m_head.bounds;
    for (const GlyphSummary& g : summary) {
      if (!g.has_outline)
        continue;
      if (!box)
        box = g.bounds;
      box->x_min = std::min(box->x_min, g.bounds.x_min);
      box->y_min = std::min(box->y_min, g.bounds.y_min);
      box->x_max = std::max(box->x_max, g.bounds.x_max);
      box->y_max = std::max(box->y_max, g.bounds.y_max);
    }
    out.rewritten["head"] =
        write_head(*table("head"), box.value_or(Bounds16{}),
                   stored.index_to_loc_format.value_or(m_head.index_to_loc_format));
    GlyphMaxima maxima = m_maxp.maxima;
    maxima.raise_to(stored.maxima);
    out.rewritten["maxp"] =
        write_maxp(*table("maxp"), static_cast<std::uint16_t>(m_order.size()), maxima);
  } else if (m_store && changed_names()) {
    for (auto& [tag, content] : m_store->renamed(*changed_names()))
      out.rewritten[tag] = std::move(content);
  }
  if (m_hmtx && (added || !from_source)) {
    if (!from_source && replaced.empty()) {
      // The stored glyphs are needed after all: their metrics changed.
      std::vector<GlyphSummary> all = summarize_glyphs({});
      if (!summary.empty())
        std::copy(summary.begin() + m_num_glyphs, summary.end(), all.begin() + m_num_glyphs);
      summary = std::move(all);
    }
    build_metrics(summary, from_source, out);
  }
  if (added) {
    if (const auto post = table("post"))
      out.rewritten["post"] = extend_post(*post, m_num_glyphs, m_order);
    build_vertical_metrics(summary, out);
    build_device_tables(out);
    if (const auto gvar = table("gvar"))
      out.rewritten["gvar"] = build_gvar(*gvar);
    build_metrics_variations(out);
    for (std::string_view tag : EDITOR_GLYPH_TABLES)
      if (has_table(tag))
        out.dropped.insert(std::string(tag));
  }
  if (!m_cmap_edits.empty() || (added && cmap_maps_past_glyphs()))
    build_cmap(out);
  if (m_names_changed && m_names)
    out.rewritten["name"] = build_name_table(*m_names);

  // A table rebuilt to the bytes it had is no change.
  for (auto it = out.rewritten.begin(); it != out.rewritten.end();) {
    const auto current = table(it->first);
    if (current && it->second.equals(*current))
      it = out.rewritten.erase(it);
    else
      ++it;
  }
  // A signature no longer matches a font that changed.
  const bool font_changed = !out.rewritten.empty() || !out.dropped.empty() ||
                            !m_replaced_tables.empty() || !m_removed_tables.empty();
  if (font_changed && has_table("DSIG") && !m_replaced_tables.contains("DSIG"))
    out.dropped.insert("DSIG");
  return out;
}

Bytes FontData::to_bytes() const {
  check_at_default();
  return lay_out().join();
}

void FontData::save(const std::filesystem::path& destination) const {
  check_at_default();
  const FontFile file = lay_out();
  replace_file(destination, file.pieces);
}

// The glyphs are read at a location only to measure them there; the font
// written is always the whole variable font.
void FontData::check_at_default() const {
  if (!m_location.empty())
    throw Error("Font bir varyasyon konumunda okunurken yazılamaz");
}

FontFile FontData::lay_out() const {
  return lay_out_font(m_sfnt_version, output_tables());
}

FontData::WrittenTables FontData::written_tables() const {
  check_at_default();
  WrittenTables written;
  written.sfnt_version = m_sfnt_version;
  written.tables = output_tables();
  written.file = lay_out_font(m_sfnt_version, written.tables);
  for (OutputTable& table : written.tables)
    if (table.tag == "head" && !written.file.head.empty())
      table.pieces = {written.file.head};
  return written;
}

void FontData::share_cff_names_of(const FontData& first) {
  const auto mine = source_cff(), theirs = first.source_cff();
  std::optional<NameTable> names;
  if (mine && theirs && mine->data() == theirs->data() && mine->size() == theirs->size() &&
      first.own_changed_names())
    names = *first.own_changed_names();
  const auto encoded = [](const std::optional<NameTable>& table) {
    return table ? build_name_table(*table) : Bytes{};
  };
  if (names.has_value() == m_shared_cff_names.has_value() &&
      encoded(names) == encoded(m_shared_cff_names))
    return;
  m_shared_cff_names = std::move(names);
  changed();
}

std::vector<OutputTable> FontData::output_tables() const {
  const Output& out = output();
  std::vector<OutputTable> tables;
  std::set<std::string, std::less<>> placed;
  auto place = [&](const std::string& tag) {
    if (out.dropped.contains(tag) || placed.contains(tag))
      return;
    if (const auto rewritten = out.rewritten.find(tag); rewritten != out.rewritten.end()) {
      const TableContent& c = rewritten->second;
      tables.push_back({tag, c.pieces()});
    } else if (const auto current = table(tag)) {
      tables.push_back({tag, {*current}});
    } else {
      return;
    }
    placed.insert(tag);
  };
  // The source's physical order is kept, so a font without changes comes
  // out as it went in; new tables follow.
  for (const std::string& tag : m_physical_order)
    place(tag);
  for (const auto& [tag, bytes] : m_replaced_tables)
    place(tag);
  for (const auto& [tag, bytes] : out.rewritten)
    place(tag);
  return tables;
}

} // namespace sfnt
