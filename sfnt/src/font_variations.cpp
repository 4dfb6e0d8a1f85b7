// Glyph variations: the font's glyphs read at a point of the design space,
// and the variation data written for the glyphs a caller adds.

#include <algorithm>
#include <cmath>

#include "font_data.h"
#include "outline.h"
#include "tables/fvar.h"
#include "tables/gvar.h"
#include "tables/hvar.h"

namespace sfnt {

using namespace detail;

namespace {

// gvar gives each glyph four more deltas after those of its outline, for points that carry its
// horizontal and vertical metrics.
constexpr std::size_t METRICS_POINTS = 4;

// In variation data a composite glyph has one point per component, standing for that component's
// offset.
std::size_t point_count(const Glyph& g) {
  return g.is_composite() ? g.components.size() : g.points.size();
}

std::string in_quotes(const std::string& name) {
  return "'" + name + "'";
}

// Rounds to nearest with halves going up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
std::int32_t round_delta(double v) {
  return static_cast<std::int32_t>(std::floor(v + 0.5));
}

} // namespace

// The size test covers the two bytes read at offset 4. Zero means no gvar, or one too short to
// tell, and set_glyph_variations refuses both.
std::uint16_t FontData::variation_axis_count() const {
  const auto gvar = table("gvar");
  return gvar && gvar->size() >= 6 ? load_u16(*gvar, 4) : 0;
}

std::vector<std::vector<double>> FontData::named_instance_locations() const {
  const auto fvar = table("fvar");
  if (!fvar)
    return {};
  return detail::named_instance_locations(*fvar, table("avar"));
}

// Both caches hold glyphs for the former location, so they are emptied before anything else. All
// zeros is the default location and is kept as an empty m_location, which is what check_at_default
// asks for before a font is written.
void FontData::set_location(std::vector<double> normalized) {
  m_varied.clear();
  m_varied_put.clear();
  if (normalized.empty() ||
      std::all_of(normalized.begin(), normalized.end(), [](double v) { return v == 0; })) {
    m_location.clear();
    m_gvar.reset();
    return;
  }
  const auto gvar = table("gvar");
  if (!gvar)
    throw Error("Fontta gvar tablosu yok");
  // Held in a local until the axis count is known to match, so that a throw leaves the former
  // m_gvar and m_location together.
  GvarTable parsed(*gvar, m_num_glyphs);
  if (normalized.size() != parsed.axis_count())
    throw Error("Konum eksen sayısıyla uyuşmuyor");
  m_gvar.emplace(std::move(parsed));
  m_location = std::move(normalized);
}

// Needs a location other than the default, since m_gvar is dereferenced without a test. The result
// is cached by id until set_location clears it, so the returned reference must not be kept across
// that call.
const Glyph& FontData::varied_glyph(std::uint16_t id) const {
  if (const auto found = m_varied.find(id); found != m_varied.end())
    return found->second;
  Glyph g = font_glyph(id);
  // Without deltas the glyph is cached just as font_glyph gave it.
  if (const auto deltas = deltas_at(m_gvar->tuples(id, g), m_location)) {
    if (g.is_composite()) {
      for (std::size_t i = 0; i < g.components.size(); ++i) {
        Component& c = g.components[i];
        if (!(c.flags & component_flags::ARGS_ARE_XY_VALUES))
          continue; // matched points follow the points themselves
        c.x += round_delta((*deltas)[i].first);
        c.y += round_delta((*deltas)[i].second);
      }
    } else if (!g.points.empty()) {
      for (std::size_t i = 0; i < g.points.size(); ++i) {
        // Coordinates stay whole numbers: x = 100 with a delta of -12.5 moves by -12 to 88.
        g.points[i].x += round_delta((*deltas)[i].first);
        g.points[i].y += round_delta((*deltas)[i].second);
      }
      // The header's box as the glyph would be stored there.
      const auto [x_min, x_max] = std::minmax_element(
          g.points.begin(), g.points.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
      const auto [y_min, y_max] = std::minmax_element(
          g.points.begin(), g.points.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
      // Points are 32-bit but the box is 16-bit, so an edge at 40000 is held at 32767 instead of
      // wrapping.
      const auto clamp16 = [](std::int32_t v) {
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
      };
      g.x_min = clamp16(x_min->x);
      g.x_max = clamp16(x_max->x);
      g.y_min = clamp16(y_min->y);
      g.y_max = clamp16(y_max->y);
    }
  }
  return m_varied.emplace(id, std::move(g)).first->second;
}

// A glyph without variations comes back as the caller's own reference and is not cached; otherwise
// a moved copy is kept under its name.
const Glyph& FontData::varied_put_glyph(const std::string& name, const Glyph& glyph) const {
  const auto variations = m_put_variations.find(name);
  if (variations == m_put_variations.end())
    return glyph;
  if (const auto found = m_varied_put.find(name); found != m_varied_put.end())
    return found->second;
  Glyph g = glyph;
  // Contributions are added unrounded and rounded once at the end: two of 0.4 make 0.8 and move
  // the point by 1, where rounding each would move it by 0.
  std::vector<std::pair<double, double>> sum(point_count(g));
  for (const GlyphVariation& v : variations->second) {
    const double s = region_scalar(v.region, m_location);
    // A region with scalar 0 adds nothing, so its loop ends at once. Indexing deltas by point
    // relies on the size check in set_glyph_variations.
    for (std::size_t i = 0; s != 0 && i < sum.size(); ++i) {
      sum[i].first += s * v.deltas[i].first;
      sum[i].second += s * v.deltas[i].second;
    }
  }
  for (std::size_t i = 0; i < sum.size(); ++i) {
    std::int32_t& x = g.is_composite() ? g.components[i].x : g.points[i].x;
    std::int32_t& y = g.is_composite() ? g.components[i].y : g.points[i].y;
    x += round_delta(sum[i].first);
    y += round_delta(sum[i].second);
  }
  return m_varied_put.emplace(name, std::move(g)).first->second;
}

// Gathers the glyph's own regions first, then those of its components, recursively, each region
// once. The depth limit also ends a chain of components that leads back to itself.
void FontData::collect_regions(const std::string& name, int depth,
                               std::vector<StoredRegion>& out) const {
  if (depth > MAX_COMPONENT_DEPTH)
    throw Error(in_quotes(name) + " glifinin bileşenleri çok derin");
  const auto add = [&out](StoredRegion r) {
    if (std::find(out.begin(), out.end(), r) == out.end())
      out.push_back(std::move(r));
  };
  const Glyph* glyph = nullptr;
  // A put glyph hides the font's glyph of the same name, stored variations included. A name found
  // in neither place adds nothing and is no error.
  if (const auto put = m_put.find(name); put != m_put.end()) {
    glyph = &put->second;
    if (const auto v = m_put_variations.find(name); v != m_put_variations.end())
      for (const GlyphVariation& variation : v->second)
        add(store_region(variation.region));
  } else if (const auto id = glyph_id(name); id && *id < m_num_glyphs) {
    glyph = &font_glyph(*id);
    if (const auto gvar = table("gvar"))
      for (StoredRegion& r : GvarTable(*gvar, m_num_glyphs).regions(*id))
        add(std::move(r));
  }
  if (glyph)
    for (const Component& c : glyph->components)
      collect_regions(c.glyph_name, depth + 1, out);
}

// Regions pass through their stored form, so a region set by the caller comes back as it would be
// written. A font without gvar gives an empty list, not an error.
std::vector<VariationRegion> FontData::glyph_variation_regions(const std::string& name) const {
  if (!table("gvar"))
    return {};
  std::vector<StoredRegion> stored;
  collect_regions(name, 0, stored);
  std::vector<VariationRegion> out;
  for (const StoredRegion& r : stored)
    out.push_back(region_of(r));
  return out;
}

// Replaces the glyph's whole set of variations. Everything is checked before the map is touched,
// so a throw leaves the earlier set in place.
void FontData::set_glyph_variations(const std::string& name,
                                    std::vector<GlyphVariation> variations) {
  const auto put = m_put.find(name);
  if (put == m_put.end())
    throw Error(in_quotes(name) + " glifi eklenmiş bir glif değil");
  const std::uint16_t axes = variation_axis_count();
  if (axes == 0)
    throw Error("Fontta gvar tablosu yok");
  for (const GlyphVariation& v : variations) {
    if (v.region.size() != axes)
      throw Error("Bölge eksen sayısıyla uyuşmuyor");
    if (v.deltas.size() != point_count(put->second))
      throw Error(in_quotes(name) + " glifinin her noktasına bir değişim gerekir");
  }
  m_put_variations.insert_or_assign(name, std::move(variations));
  changed();
}

// gvar with data for every added glyph: the caller's variations of its
// points, and for its metrics points those of its metrics source, so that
// its advance varies exactly as the source's.
Bytes FontData::build_gvar(ByteView gvar) const {
  // From here on, table names this parsed gvar and hides the member function table().
  const GvarTable table(gvar, m_num_glyphs);
  std::vector<Bytes> added;
  // Each added glyph gets one entry, even when no tuple remains, so entry n belongs to glyph
  // m_num_glyphs + n.
  for (std::size_t id = m_num_glyphs; id < m_order.size(); ++id) {
    const std::string& name = m_order[id];
    const auto put = m_put.find(name);
    if (put == m_put.end())
      throw Error(in_quotes(name) + " glifi glyf tablosunda yok");
    const std::size_t count = point_count(put->second);
    std::vector<GlyphTupleOut> tuples;
    // Keeps one tuple per region, so the caller's point deltas and the source's metrics deltas for
    // a region end up together. A new tuple starts as zeros. The reference lasts only until the
    // next call, which may grow the vector.
    const auto tuple_for = [&](const StoredRegion& region) -> GlyphTupleOut& {
      for (GlyphTupleOut& t : tuples)
        if (t.region == region)
          return t;
      tuples.push_back(
          {region, std::vector<std::pair<std::int32_t, std::int32_t>>(count + METRICS_POINTS)});
      return tuples.back();
    };
    if (const auto v = m_put_variations.find(name); v != m_put_variations.end()) {
      for (const GlyphVariation& variation : v->second) {
        GlyphTupleOut& t = tuple_for(store_region(variation.region));
        for (std::size_t i = 0; i < count; ++i) {
          t.deltas[i].first += round_delta(variation.deltas[i].first);
          t.deltas[i].second += round_delta(variation.deltas[i].second);
        }
      }
    }
    // With no source, the last four deltas stay zero and the metrics do not vary.
    if (const auto source = metrics_source(name, 0)) {
      std::vector<GlyphTuple> source_tuples;
      try {
        source_tuples = table.tuples(*source, font_glyph(*source));
      } catch (const Error&) {
        // A source whose variations cannot be read lends none.
      }
      for (const GlyphTuple& s : source_tuples) {
        GlyphTupleOut& t = tuple_for(s.region);
        for (std::size_t k = 0; k < METRICS_POINTS; ++k) {
          // Counted from the end because the two glyphs may differ in size. A source with 30
          // points has its metrics deltas at 30 to 33; for an added glyph with 12 points they go
          // to 12 to 15.
          const auto& d = s.deltas[s.deltas.size() - METRICS_POINTS + k];
          t.deltas[count + k].first += round_delta(d.first);
          t.deltas[count + k].second += round_delta(d.second);
        }
      }
    }
    // A source region that moves its outline but not its metrics leaves a tuple of zeros here; it
    // would have no effect, so it is not written.
    std::erase_if(tuples, [](const GlyphTupleOut& t) {
      return std::all_of(t.deltas.begin(), t.deltas.end(),
                         [](const auto& d) { return d.first == 0 && d.second == 0; });
    });
    added.push_back(encode_glyph_variations(tuples, table.shared_peaks(), table.axis_count()));
  }
  return extend_gvar(gvar, m_num_glyphs, added);
}

// HVAR and VVAR: each added glyph's metrics vary as its metrics source's.
void FontData::build_metrics_variations(Output& out) const {
  // In glyph order from m_num_glyphs on, with an empty entry for a glyph that has no source, so
  // positions still match the added glyphs.
  std::vector<std::optional<std::uint16_t>> sources;
  for (std::size_t id = m_num_glyphs; id < m_order.size(); ++id)
    sources.push_back(metrics_source(m_order[id], 0));
  for (const char* tag : {"HVAR", "VVAR"}) {
    const auto stored = table(tag);
    if (!stored)
      continue;
    // Without a result the tag stays out of rewritten, and lay_out then places the table as it
    // stands.
    if (auto bytes = extend_metrics_variations(*stored, tag[0] == 'V', m_num_glyphs, sources))
      out.rewritten[tag] = std::move(*bytes);
  }
}

} // namespace sfnt
