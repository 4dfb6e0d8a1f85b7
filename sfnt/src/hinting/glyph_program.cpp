// A walk over a glyph program with the values it pushes itself, to find the
// points and contours it refers to, and a small program for a stem glyph.

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "sfnt/hinting.h"

namespace sfnt {

namespace {

using Value = std::optional<std::int32_t>;

// The program cannot be followed by its own pushed values.
struct Unfollowable {};

class Walker {
public:
  explicit Walker(std::span<const std::uint8_t> program) : m_program(program) {}

  ProgramReferences walk() {
    while (m_at < m_program.size())
      step();
    return m_references;
  }

  // Visits each opcode in the order written, its inline operands skipped,
  // without following the program, until `visit` returns true.
  template <typename Visit> void each_opcode(Visit visit) {
    while (m_at < m_program.size()) {
      const std::uint8_t op = next_byte();
      skip_operands(op);
      if (visit(op))
        return;
    }
  }

private:
  std::uint8_t next_byte() {
    if (m_at >= m_program.size())
      throw Unfollowable{};
    return m_program[m_at++];
  }
  std::int32_t next_word() {
    const std::uint8_t high = next_byte();
    const std::uint8_t low = next_byte();
    return static_cast<std::int16_t>((high << 8) | low);
  }

  Value pop() {
    if (m_stack.empty())
      throw Unfollowable{}; // a glyph program starts with an empty stack
    Value v = m_stack.back();
    m_stack.pop_back();
    return v;
  }
  void pop(int count) {
    for (int i = 0; i < count; ++i)
      pop();
  }
  void push(Value v) {
    if (m_stack.size() > STACK_LIMIT)
      throw Unfollowable{};
    m_stack.push_back(v);
  }
  static std::int32_t known(const Value& v) {
    if (!v || *v < 0)
      throw Unfollowable{};
    return *v;
  }
  void point() {
    const std::uint32_t p = static_cast<std::uint32_t>(known(pop()));
    m_references.highest_point = std::max(m_references.highest_point.value_or(0), p);
  }
  void points(int count) {
    for (int i = 0; i < count; ++i)
      point();
  }
  void looped_points() {
    points(m_loop);
    m_loop = 1;
  }
  void contour() {
    const std::uint32_t c = static_cast<std::uint32_t>(known(pop()));
    m_references.highest_contour = std::max(m_references.highest_contour.value_or(0), c);
  }
  // DELTAP: a count, then that many (point, amount) pairs.
  void delta_points() {
    const std::int32_t count = known(pop());
    for (std::int32_t i = 0; i < count; ++i) {
      point();
      pop();
    }
  }
  void delta_values() {
    const std::int32_t count = known(pop());
    pop(2 * count);
  }
  // Skips to the ELSE or EIF that closes the IF being skipped.
  void skip_branch(bool stop_at_else) {
    int depth = 0;
    while (true) {
      const std::uint8_t op = next_byte();
      skip_operands(op);
      if (op == 0x58) {
        ++depth;
      } else if (op == 0x59) {
        if (depth-- == 0)
          return;
      } else if (op == 0x1B && depth == 0 && stop_at_else) {
        return;
      }
    }
  }
  void skip_operands(std::uint8_t op) {
    if (op == 0x40) {
      m_at += next_byte();
    } else if (op == 0x41) {
      m_at += 2 * std::size_t{next_byte()};
    } else if (op >= 0xB0 && op <= 0xB7) {
      m_at += op - 0xB0 + 1;
    } else if (op >= 0xB8 && op <= 0xBF) {
      m_at += 2 * std::size_t(op - 0xB8 + 1);
    }
    if (m_at > m_program.size())
      throw Unfollowable{};
  }

  void step() {
    const std::uint8_t op = next_byte();
    if (op >= 0xB0 && op <= 0xB7) {
      for (int i = 0; i <= op - 0xB0; ++i)
        push(next_byte());
      return;
    }
    if (op >= 0xB8 && op <= 0xBF) {
      for (int i = 0; i <= op - 0xB8; ++i)
        push(next_word());
      return;
    }
    if (op >= 0xC0 && op <= 0xDF) { // MDRP
      point();
      return;
    }
    if (op >= 0xE0) { // MIRP: cvt, point
      pop();
      point();
      return;
    }
    switch (op) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x0E:
    case 0x18:
    case 0x19:
    case 0x30:
    case 0x31:
    case 0x3D:
    case 0x4D:
    case 0x4E:
    case 0x7A:
    case 0x7C:
    case 0x7D:
    case 0x59:
      return; // no stack effect (EIF when a taken branch ends)
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x27:
    case 0x86:
    case 0x87:
    case 0x81:
    case 0x82:
      points(2);
      return;
    case 0x0A:
    case 0x0B:
    case 0x42:
    case 0x44:
    case 0x70:
    case 0x8E:
      pop(2);
      return;
    case 0x0C:
    case 0x0D:
      push(std::nullopt);
      push(std::nullopt);
      return;
    case 0x0F: // ISECT
      points(5);
      return;
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x29:
    case 0x2E:
    case 0x2F:
      point();
      return;
    case 0x17: // SLOOP
      m_loop = known(pop());
      return;
    case 0x1A:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x4F:
    case 0x5E:
    case 0x5F:
    case 0x76:
    case 0x77:
    case 0x7E:
    case 0x7F:
    case 0x85:
    case 0x8D:
    case 0x21:
      pop();
      return;
    case 0x1B: // ELSE reached at the end of a taken IF branch
      skip_branch(false);
      return;
    case 0x20: { // DUP
      const Value v = pop();
      push(v);
      push(v);
      return;
    }
    case 0x22:
      m_stack.clear();
      return;
    case 0x23: { // SWAP
      const Value a = pop();
      const Value b = pop();
      push(a);
      push(b);
      return;
    }
    case 0x24:
      push(static_cast<std::int32_t>(m_stack.size()));
      return;
    case 0x25:
    case 0x26: { // CINDEX, MINDEX
      const std::int32_t k = known(pop());
      if (k < 1 || static_cast<std::size_t>(k) > m_stack.size())
        throw Unfollowable{};
      const auto at = m_stack.end() - k;
      const Value v = *at;
      if (op == 0x26)
        m_stack.erase(at);
      push(v);
      return;
    }
    case 0x32:
    case 0x33:
    case 0x39:
    case 0x3C:
    case 0x80: // SHP, IP, ALIGNRP, FLIPPT
      looped_points();
      return;
    case 0x34:
    case 0x35: // SHC
      contour();
      return;
    case 0x38: // SHPIX: amount, then points
      pop();
      looped_points();
      return;
    case 0x3E:
    case 0x3F: { // MIAP: control value, point
      const Value cv = pop();
      const Value p = m_stack.empty() ? Value{} : m_stack.back();
      point();
      if (cv && *cv >= 0)
        m_references.anchored.emplace_back(static_cast<std::uint32_t>(*p),
                                           static_cast<std::uint32_t>(*cv));
      return;
    }
    case 0x3A:
    case 0x3B:
    case 0x48: // MSIRP, SCFS
      pop();
      point();
      return;
    case 0x40: {
      const std::uint8_t count = next_byte();
      for (int i = 0; i < count; ++i)
        push(next_byte());
      return;
    }
    case 0x41: {
      const std::uint8_t count = next_byte();
      for (int i = 0; i < count; ++i)
        push(next_word());
      return;
    }
    case 0x43:
    case 0x45:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0x68:
    case 0x69:
    case 0x6A:
    case 0x6B:
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0x56:
    case 0x57:
    case 0x5C:
    case 0x88:
      pop();
      push(std::nullopt);
      return;
    case 0x46:
    case 0x47: // GC
      point();
      push(std::nullopt);
      return;
    case 0x49:
    case 0x4A: // MD
      points(2);
      push(std::nullopt);
      return;
    case 0x4B:
    case 0x4C:
    case 0x92:
      push(std::nullopt);
      return;
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x5A:
    case 0x5B:
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63:
    case 0x8B:
    case 0x8C:
      pop(2);
      push(std::nullopt);
      return;
    case 0x58: { // IF: followed only on a condition the program pushed
      const Value condition = pop();
      if (!condition)
        throw Unfollowable{};
      if (*condition == 0)
        skip_branch(true);
      return;
    }
    case 0x5D:
    case 0x71:
    case 0x72:
      delta_points();
      return;
    case 0x73:
    case 0x74:
    case 0x75:
      delta_values();
      return;
    case 0x8A: { // ROLL
      const Value a = pop();
      const Value b = pop();
      const Value c = pop();
      push(b);
      push(a);
      push(c);
      return;
    }
    default:
      // CALL, LOOPCALL, FDEF, IDEF, jumps, zone changes, variation
      // queries and undefined opcodes.
      throw Unfollowable{};
    }
  }

  static constexpr std::size_t STACK_LIMIT = 1 << 16;
  std::span<const std::uint8_t> m_program;
  std::size_t m_at = 0;
  std::vector<Value> m_stack;
  std::int32_t m_loop = 1;
  ProgramReferences m_references;
};

// Pushes `values` (each 0..65535 as a point or control value number) with
// the shortest push instructions.
void push_values(std::vector<std::uint8_t>& out, const std::vector<std::uint32_t>& values) {
  const bool bytes = std::all_of(values.begin(), values.end(), [](auto v) { return v < 256; });
  out.push_back(bytes ? 0x40 : 0x41); // NPUSHB, NPUSHW
  out.push_back(static_cast<std::uint8_t>(values.size()));
  for (std::uint32_t v : values) {
    if (!bytes)
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
}

std::optional<std::uint32_t> nearest_control_value(std::span<const std::int16_t> cvt,
                                                   std::int32_t height, int reach) {
  std::optional<std::uint32_t> best;
  int best_distance = reach + 1;
  for (std::size_t i = 0; i < cvt.size() && i <= UINT16_MAX; ++i) {
    const int distance = std::abs(cvt[i] - height);
    if (distance < best_distance) {
      best = static_cast<std::uint32_t>(i);
      best_distance = distance;
    }
  }
  return best;
}

constexpr std::uint8_t SVTCA_Y = 0x00;
constexpr std::uint8_t SVTCA_X = 0x01;
constexpr std::uint8_t MIAP_ROUND = 0x3F;
constexpr std::uint8_t MDAP_ROUND = 0x2F;
constexpr std::uint8_t MDRP_MIN_ROUND_GREY = 0xCC;
constexpr std::uint8_t IUP_Y = 0x30;
constexpr std::uint8_t IUP_X = 0x31;
constexpr std::uint8_t SRP0 = 0x10;
constexpr std::uint8_t SHC_RP2 = 0x34;
constexpr std::uint8_t LT = 0x50;
constexpr std::uint8_t IF = 0x58;
constexpr std::uint8_t EIF = 0x59;
constexpr std::uint8_t SZPS = 0x16;
constexpr std::uint8_t SLOOP = 0x17;
constexpr std::uint8_t ALIGNRP = 0x3C;
constexpr std::uint8_t PUSHB_1 = 0xB0;

// Takes point `p` to the preferred control value of `height`, else the
// nearest, else rounds it.
void place_height(std::vector<std::uint8_t>& out, std::uint32_t p, std::int32_t height,
                  std::span<const std::int16_t> cvt, int reach,
                  const std::map<std::int32_t, std::uint32_t>& preferred) {
  std::optional<std::uint32_t> cv;
  if (const auto it = preferred.find(height); it != preferred.end() && it->second < cvt.size())
    cv = it->second;
  if (!cv)
    cv = nearest_control_value(cvt, height, reach);
  if (cv) {
    push_values(out, {p, *cv});
    out.push_back(MIAP_ROUND);
  } else {
    push_values(out, {p});
    out.push_back(MDAP_ROUND);
  }
}

} // namespace

bool program_sets_x_axis(std::span<const std::uint8_t> program) {
  bool sets_x = false;
  try {
    Walker(program).each_opcode([&](std::uint8_t op) {
      sets_x = op == 0x01 || op == 0x03 || op == 0x05; // SVTCA, SPVTCA, SFVTCA to x
      return sets_x;
    });
  } catch (const Unfollowable&) {
    // A push past the program's end: nothing after it.
  }
  return sets_x;
}

std::optional<ProgramReferences> program_references(std::span<const std::uint8_t> program) {
  try {
    return Walker(program).walk();
  } catch (const Unfollowable&) {
    return std::nullopt;
  }
}

std::vector<std::uint8_t> stem_program(const Glyph& glyph, std::span<const std::int16_t> cvt,
                                       int reach,
                                       const std::map<std::int32_t, std::uint32_t>& preferred,
                                       bool hint_x) {
  std::optional<std::uint32_t> low, high, left, right;
  std::uint32_t start = 0;
  std::size_t contour = 0;
  for (std::uint32_t i = 0; i < glyph.points.size(); ++i) {
    while (contour < glyph.end_points.size() && glyph.end_points[contour] < i)
      start = glyph.end_points[contour++] + 1u;
    const std::uint32_t end = contour < glyph.end_points.size() ? glyph.end_points[contour] : i;
    const GlyphPoint& p = glyph.points[i];
    if (!p.on_curve || end - start + 1 < 3)
      continue;
    const auto by = [&](std::optional<std::uint32_t>& best, auto better) {
      if (!best || better(p, glyph.points[*best]))
        best = i;
    };
    by(low, [](const GlyphPoint& a, const GlyphPoint& b) { return a.y < b.y; });
    by(high, [](const GlyphPoint& a, const GlyphPoint& b) { return a.y > b.y; });
    by(left, [](const GlyphPoint& a, const GlyphPoint& b) { return a.x < b.x; });
    by(right, [](const GlyphPoint& a, const GlyphPoint& b) { return a.x > b.x; });
  }
  if (!low)
    return {};
  std::vector<std::uint8_t> out;
  out.push_back(SVTCA_Y);
  place_height(out, *low, glyph.points[*low].y, cvt, reach, preferred);
  if (*high != *low)
    place_height(out, *high, glyph.points[*high].y, cvt, reach, preferred);
  out.push_back(IUP_Y);
  if (!hint_x)
    return out;
  out.push_back(SVTCA_X);
  push_values(out, {*right, *left});
  out.push_back(MDAP_ROUND);
  if (*right != *left)
    out.push_back(MDRP_MIN_ROUND_GREY);
  out.push_back(IUP_X);
  return out;
}

namespace {

constexpr std::uint8_t GC_CURRENT = 0x46;
constexpr std::uint8_t SCFS = 0x48;
constexpr std::uint8_t SRP2 = 0x12;
constexpr std::uint8_t DUP = 0x20;
constexpr std::uint8_t POP = 0x21;
constexpr std::uint8_t SWAP = 0x23;
constexpr std::uint8_t CINDEX = 0x25;
constexpr std::uint8_t ELSE = 0x1B;
constexpr std::uint8_t GT = 0x52;
constexpr std::uint8_t ADD = 0x60;
constexpr std::uint8_t SUB = 0x61;
constexpr std::uint8_t FLOOR = 0x66;
constexpr std::uint8_t CEILING = 0x67;
constexpr std::uint8_t MAX = 0x8B;
constexpr std::uint8_t MIN = 0x8C;

// Pushes the highest (or lowest) hinted height among `points`.
void push_extreme_height(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> points,
                         bool highest) {
  push_values(out, std::vector<std::uint32_t>(points.begin(), points.end()));
  out.push_back(GC_CURRENT);
  for (std::size_t i = 1; i < points.size(); ++i)
    out.insert(out.end(), {SWAP, GC_CURRENT, highest ? MAX : MIN});
}

} // namespace

std::vector<std::uint8_t> mark_gap_program(std::span<const std::uint32_t> base_edge,
                                           std::span<const std::uint32_t> mark_edge,
                                           std::span<const std::uint32_t> mark_contours,
                                           bool below) {
  constexpr std::uint32_t HALF_PIXEL = 32;
  std::vector<std::uint8_t> out;
  if (base_edge.empty() || mark_edge.empty() || mark_contours.empty())
    return out;
  out.push_back(SVTCA_Y);
  // A row of pixels is inked where an edge covers its centre. The base's
  // last row is the one whose centre its edge reaches; the mark must stay
  // short of the next row's centre, so that the row between stays empty:
  // above, its edge at least at the centre two rows up; below, at most at
  // the centre two rows down. Hinting may change which point is the
  // extreme one: the extremes are taken among points near them.
  push_extreme_height(out, mark_edge, below);
  push_extreme_height(out, base_edge, !below);
  push_values(out, {HALF_PIXEL});
  out.push_back(SUB);
  out.push_back(below ? CEILING : FLOOR); // the base's last row, its lower grid line
  push_values(out, {below ? 3 * HALF_PIXEL : 5 * HALF_PIXEL});
  out.push_back(below ? SUB : ADD); // the farthest the mark's edge may come
  // mark edge, limit: whether the edge passes the limit.
  out.insert(out.end(), {DUP, PUSHB_1, 3, CINDEX, SWAP, below ? GT : LT, IF});
  // Then the mark goes by the difference: its first edge point, and its
  // contours after it.
  const std::uint32_t moved = mark_edge.front();
  out.insert(out.end(), {SWAP, SUB});
  push_values(out, {moved});
  out.insert(out.end(), {GC_CURRENT, ADD});
  push_values(out, {moved});
  out.insert(out.end(), {SWAP, SCFS});
  std::vector<std::uint32_t> values(mark_contours.rbegin(), mark_contours.rend());
  values.push_back(moved);
  push_values(out, values);
  out.push_back(SRP2);
  for (std::size_t i = 0; i < mark_contours.size(); ++i)
    out.push_back(SHC_RP2);
  out.insert(out.end(), {ELSE, POP, POP, EIF});
  return out;
}

std::vector<std::uint8_t> collapse_program(std::span<const std::uint32_t> points,
                                           std::uint32_t onto) {
  std::vector<std::uint8_t> out;
  if (points.empty())
    return out;
  // The program before may have left the zone pointers elsewhere.
  out.insert(out.end(), {PUSHB_1, 1, SZPS});
  std::vector<std::uint32_t> values(points.begin(), points.end());
  values.insert(values.end(), {static_cast<std::uint32_t>(points.size()), onto});
  for (const std::uint8_t axis : {SVTCA_Y, SVTCA_X}) {
    out.push_back(axis);
    push_values(out, values);
    out.insert(out.end(), {SRP0, SLOOP, ALIGNRP});
  }
  return out;
}

} // namespace sfnt
