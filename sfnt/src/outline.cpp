/*
 * Flattens a glyph and its components into one list of points, then draws or measures that list.
 * Resolver walks the components depth first: each child is resolved in full, transformed and
 * shifted by place, and appended to its parent. The name stack and the two work counters are
 * shared by the whole walk, so each resolution takes a new Resolver. draw_outline relies on the
 * rising contour ends that resolve_simple checks and place preserves.
 */
#include "outline.h"

#include <algorithm>
#include <cmath>

#include "sfnt/error.h"

namespace sfnt::detail {

namespace cf = component_flags;

namespace {

class Resolver {
public:
  explicit Resolver(const GlyphLookup& lookup) : m_lookup(lookup) {}

  // Holds the name on the stack while the glyph is being resolved, which is how resolve_composite
  // notices a cycle. The stack keeps pointers to the names inside the components, so a glyph the
  // lookup returned must stay valid while its children are looked up.
  Outline resolve(const Glyph& glyph, const std::string* name) {
    if (name)
      m_stack.push_back(name);
    Outline outline = glyph.is_composite() ? resolve_composite(glyph) : resolve_simple(glyph);
    if (name)
      m_stack.pop_back();
    return outline;
  }

private:
  Outline resolve_simple(const Glyph& glyph) {
    count_points(glyph.points.size());
    Outline outline;
    outline.points.reserve(glyph.points.size());
    for (const GlyphPoint& p : glyph.points)
      outline.points.push_back({double(p.x), double(p.y), p.on_curve, p.cubic && !p.on_curve});
    std::size_t previous = 0;
    for (std::size_t i = 0; i < glyph.end_points.size(); ++i) {
      // Ends must rise strictly, so that each contour has at least one point; draw_contour takes
      // indices modulo that number.
      const std::size_t end = glyph.end_points[i];
      if (end >= glyph.points.size() || (i > 0 && end <= previous))
        throw Error("Glif bozuk: kontur sonları noktalara uymuyor");
      outline.end_points.push_back(end);
      previous = end;
    }
    return outline;
  }

  Outline resolve_composite(const Glyph& glyph) {
    // Only composites are checked, as a simple glyph ends the nesting.
    if (static_cast<int>(m_stack.size()) > MAX_COMPONENT_DEPTH)
      throw Error("Bileşik glif " + std::to_string(MAX_COMPONENT_DEPTH) + " düzeyden derin");
    Outline outline;
    for (const Component& c : glyph.components) {
      // Counts visits, not distinct glyphs: a component reached by two paths counts twice.
      if (++m_components > MAX_RESOLVED_COMPONENTS)
        throw Error("Bileşik glifte çok fazla bileşen var");
      if (std::any_of(m_stack.begin(), m_stack.end(),
                      [&](const std::string* n) { return *n == c.glyph_name; }))
        throw Error("Bileşik glif kendini içeriyor: " + c.glyph_name);
      const Glyph* child_glyph = m_lookup(c.glyph_name);
      if (!child_glyph)
        throw Error("'" + c.glyph_name + "' bileşen glifi yok");
      Outline child = resolve(*child_glyph, &c.glyph_name);
      place(c, child, outline);
      outline.depth = std::max(outline.depth, child.depth + 1);
    }
    // A composite without components still counts as one level, which sets it apart from a simple
    // glyph's 0.
    if (glyph.components.empty())
      outline.depth = 1;
    return outline;
  }

  // Transforms the child, moves it to its place and appends it to `parent`.
  void place(const Component& c, Outline& child, Outline& parent) {
    const ComponentPlacement m = placement_of(c);
    if (!c.transform.empty()) {
      for (OutlinePoint& p : child.points) {
        const double x = p.x, y = p.y;
        p.x = m.xx * x + m.yx * y;
        p.y = m.xy * x + m.yy * y;
      }
    }
    double dx = m.dx, dy = m.dy;
    // Point matching uses the child after its transform. If its point at x = 10 is scaled to 20
    // and the parent's point is at 100, dx is 80. The parent holds only the components placed so
    // far, so the first component has no point to match.
    if (!(c.flags & cf::ARGS_ARE_XY_VALUES)) {
      const auto parent_point = static_cast<std::size_t>(c.x);
      const auto child_point = static_cast<std::size_t>(c.y);
      if (c.x < 0 || c.y < 0 || parent_point >= parent.points.size() ||
          child_point >= child.points.size())
        throw Error("Bileşik glif bozuk: eşlenen nokta numarası geçersiz");
      dx = parent.points[parent_point].x - child.points[child_point].x;
      dy = parent.points[parent_point].y - child.points[child_point].y;
    }
    // Taken before the points are appended, to shift the child's contour ends: after 4 parent
    // points, a child end of 3 becomes 7.
    const std::size_t base = parent.points.size();
    count_points(child.points.size());
    for (OutlinePoint& p : child.points)
      parent.points.push_back({p.x + dx, p.y + dy, p.on_curve, p.cubic});
    for (std::size_t end : child.end_points)
      parent.end_points.push_back(base + end);
  }

  // Points are counted when read and again at each level they are copied into, so the bound limits
  // the copying and not just the size of the result.
  void count_points(std::size_t n) {
    m_points += n;
    if (m_points > MAX_RESOLVED_POINTS)
      throw Error("Bileşik glifte çok fazla nokta var");
  }

  const GlyphLookup& m_lookup;
  std::vector<const std::string*> m_stack;
  std::size_t m_components = 0;
  std::size_t m_points = 0;
};

Point point_of(const OutlinePoint& p) {
  return {p.x, p.y};
}

void draw_contour(const OutlinePoint* pts, std::size_t n, Pen& pen) {
  std::size_t first_on = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (pts[i].on_curve) {
      first_on = i;
      break;
    }
  }
  // No point lies on the curve, so there is nowhere to move to; the pen is told that the end point
  // is implied.
  if (first_on == n) {
    std::vector<Point> off(n);
    for (std::size_t i = 0; i < n; ++i)
      off[i] = point_of(pts[i]);
    pen.qcurve_to(off, true);
    pen.close_path();
    return;
  }
  pen.move_to(point_of(pts[first_on]));
  std::vector<Point> pending;
  bool cubic = false;
  // Runs to n inclusive to come back to the starting point, so that control points left at the end
  // of the contour get their closing curve. For on, off, on, off the last curve ends at the first
  // point.
  for (std::size_t k = 1; k <= n; ++k) {
    const OutlinePoint& p = pts[(first_on + k) % n];
    if (!p.on_curve) {
      pending.push_back(point_of(p));
      cubic = cubic || p.cubic;
      continue;
    }
    if (cubic) {
      // Cubic control points come in pairs; a lone one is drawn as both.
      const Point c1 = pending.front();
      const Point c2 = pending.size() > 1 ? pending[1] : c1;
      pen.curve_to(c1, c2, point_of(p));
      pending.clear();
      cubic = false;
    } else if (!pending.empty()) {
      pending.push_back(point_of(p));
      pen.qcurve_to(pending, false);
      pending.clear();
    } else if (k < n) {
      // The closing line back to the start is implied by close_path.
      pen.line_to(point_of(p));
    }
  }
  pen.close_path();
}

} // namespace

ComponentPlacement placement_of(const Component& c) {
  ComponentPlacement m;
  const std::vector<double>& t = c.transform;
  if (t.size() == 1) {
    m.xx = m.yy = t[0];
  } else if (t.size() == 2) {
    m.xx = t[0];
    m.yy = t[1];
  } else if (t.size() == 4) {
    m.xx = t[0];
    m.xy = t[1];
    m.yx = t[2];
    m.yy = t[3];
  }
  if (c.flags & cf::ARGS_ARE_XY_VALUES) {
    m.dx = c.x;
    m.dy = c.y;
    const bool scaled =
        (c.flags & cf::SCALED_COMPONENT_OFFSET) && !(c.flags & cf::UNSCALED_COMPONENT_OFFSET);
    // Each offset is multiplied by the length of the matrix row that yields its coordinate. With a
    // plain scale of 0.5, an offset of 100 becomes 50.
    if (scaled && !t.empty()) {
      m.dx *= std::hypot(m.xx, m.yx);
      m.dy *= std::hypot(m.yy, m.xy);
    }
  }
  return m;
}

Outline resolve_outline(const Glyph& glyph, const std::string* name, const GlyphLookup& lookup) {
  return Resolver(lookup).resolve(glyph, name);
}

void draw_outline(const Outline& outline, Pen& pen) {
  std::size_t start = 0;
  for (std::size_t end : outline.end_points) {
    // Ends are inclusive: ends 3 and 7 give two contours of 4 points, starting at 0 and 4.
    draw_contour(outline.points.data() + start, end + 1 - start, pen);
    start = end + 1;
  }
}

std::optional<std::array<double, 4>> control_bounds(const Outline& outline) {
  if (outline.points.empty())
    return std::nullopt;
  // Starts from the first point and not from zeros, which would pull the origin into the box of a
  // glyph lying away from it.
  std::array<double, 4> b{outline.points[0].x, outline.points[0].y, outline.points[0].x,
                          outline.points[0].y};
  for (const OutlinePoint& p : outline.points) {
    b[0] = std::min(b[0], p.x);
    b[1] = std::min(b[1], p.y);
    b[2] = std::max(b[2], p.x);
    b[3] = std::max(b[3], p.y);
  }
  return b;
}

} // namespace sfnt::detail
