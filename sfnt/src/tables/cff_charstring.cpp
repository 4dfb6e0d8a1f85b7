// Type 2 charstrings: drawing a glyph's program into a pen, and writing a
// pen's outline as a program.

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "tables/cff.h"
#include "tables/cff_format.h"
#include "tables/cff_standard.h"

namespace sfnt::detail {

using namespace cff_format;

// Interprets a glyph's Type 2 charstring into Pen calls and, in the other direction, encodes Pen
// calls as a charstring. CffTable::draw calls run_glyph, which resets the per-glyph state and
// hands the glyph's bytes to run. There operands gather on one stack, shared with the subroutines
// called, until an operator turns them into steps from the current point. An endchar with accent
// arguments draws two more glyphs through new interpreters that carry on the same operation count.
// CharStringPen tracks a current point too, writes each step as it arrives, and leaves the closing
// endchar to charstring().
class CharStringInterpreter {
public:
  CharStringInterpreter(const CffTable& cff, Pen& pen) : m_cff(cff), m_pen(pen) {}

  // m_operations and the offsets are not reset, because run_part sets them before it comes here.
  void run_glyph(std::uint16_t gid, bool accent_allowed) {
    m_private = &m_cff.private_of(gid);
    m_accent_allowed = accent_allowed;
    m_stack_size = 0;
    m_stems = 0;
    m_width_done = false;
    m_x = m_y = 0;
    if (!run(m_cff.m_charstrings.item(gid), 0))
      damaged("glif programı endchar olmadan bitiyor");
    // The format has no closepath operator, so the last contour is still open at endchar and is
    // closed here.
    close();
  }

private:
  // Runs a charstring or subroutine; true when it ended the glyph.
  bool run(ByteView code, int depth) {
    // Depth 0 is the glyph itself, so ten nested calls pass and the eleventh throws.
    if (depth > CFF_MAX_SUBR_DEPTH)
      damaged("alt programlar çok derin iç içe");
    Reader r(code, std::string(WHAT));
    while (r.remaining() > 0) {
      // Operands count as well as operators, across subroutines and both parts of an accented
      // glyph.
      if (++m_operations > CFF_MAX_OPERATIONS)
        damaged("glif programı çok uzun sürüyor");
      const std::uint8_t b0 = r.need_u8();
      if (b0 >= 32 || b0 == 28) {
        push(operand(b0, r));
        continue;
      }
      switch (b0) {
      case 1:  // hstem
      case 3:  // vstem
      case 18: // hstemhm
      case 23: // vstemhm
        // Stems come as pairs, so an odd count means the width lies in front. The halving below
        // drops it: 5 operands are a width and 2 stems.
        take_width(m_stack_size % 2 == 1);
        m_stems += m_stack_size / 2;
        clear();
        break;
      case 19: // hintmask
      case 20: // cntrmask
        // Operands waiting here are stems given without an operator of their own, and must be
        // counted before the mask is skipped. The mask has one bit per stem in whole bytes, so 9
        // stems take 2 bytes; with a wrong count, mask bytes would be run as program code.
        take_width(m_stack_size % 2 == 1);
        m_stems += m_stack_size / 2;
        clear();
        r.need_bytes((m_stems + 7) / 8);
        break;
      case 21: // rmoveto
        take_width(m_stack_size > 2);
        need(2);
        move(at(0), at(1));
        break;
      case 22: // hmoveto
        take_width(m_stack_size > 1);
        need(1);
        move(at(0), 0);
        break;
      case 4: // vmoveto
        take_width(m_stack_size > 1);
        need(1);
        move(0, at(0));
        break;
      case 5: // rlineto
        need(2);
        for (std::size_t i = 0; i + 1 < m_stack_size; i += 2)
          line(at(i), at(i + 1));
        clear();
        break;
      case 6: // hlineto
      case 7: // vlineto
        need(1);
        for (std::size_t i = 0; i < m_stack_size; ++i) {
          // Directions alternate, starting with the one the operator names: for vlineto, i = 0 is
          // vertical and i = 1 horizontal.
          const bool horizontal = (i % 2 == 0) == (b0 == 6);
          line(horizontal ? at(i) : 0, horizontal ? 0 : at(i));
        }
        clear();
        break;
      case 8: // rrcurveto
        need(6);
        for (std::size_t i = 0; i + 5 < m_stack_size; i += 6)
          curve(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
        clear();
        break;
      case 24: { // rcurveline
        need(8);
        std::size_t i = 0;
        // Stops when only the line's pair is left: 14 operands give curves from 0 and 6, then the
        // line from 12.
        for (; i + 7 < m_stack_size; i += 6)
          curve(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
        line(at(i), at(i + 1));
        clear();
        break;
      }
      case 25: { // rlinecurve
        need(8);
        std::size_t i = 0;
        // Stops when only the curve's six are left: 10 operands give lines from 0 and 2, then the
        // curve from 4.
        for (; i + 7 < m_stack_size; i += 2)
          line(at(i), at(i + 1));
        curve(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
        clear();
        break;
      }
      case 26:   // vvcurveto
      case 27: { // hhcurveto
        need(4);
        std::size_t i = 0;
        double first = 0;
        // One operand beyond a multiple of four is the first curve's starting step across the main
        // direction; later curves have 0 there. With 9 operands, first is at(0) and the curves
        // begin at 1 and 5.
        if (m_stack_size % 4 == 1)
          first = at(i++);
        for (; i + 3 < m_stack_size; i += 4) {
          if (b0 == 26)
            curve(first, at(i), at(i + 1), at(i + 2), 0, at(i + 3));
          else
            curve(at(i), first, at(i + 1), at(i + 2), at(i + 3), 0);
          first = 0;
        }
        clear();
        break;
      }
      case 30:   // vhcurveto
      case 31: { // hvcurveto
        need(4);
        bool horizontal = b0 == 31;
        for (std::size_t i = 0; i + 3 < m_stack_size; i += 4) {
          // Only the final curve may end off its axis, by a fifth operand. With 9 operands, the
          // curve at 0 is not the last, and the one at 4 has 5 left and takes at(8) as extra.
          const bool last = i + 8 > m_stack_size;
          const double extra = last && m_stack_size - i == 5 ? at(i + 4) : 0;
          if (horizontal)
            curve(at(i), 0, at(i + 1), at(i + 2), extra, at(i + 3));
          else
            curve(0, at(i), at(i + 1), at(i + 2), at(i + 3), extra);
          horizontal = !horizontal;
        }
        clear();
        break;
      }
      case 10: { // callsubr
        if (!m_private->subrs)
          damaged("yerel alt program yok");
        // True means the subroutine reached endchar, which must end its callers as well.
        if (call(*m_private->subrs, depth))
          return true;
        break;
      }
      case 29: // callgsubr
        if (call(m_cff.m_global_subrs, depth))
          return true;
        break;
      case 11: // return
        return false;
      case 14: // endchar
        end_char();
        return true;
      case 12:
        escape(r.need_u8());
        break;
      default:
        damaged(fmt::format("glif programında geçersiz işleç {}", b0));
      }
    }
    // A subroutine that runs out of bytes counts as returned; only the glyph's own program has to
    // reach endchar.
    if (depth == 0)
      damaged("glif programı endchar olmadan bitiyor");
    return false;
  }

  bool call(const CffIndex& subrs, int depth) {
    need(1);
    // Numbers are stored less the bias: with 300 subroutines the bias is 107, so -107 calls the
    // first and 192 the last. Only the number is popped, and the operands beneath it stay for the
    // subroutine.
    const double n = top() + subr_bias(subrs.count());
    --m_stack_size;
    // The negated comparison also refuses a NaN, which the arithmetic operators can produce.
    if (!(n >= 0) || n >= double(subrs.count()))
      damaged("alt program numarası geçersiz");
    return run(subrs.item(static_cast<std::size_t>(n)), depth + 1);
  }

  void escape(std::uint8_t op) {
    switch (op) {
    case 35: // flex
      // The thirteenth operand, the flex depth, is not read: both curves are drawn whatever it
      // says.
      need(13);
      curve(at(0), at(1), at(2), at(3), at(4), at(5));
      curve(at(6), at(7), at(8), at(9), at(10), at(11));
      clear();
      return;
    case 34: { // hflex
      need(7);
      curve(at(0), 0, at(1), at(2), at(3), 0);
      // -at(2) undoes the first curve's only vertical step, so the flex ends at the height where
      // it began.
      curve(at(4), 0, at(5), -at(2), at(6), 0);
      clear();
      return;
    }
    case 36: { // hflex1
      need(9);
      const double y0 = m_y;
      curve(at(0), at(1), at(2), at(3), at(4), 0);
      // m_y is now at the end of the first curve, so dy is the step that brings the second one
      // back to y0. It has to be computed between the two curves.
      const double dy = y0 - (m_y + at(7));
      curve(at(5), 0, at(6), at(7), at(8), dy);
      clear();
      return;
    }
    case 37: { // flex1
      need(11);
      const double x0 = m_x, y0 = m_y;
      double dx = 0, dy = 0;
      for (std::size_t i = 0; i < 10; i += 2) {
        dx += at(i);
        dy += at(i + 1);
      }
      curve(at(0), at(1), at(2), at(3), at(4), at(5));
      // The last operand is the final step along the longer direction of the first five steps; the
      // other axis returns to its start. With dx = 50 and dy = 3, at(10) is the last x step and ey
      // leads back to y0.
      const bool horizontal = std::abs(dx) > std::abs(dy);
      const double ex = horizontal ? at(10) : x0 - (m_x + at(6) + at(8));
      const double ey = horizontal ? y0 - (m_y + at(7) + at(9)) : at(10);
      curve(at(6), at(7), at(8), at(9), ex, ey);
      clear();
      return;
    }
    case 9: // abs
      need(1);
      top() = std::abs(top());
      return;
    case 10:   // add
    case 11:   // sub
    case 12:   // div
    case 24: { // mul
      need(2);
      // b was pushed last, so sub gives a - b and div a / b, and the result replaces a in place.
      // Division by zero gives 0.
      const double b = top();
      --m_stack_size;
      double& a = top();
      a = op == 10 ? a + b : op == 11 ? a - b : op == 24 ? a * b : (b == 0 ? 0 : a / b);
      return;
    }
    case 14: // neg
      need(1);
      top() = -top();
      return;
    case 26: // sqrt
      need(1);
      top() = std::sqrt(std::max(0.0, top()));
      return;
    case 18: // drop
      need(1);
      --m_stack_size;
      return;
    case 27: // dup
      need(1);
      push(top());
      return;
    case 28: // exch
      need(2);
      std::swap(m_stack[m_stack_size - 1], m_stack[m_stack_size - 2]);
      return;
    default:
      damaged(fmt::format("glif programında desteklenmeyen işleç 12 {}", op));
    }
  }

  void end_char() {
    const bool seac = m_stack_size >= 4;
    // A lone operand is the width; with five, the width lies before the four accent arguments.
    take_width(m_stack_size == 1 || m_stack_size == 5);
    if (!seac) {
      clear();
      return;
    }
    // An accented glyph of two glyphs named by their Standard Encoding codes.
    const double adx = at(0), ady = at(1), base = at(2), accent = at(3);
    clear();
    close();
    // Parts are run with accents disallowed, so an accented glyph cannot name itself or another
    // accented one and recurse without end.
    if (!m_accent_allowed || m_cff.m_cid)
      damaged("endchar aksanı geçersiz");
    const auto glyph_of_code = [this](double code) {
      // Checked before the cast, because converting a double outside the integer type's range is
      // undefined.
      if (!(code >= 0 && code <= 255))
        damaged("endchar aksanının kodu geçersiz");
      const auto gid =
          m_cff.glyph_of_sid(cff_standard_encoding_sid(static_cast<std::uint8_t>(code)));
      if (!gid)
        damaged("endchar aksanının glifi yok");
      return *gid;
    };
    const std::uint16_t base_gid = glyph_of_code(base);
    const std::uint16_t accent_gid = glyph_of_code(accent);
    // Each part gets a new interpreter, since its stack, stems and width start afresh.
    // m_operations goes in by reference, so both parts spend from this glyph's bound.
    CharStringInterpreter(m_cff, m_pen).run_part(base_gid, 0, 0, m_operations);
    CharStringInterpreter(m_cff, m_pen).run_part(accent_gid, adx, ady, m_operations);
  }

  void run_part(std::uint16_t gid, double dx, double dy, std::size_t& operations) {
    m_operations = operations;
    m_offset_x = dx;
    m_offset_y = dy;
    run_glyph(gid, false);
    operations = m_operations;
  }

  // The first byte selects the form: 239 is 100, 247 then 192 is 300, 251 then 192 is -300, and
  // 255 leads a 32-bit count of 1/65536 units.
  double operand(std::uint8_t b0, Reader& r) {
    if (b0 == 28)
      return r.need_i16();
    if (b0 <= 246)
      return b0 - 139;
    if (b0 <= 250)
      return (b0 - 247) * 256 + r.need_u8() + 108;
    if (b0 <= 254)
      return -(b0 - 251) * 256 - r.need_u8() - 108;
    return r.need_i32() / 65536.0;
  }

  void push(double v) {
    if (m_stack_size >= CFF_MAX_STACK)
      damaged("glif programının işlenen yığını taştı");
    m_stack[m_stack_size++] = v;
  }
  double at(std::size_t i) const { return m_stack[m_base + i]; }
  double& top() { return m_stack[m_stack_size - 1]; }
  // The subtraction cannot wrap: m_base is 1 only if a width was found, which takes at least one
  // operand.
  void need(std::size_t n) {
    if (m_stack_size - m_base < n)
      damaged("glif programında işlenen eksik");
  }
  void clear() {
    m_stack_size = 0;
    m_base = 0;
  }
  // The first stack-clearing operator may carry the width before its
  // arguments: it is skipped.
  void take_width(bool has_width) {
    if (m_width_done)
      return;
    m_width_done = true;
    // Moving the base makes at(0) the first real argument. The callers clear the stack in the same
    // operator, so m_base is 0 again for the operators that loop up to m_stack_size.
    m_base = has_width ? 1 : 0;
  }

  void move(double dx, double dy) {
    close();
    m_x += dx;
    m_y += dy;
    // The offset is added only on the way to the pen; m_x and m_y stay in the glyph's own
    // coordinates.
    m_pen.move_to({m_x + m_offset_x, m_y + m_offset_y});
    m_open = true;
    clear();
  }
  void line(double dx, double dy) {
    if (!m_open)
      damaged("glif programı moveto olmadan çiziyor");
    m_x += dx;
    m_y += dy;
    m_pen.line_to({m_x + m_offset_x, m_y + m_offset_y});
  }
  void curve(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    if (!m_open)
      damaged("glif programı moveto olmadan çiziyor");
    const Point c1{m_x + dx1, m_y + dy1};
    const Point c2{c1.x + dx2, c1.y + dy2};
    m_x = c2.x + dx3;
    m_y = c2.y + dy3;
    m_pen.curve_to({c1.x + m_offset_x, c1.y + m_offset_y}, {c2.x + m_offset_x, c2.y + m_offset_y},
                   {m_x + m_offset_x, m_y + m_offset_y});
  }
  void close() {
    if (m_open)
      m_pen.close_path();
    m_open = false;
  }

  const CffTable& m_cff;
  Pen& m_pen;
  const CffPrivate* m_private = nullptr;
  std::array<double, CFF_MAX_STACK> m_stack{};
  std::size_t m_stack_size = 0;
  std::size_t m_base = 0; // arguments start past a width taken
  std::size_t m_stems = 0;
  std::size_t m_operations = 0;
  bool m_width_done = false;
  bool m_open = false;
  bool m_accent_allowed = true;
  double m_x = 0, m_y = 0;
  double m_offset_x = 0, m_offset_y = 0;
};

void CffTable::draw(std::uint16_t gid, Pen& pen) const {
  // CffIndex::item does not check its index, so a glyph number out of range has to stop here.
  if (gid >= m_num_glyphs)
    throw Error(fmt::format("{}: {} numaralı glif yok", WHAT, gid));
  CharStringInterpreter(*this, pen).run_glyph(gid, true);
}

CharStringPen::CharStringPen(double width, double default_width, double nominal_width) {
  // Must precede all other output, as a reader takes the width from the first stack-clearing
  // operator. Width 600 with default 500 and nominal 550 is written as 50.
  if (width != default_width)
    number(width - nominal_width);
}

void CharStringPen::number(double v) {
  const double rounded = std::round(v * 65536.0) / 65536.0;
  // Whole numbers take the shortest form that operand() reads back. For 1000, k is 892, written as
  // 250 and 124, which reads as 768 + 124 + 108.
  if (rounded == std::floor(rounded) && rounded >= -32768 && rounded <= 32767) {
    const int i = static_cast<int>(rounded);
    if (i >= -107 && i <= 107) {
      m_out.push_back(static_cast<std::uint8_t>(i + 139));
    } else if (i >= 108 && i <= 1131) {
      const int k = i - 108;
      m_out.push_back(static_cast<std::uint8_t>(247 + k / 256));
      m_out.push_back(static_cast<std::uint8_t>(k % 256));
    } else if (i >= -1131 && i <= -108) {
      const int k = -i - 108;
      m_out.push_back(static_cast<std::uint8_t>(251 + k / 256));
      m_out.push_back(static_cast<std::uint8_t>(k % 256));
    } else {
      m_out.push_back(28);
      m_out.push_back(static_cast<std::uint8_t>((i >> 8) & 0xff));
      m_out.push_back(static_cast<std::uint8_t>(i & 0xff));
    }
    return;
  }
  // The clamp keeps the product within 32 bits. 0.5 becomes 32768, written as 255, 0, 0, 128, 0.
  const double clamped = std::clamp(rounded, -32768.0, 32767.0);
  const auto fixed = static_cast<std::int32_t>(std::lround(clamped * 65536.0));
  const auto u = static_cast<std::uint32_t>(fixed);
  m_out.push_back(255);
  for (int shift = 24; shift >= 0; shift -= 8)
    m_out.push_back(static_cast<std::uint8_t>(u >> shift));
}

// The step to `to`, kept exact to the written precision so that rounding
// does not build up along a contour.
void CharStringPen::delta(Point to) {
  const double dx = std::round((to.x - m_at.x) * 65536.0) / 65536.0;
  const double dy = std::round((to.y - m_at.y) * 65536.0) / 65536.0;
  number(dx);
  number(dy);
  m_at = {m_at.x + dx, m_at.y + dy};
}

void CharStringPen::move_to(Point p) {
  delta(p);
  m_out.push_back(21);
  m_start = m_at;
  m_started = true;
}

void CharStringPen::line_to(Point p) {
  delta(p);
  m_out.push_back(5);
}

void CharStringPen::curve_to(Point c1, Point c2, Point end) {
  // Each call moves m_at, so every point is written relative to the one before it, as rrcurveto
  // expects.
  delta(c1);
  delta(c2);
  delta(end);
  m_out.push_back(8);
}

void CharStringPen::qcurve_to(const std::vector<Point>& points, bool implied_end) {
  if (points.empty())
    return;
  // Off-curve points with implied on-curve points between them, and the
  // end: the given last point, or for an all-off-curve contour the implied
  // point between the last and the first, where it also starts.
  std::vector<Point> controls(points.begin(), points.end() - (implied_end ? 0 : 1));
  Point end = points.back();
  if (implied_end) {
    // For the off-curve corners (0,0), (100,0), (100,100), (0,100) the contour starts and ends at
    // (0,50), and its first curve ends at (50,0).
    end = {(points.front().x + points.back().x) / 2, (points.front().y + points.back().y) / 2};
    move_to(end);
  }
  if (controls.empty()) {
    line_to(end);
    return;
  }
  Point from = m_at;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Point q = controls[i];
    const Point to = i + 1 == controls.size()
                         ? end
                         : Point{(q.x + controls[i + 1].x) / 2, (q.y + controls[i + 1].y) / 2};
    // The same curve as a cubic: each control lies two thirds of the way from an end to q. From
    // (0,0) over q (30,60) to (60,0) they are (20,40) and (40,40).
    curve_to({from.x + 2.0 / 3 * (q.x - from.x), from.y + 2.0 / 3 * (q.y - from.y)},
             {to.x + 2.0 / 3 * (q.x - to.x), to.y + 2.0 / 3 * (q.y - to.y)}, to);
    from = to;
  }
}

// Writes nothing, because the next moveto or the endchar closes the contour.
void CharStringPen::close_path() {}

void CharStringPen::end_path() {}

// The endchar goes onto a copy, so m_out can still grow and the call can be repeated.
Bytes CharStringPen::charstring() const {
  Bytes out = m_out;
  out.push_back(14);
  return out;
}

} // namespace sfnt::detail
