// The TrueType outline store: glyphs decoded from glyf through loca, the
// caller's glyphs encoded into a glyf and loca written anew.

#include <algorithm>
#include <cmath>
#include <span>

#include "outline.h"
#include "outline_store.h"
#include "tables/glyf.h"

namespace sfnt::detail {

namespace {

// Clamps before the cast, because converting a double outside the int16 range is undefined
// behaviour. The cast itself drops the fraction, so a caller that wants rounding must do it first.
std::int16_t clamp16(double v) {
  return static_cast<std::int16_t>(std::clamp(v, double{INT16_MIN}, double{INT16_MAX}));
}

// Saturates at 65535 instead of wrapping; a plain cast would turn a count of 65536 into 0.
std::uint16_t clamp_u16(std::size_t v) {
  return static_cast<std::uint16_t>(std::min<std::size_t>(v, UINT16_MAX));
}

// Integer box of an outline, each side rounded to the nearest unit.
Bounds16 integer_bounds(const Outline& outline) {
  const auto b = control_bounds(outline);
  // An outline with no control box gets a value-initialised box.
  if (!b)
    return {};
  // Halves go towards positive infinity: 10.5 becomes 11 and -10.5 becomes -10.
  auto round = [](double v) { return clamp16(std::floor(v + 0.5)); };
  return {round((*b)[0]), round((*b)[1]), round((*b)[2]), round((*b)[3])};
}

// A composite counts as having an outline even though its contours come from its components and
// not from its own end points.
bool has_outline(const Glyph& g) {
  return g.is_composite() || !g.end_points.empty();
}

// The lambda holds `source` by reference, so the lookup must not outlive it.
GlyphLookup lookup_in(const GlyphSource& source) {
  return [&source](const std::string& name) { return source.find_glyph(name); };
}

class GlyfStore final : public OutlineStore {
public:
  // glyf is kept as a view, so its bytes must stay alive as long as the store. loca is parsed into
  // m_loca here and is not kept.
  GlyfStore(ByteView glyf, ByteView loca, std::uint16_t num_glyphs,
            std::int16_t index_to_loc_format)
      : m_glyf(glyf), m_num_glyphs(num_glyphs),
        m_loca(parse_loca(loca, num_glyphs, index_to_loc_format, glyf.size())) {}

  bool is_truetype() const override { return true; }

  Glyph font_glyph(std::uint16_t id, const GlyphSource& source) const override {
    const auto& order = source.glyph_order();
    // The glyph order can be longer than the stored glyph count once glyphs are added, so decoding
    // gets just the names of the stored ones. `id` must be below m_num_glyphs.
    return decode_glyph(glyph_data(id), std::span(order).first(m_num_glyphs), order[id]);
  }

  void check_storable(const Glyph& glyph, const std::string& name) const override {
    // The qualification matters: an unqualified call would find this member again and recurse
    // without end.
    detail::check_storable(glyph, name);
  }

  void draw(const std::string& name, Pen& pen, const GlyphSource& source) const override {
    const Glyph* glyph = source.find_glyph(name);
    if (!glyph)
      throw Error("'" + name + "' glifi yok");
    draw_outline(resolve_outline(*glyph, &name, lookup_in(source)), pen);
  }

  void draw(const Glyph& glyph, Pen& pen, const GlyphSource& source) const override {
    draw_outline(resolve_outline(glyph, nullptr, lookup_in(source)), pen);
  }

  // Tests for a non-zero contour count, not a positive one, because a composite glyph stores a
  // negative count in its header.
  GlyphSummary stored_summary(std::uint16_t id) const override {
    try {
      // The name only goes into errors, and these are caught here.
      if (const auto header = read_glyph_header(glyph_data(id), std::string());
          header && header->number_of_contours != 0)
        return {true, header->bounds};
    } catch (const Error&) {
      // A glyph whose header cannot be read is copied as it is and left out
      // of the extremes.
    }
    return {};
  }

  bool bearing_is_left_edge() const override { return false; }

  StoreOutput write(const std::vector<std::uint16_t>& replaced,
                    const GlyphSource& source) const override;

private:
  // Needs id < m_num_glyphs, since entry id + 1 is read as the end, and ascending offsets, since
  // the subtraction is unsigned. Two equal neighbours give an empty view, which is a glyph without
  // data.
  ByteView glyph_data(std::uint16_t id) const {
    return m_glyf.subspan(m_loca[id], m_loca[id + 1] - m_loca[id]);
  }

  ByteView m_glyf;
  std::uint16_t m_num_glyphs = 0;
  std::vector<std::uint32_t> m_loca;
};

// Works in two ways. With nothing replaced, the stored block is kept whole and the loop starts at
// the first new glyph; otherwise the loop rebuilds glyf from id 0, alternating copied runs with
// encoded glyphs. The maxima cover just the glyphs encoded here, not the copied ones.
StoreOutput GlyfStore::write(const std::vector<std::uint16_t>& replaced,
                             const GlyphSource& source) const {
  const std::vector<std::string>& order = source.glyph_order();
  const std::size_t count = order.size();
  StoreOutput out;
  // With only glyphs added, the font-wide boxes follow from the new glyphs
  // alone, and the stored ones need not be read.
  out.summary = replaced.empty() ? std::vector<GlyphSummary>(count)
                                 : stored_summaries(*this, count, m_num_glyphs, replaced);
  TableContent glyf;
  // One entry more than there are glyphs: the last one marks the end of the final glyph.
  std::vector<std::uint32_t> offsets(count + 1);
  Writer w;
  const auto id_of = [&source](const std::string& name) { return source.written_glyph_id(name); };
  // With only glyphs added, the font's own glyph data stays where it is and
  // the new glyphs follow it.
  std::size_t base = 0;
  std::size_t first_new = 0;
  if (replaced.empty()) {
    glyf.append(m_glyf.subspan(m_loca[0], m_loca[m_num_glyphs] - m_loca[0]));
    base = glyf.size();
    // Rebased so that the kept block starts at 0: with m_loca[0] = 4, a stored offset of 104
    // becomes 100.
    for (std::size_t id = 0; id <= m_num_glyphs; ++id)
      offsets[id] = m_loca[id] - m_loca[0];
    first_new = m_num_glyphs;
  } else {
    w.data().reserve(m_glyf.size() + 64 * (count - m_num_glyphs + replaced.size()));
  }
  std::size_t next_replaced = 0;
  // `replaced` must be ascending and without duplicates, as the cursor moves on only at a match.
  // Given {5, 3}, glyph 3 would be met while the cursor still waits at 5, and its old bytes would
  // be copied.
  const auto is_replaced = [&](std::size_t id) {
    return next_replaced < replaced.size() && replaced[next_replaced] == id;
  };
  std::size_t id = first_new;
  while (id < count) {
    if (id < m_num_glyphs && !is_replaced(id)) {
      // Untouched glyphs are copied in one piece, keeping their bytes.
      std::size_t end = id + 1;
      while (end < m_num_glyphs && !is_replaced(end))
        ++end;
      const std::size_t start = w.size();
      w.bytes(m_glyf.subspan(m_loca[id], m_loca[end] - m_loca[id]));
      // Shifts the stored offsets to the run's new place: with start 40 and a run that began at
      // 1000, a glyph at 1060 lands at 100. `base` is 0 whenever this branch runs, so it is not
      // added.
      for (std::size_t k = id; k < end; ++k)
        offsets[k] = static_cast<std::uint32_t>(start + (m_loca[k] - m_loca[id]));
      id = end;
      continue;
    }
    // A stored id that gets here is a replaced one, so the cursor moves past it; new glyphs have
    // no entry in `replaced`.
    if (id < m_num_glyphs)
      ++next_replaced;
    const std::string& name = order[id];
    const Glyph* put = source.put_glyph_of(name);
    if (!put)
      throw Error("'" + name + "' glifi glyf tablosunda yok");
    const Glyph& glyph = *put;
    const Outline outline = resolve_outline(glyph, &name, lookup_in(source));
    const Bounds16 bounds = integer_bounds(outline);
    // Taken before the bytes are written, so it is the glyph's start. A value past 32 bits would
    // wrap here, but the size check after the loop throws before the offsets are used.
    offsets[id] = static_cast<std::uint32_t>(base + w.size());
    w.bytes(encode_glyph(glyph, bounds, id_of));
    out.summary[id] = {has_outline(glyph), bounds};

    GlyphMaxima m;
    // Composite limits count the points and contours of the resolved outline, with components
    // expanded, while a simple glyph is counted by its own lists.
    if (glyph.is_composite()) {
      m.max_composite_points = clamp_u16(outline.points.size());
      m.max_composite_contours = clamp_u16(outline.end_points.size());
      m.max_component_elements = clamp_u16(glyph.components.size());
      m.max_component_depth = clamp_u16(static_cast<std::size_t>(outline.depth));
    } else {
      m.max_points = clamp_u16(glyph.points.size());
      m.max_contours = clamp_u16(glyph.end_points.size());
    }
    m.max_size_of_instructions = clamp_u16(glyph.instructions.size());
    out.maxima.raise_to(m);
    ++id;
  }
  if (base + w.size() > UINT32_MAX)
    throw Error("glyf tablosu 4 GB sınırını aşıyor");
  offsets[count] = static_cast<std::uint32_t>(base + w.size());
  // The format can be chosen only now that the final offset is known; index_to_loc_format must
  // agree with it, 0 for short and 1 for long.
  const bool short_loca = loca_fits_short(offsets);
  out.tables["loca"] = write_loca(offsets, short_loca);
  glyf.append(w.take());
  out.tables["glyf"] = std::move(glyf);
  out.index_to_loc_format = static_cast<std::int16_t>(short_loca ? 0 : 1);
  return out;
}

} // namespace

std::unique_ptr<OutlineStore> make_glyf_store(ByteView glyf, ByteView loca,
                                              std::uint16_t num_glyphs,
                                              std::int16_t index_to_loc_format) {
  return std::make_unique<GlyfStore>(glyf, loca, num_glyphs, index_to_loc_format);
}

} // namespace sfnt::detail
