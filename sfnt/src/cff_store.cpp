// The CFF outline store: glyphs of a PostScript-flavoured font drawn from
// their charstrings, and the glyphs put into it written as new charstrings.

#include <algorithm>
#include <cmath>

#include "font_data.h"

namespace sfnt {

using namespace detail;

namespace {

// Draws into another pen through a 2x2 transform and an offset.
class PlacingPen final : public Pen {
public:
  PlacingPen(Pen& out, const std::vector<double>& t, double dx, double dy) : m_out(out) {
    if (t.size() == 1) {
      m_xx = m_yy = t[0];
    } else if (t.size() == 2) {
      m_xx = t[0];
      m_yy = t[1];
    } else if (t.size() == 4) {
      m_xx = t[0];
      m_xy = t[1];
      m_yx = t[2];
      m_yy = t[3];
    }
    m_dx = dx;
    m_dy = dy;
  }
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
  Point place(Point p) const {
    return {m_xx * p.x + m_yx * p.y + m_dx, m_xy * p.x + m_yy * p.y + m_dy};
  }
  Pen& m_out;
  double m_xx = 1, m_xy = 0, m_yx = 0, m_yy = 1, m_dx = 0, m_dy = 0;
};

std::string in_quotes(const std::string& name) {
  return "'" + name + "'";
}

} // namespace

void FontData::read_cff() {
  // A font whose CFF cannot be read opens as before, without outlines: only
  // building letters needs them.
  const auto cff = source_table("CFF ");
  if (!cff)
    return;
  try {
    m_cff.emplace(*cff, m_num_glyphs);
  } catch (const Error&) {
    m_cff.reset();
  }
}

void FontData::check_cff_storable(const Glyph& glyph, const std::string& name) const {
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

void FontData::draw_cff_named(const std::string& name, Pen& pen, int depth) const {
  if (depth > MAX_COMPONENT_DEPTH)
    throw Error("Bileşik glif " + std::to_string(MAX_COMPONENT_DEPTH) + " düzeyden derin");
  if (const auto put = m_put.find(name); put != m_put.end()) {
    draw_cff_glyph(put->second, pen, depth);
    return;
  }
  const auto id = glyph_id(name);
  if (!id || *id >= m_num_glyphs)
    throw Error(in_quotes(name) + " bileşen glifi yok");
  m_cff->draw(*id, pen);
}

void FontData::draw_cff_glyph(const Glyph& glyph, Pen& pen, int depth) const {
  if (!glyph.is_composite()) {
    draw_outline(resolve_outline(glyph, nullptr, [](const std::string&) { return nullptr; }), pen);
    return;
  }
  for (const Component& c : glyph.components) {
    if (!(c.flags & component_flags::ARGS_ARE_XY_VALUES))
      throw Error("CFF fontunda bileşen noktayla eşlenemez");
    PlacingPen placed(pen, c.transform, c.x, c.y);
    draw_cff_named(c.glyph_name, placed, depth + 1);
  }
}

Bytes FontData::build_cff(const std::vector<std::uint16_t>& replaced,
                          std::vector<GlyphSummary>& summary) const {
  if (!replaced.empty())
    throw Error("CFF fontunun kendi glifleri değiştirilemez");
  if (!m_hmtx)
    throw Error("Fontta hmtx tablosu yok");
  summary.assign(m_order.size(), {});
  std::vector<CffNewGlyph> added;
  for (std::size_t id = m_num_glyphs; id < m_order.size(); ++id) {
    const std::string& name = m_order[id];
    const auto put = m_put.find(name);
    if (put == m_put.end())
      throw Error(in_quotes(name) + " glifi CFF tablosunda yok");
    // A new glyph takes the font DICT, and so the widths and subroutines
    // context, of the glyph whose metrics it takes.
    const std::uint16_t model = metrics_source(name, 0).value_or(0);
    const double width = metrics(name).advance_width;
    CharStringPen charstring(width, m_cff->default_width(model), m_cff->nominal_width(model));
    draw_cff_glyph(put->second, charstring, 0);
    BoundsPen bounds;
    draw_cff_glyph(put->second, bounds, 0);
    if (const auto b = bounds.bounds()) {
      const auto clamp = [](double v) {
        return static_cast<std::int16_t>(std::clamp(v, double{INT16_MIN}, double{INT16_MAX}));
      };
      summary[id] = {true,
                     {clamp(std::floor((*b)[0])), clamp(std::floor((*b)[1])),
                      clamp(std::ceil((*b)[2])), clamp(std::ceil((*b)[3]))}};
    }
    added.push_back({charstring.charstring(), name, m_cff->font_dict_of(model)});
  }
  return m_cff->with_glyphs(added);
}

} // namespace sfnt
