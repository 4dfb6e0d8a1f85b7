// The CFF outline store: glyphs of a PostScript-flavoured font drawn from
// their charstrings, and the glyphs put into it written as new charstrings.

#include <algorithm>
#include <cmath>

#include "outline.h"
#include "outline_store.h"
#include "tables/cff.h"

namespace sfnt::detail {

namespace {

// Draws into another pen with a component's transform and offset.
class PlacingPen final : public Pen {
public:
  // The component's placement is worked out once here and used for each point that follows. `out`
  // is kept by reference, so it must outlive this pen; draw_glyph makes one such pen per component
  // and drops it when that component is drawn.
  PlacingPen(Pen& out, const Component& c) : m_out(out), m(placement_of(c)) {}
  void move_to(Point p) override { m_out.move_to(place(p)); }
  void line_to(Point p) override { m_out.line_to(place(p)); }
  void qcurve_to(const std::vector<Point>& points, bool implied_end) override {
    std::vector<Point> placed;
    placed.reserve(points.size());
    for (const Point& p : points)
      placed.push_back(place(p));
    m_out.qcurve_to(placed, implied_end);
  }
  void curve_to(Point c1, Point c2, Point end) override {
    m_out.curve_to(place(c1), place(c2), place(end));
  }
  void close_path() override { m_out.close_path(); }
  void end_path() override { m_out.end_path(); }

private:
  // Both results are taken from the untouched input point. With xx = yy = 2, xy = yx = 0, dx = 10
  // and dy = 5, the point (3, 4) becomes (16, 13). When components are nested, the inner pen
  // places the point first and hands it to the outer one, so the innermost transform is applied
  // first.
  Point place(Point p) const {
    return {m.xx * p.x + m.yx * p.y + m.dx, m.xy * p.x + m.yy * p.y + m.dy};
  }
  Pen& m_out;
  ComponentPlacement m;
};

std::string in_quotes(const std::string& name) {
  return "'" + name + "'";
}

class CffStore final : public OutlineStore {
public:
  CffStore(ByteView cff, std::uint16_t num_glyphs)
      : m_cff(cff, num_glyphs), m_num_glyphs(num_glyphs) {}

  bool is_truetype() const override { return false; }
  std::vector<std::string> glyph_names() const override { return m_cff.glyph_names(); }

  Glyph font_glyph(std::uint16_t id, const GlyphSource&) const override {
    GlyphBuilder builder;
    m_cff.draw(id, builder);
    return builder.glyph();
  }

  void check_storable(const Glyph& glyph, const std::string& name) const override;

  void draw(const std::string& name, Pen& pen, const GlyphSource& source) const override {
    const auto id = source.glyph_id(name);
    // A glyph that was put counts even when the name has no ID. An ID at or past m_num_glyphs
    // belongs to an appended name, which has no charstring in the font, so it needs a put glyph.
    if (!source.put_glyph_of(name) && !(id && *id < m_num_glyphs))
      throw Error(in_quotes(name) + " glifi yok");
    draw_named(name, pen, 0, source);
  }

  void draw(const Glyph& glyph, Pen& pen, const GlyphSource& source) const override {
    draw_glyph(glyph, pen, 0, source);
  }

  GlyphSummary stored_summary(std::uint16_t id) const override {
    // CFF stores no box per glyph: it is measured by drawing the glyph.
    try {
      BoundsPen pen;
      m_cff.draw(id, pen);
      return summary_of(pen);
    } catch (const Error&) {
      // A glyph that cannot be drawn is copied as it is and left out of the
      // extremes.
      return {};
    }
  }

  // In a CFF font the side bearing of a glyph is its left edge.
  bool bearing_is_left_edge() const override { return true; }

  StoreOutput write(const std::vector<std::uint16_t>& replaced,
                    const GlyphSource& source) const override;

  std::map<std::string, TableContent, std::less<>> renamed(const NameTable& names) const override {
    const CffNames wanted = cff_names_from(names);
    // An empty map tells the caller that the CFF table can stay as it is; otherwise the table is
    // rebuilt with no glyph added and only its names changed.
    if (!m_cff.renames(wanted))
      return {};
    std::map<std::string, TableContent, std::less<>> tables;
    tables.emplace("CFF ", m_cff.with_glyphs({}, wanted));
    return tables;
  }

private:
  void draw_named(const std::string& name, Pen& pen, int depth, const GlyphSource& source) const;
  void draw_glyph(const Glyph& glyph, Pen& pen, int depth, const GlyphSource& source) const;

  CffTable m_cff;
  std::uint16_t m_num_glyphs = 0;
};

// FontData::put_glyph calls this before it stores the glyph, so a refusal leaves the font as it
// was. Whether the components exist is not asked here: a missing one shows only when the glyph is
// drawn.
void CffStore::check_storable(const Glyph& glyph, const std::string& name) const {
  const std::string what = in_quotes(name) + " glifi saklanamaz: ";
  if (!glyph.is_composite())
    return;
  if (glyph.components.empty())
    throw Error(what + "bileşeni yok");
  for (const Component& c : glyph.components) {
    if (c.glyph_name.empty())
      throw Error(what + "bileşen adı boş");
    if (!(c.flags & component_flags::ARGS_ARE_XY_VALUES))
      throw Error(what + "CFF fontunda bileşen noktayla eşlenemez");
    const std::size_t n = c.transform.size();
    if (n != 0 && n != 1 && n != 2 && n != 4)
      throw Error(what + "dönüşüm 1, 2 ya da 4 sayı olmalı");
  }
}

void CffStore::draw_named(const std::string& name, Pen& pen, int depth,
                          const GlyphSource& source) const {
  // draw_named and draw_glyph call each other, one level deeper per component. This limit also
  // ends a composite that contains itself, directly or through others.
  if (depth > MAX_COMPONENT_DEPTH)
    throw Error("Bileşik glif " + std::to_string(MAX_COMPONENT_DEPTH) + " düzeyden derin");
  // Put glyphs come first, so a component shows the caller's outline and not the font's own one of
  // the same name.
  if (const Glyph* put = source.put_glyph_of(name)) {
    draw_glyph(*put, pen, depth, source);
    return;
  }
  const auto id = source.glyph_id(name);
  if (!id || *id >= m_num_glyphs)
    throw Error(in_quotes(name) + " bileşen glifi yok");
  m_cff.draw(*id, pen);
}

void CffStore::draw_glyph(const Glyph& glyph, Pen& pen, int depth,
                          const GlyphSource& source) const {
  if (!glyph.is_composite()) {
    // A simple glyph names no components, so the lookup given to resolve_outline has nothing to
    // find and just returns null.
    draw_outline(resolve_outline(glyph, nullptr, [](const std::string&) { return nullptr; }), pen);
    return;
  }
  for (const Component& c : glyph.components) {
    if (!(c.flags & component_flags::ARGS_ARE_XY_VALUES))
      throw Error("CFF fontunda bileşen noktayla eşlenemez");
    // The new pen wraps the one received, which may itself be a PlacingPen, so the placements of
    // all levels add up without any matrix product.
    PlacingPen placed(pen, c);
    draw_named(c.glyph_name, placed, depth + 1, source);
  }
}

StoreOutput CffStore::write(const std::vector<std::uint16_t>& replaced,
                            const GlyphSource& source) const {
  if (!replaced.empty())
    throw Error("CFF fontunun kendi glifleri değiştirilemez");
  if (!source.has_horizontal_metrics())
    throw Error("Fontta hmtx tablosu yok");
  const std::vector<std::string>& order = source.glyph_order();
  StoreOutput out;
  // One summary per glyph of the order; those of the font's own glyphs stay empty here, and only
  // the added ones are filled in below.
  out.summary.assign(order.size(), {});
  std::vector<CffNewGlyph> added;
  // With 100 glyphs in the font and 102 in the order, this handles IDs 100 and 101. They are
  // pushed in ID order, and a gap would shift the glyphs after it, so an appended name without a
  // glyph is an error.
  for (std::size_t id = m_num_glyphs; id < order.size(); ++id) {
    const std::string& name = order[id];
    const Glyph* put = source.put_glyph_of(name);
    if (!put)
      throw Error(in_quotes(name) + " glifi CFF tablosunda yok");
    // A new glyph takes the font DICT, and so the widths and subroutines
    // context, of the glyph whose metrics it takes.
    const std::uint16_t model = source.metrics_source(name, 0).value_or(0);
    const double width = source.metrics(name).advance_width;
    // A Type 2 charstring gives its width as a difference from the nominal width, or leaves it out
    // when it equals the default width. Both must therefore come from the same font DICT that the
    // glyph is filed under below.
    CharStringPen charstring(width, m_cff.default_width(model), m_cff.nominal_width(model));
    draw_glyph(*put, charstring, 0, source);
    BoundsPen bounds;
    // The glyph is drawn a second time because the first pass only made the charstring, and its
    // box has to be measured from the curves.
    draw_glyph(*put, bounds, 0, source);
    out.summary[id] = summary_of(bounds);
    added.push_back({charstring.charstring(), name, m_cff.font_dict_of(model)});
  }
  const NameTable* names = source.changed_names();
  out.tables["CFF "] = m_cff.with_glyphs(added, names ? cff_names_from(*names) : CffNames{});
  return out;
}

} // namespace

// An Error while the table is read becomes a null store, so the caller can carry on without
// outlines; other exceptions, such as running out of memory, pass through.
std::unique_ptr<OutlineStore> make_cff_store(ByteView cff, std::uint16_t num_glyphs) {
  try {
    return std::make_unique<CffStore>(cff, num_glyphs);
  } catch (const Error&) {
    return nullptr;
  }
}

} // namespace sfnt::detail
