/*
 * Assembles a complete TrueType font in memory from glyph outlines, character mappings, names and
 * options. The setters mostly just record their input; build() resolves composites through
 * Builder, derives bounds and metrics, and writes each table through a big-endian Sink into a map
 * keyed by tag. Raw tables and removals are applied after that, then the directory, the checksums
 * and the adjustment in head. Bad input throws std::invalid_argument, in a setter where it can be
 * judged alone and otherwise in build(). Each build also refreshes m_layout, which table_layout()
 * hands out.
 */
#include "font_builder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <stdexcept>

// The standard Macintosh glyph names, so post format 2 stores standard names by
// index as real fonts do. fontTools reads them back in the builder's own test,
// which checks this list too.
#include "../../src/glyph_names.h"
#include "text_encoding.h"

namespace sfnt::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian appender of the builder's own, kept apart from the library's
// writer so that each checks the other.
class Sink {
public:
  // Keeps the low eight bits and drops the rest, which is why u16 can pass v without a mask:
  // 0x1234 gives 0x12, then 0x34.
  void u8(std::uint32_t v) { m_out.push_back(static_cast<std::uint8_t>(v)); }
  // Unlike i16 this has no range check: bits above the sixteenth are lost silently, so a caller
  // that needs the check must make it.
  void u16(std::uint32_t v) {
    u8(v >> 8);
    u8(v);
  }
  // The range check makes an oversized coordinate or metric throw instead of wrapping; -1 is
  // stored as 0xFFFF.
  void i16(std::int32_t v) {
    if (v < -32768 || v > 32767)
      throw std::invalid_argument("FontBuilder: value out of int16");
    u16(static_cast<std::uint16_t>(v));
  }
  void u32(std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void bytes(const Bytes& v) { m_out.insert(m_out.end(), v.begin(), v.end()); }
  void zeros(std::size_t n) { m_out.insert(m_out.end(), n, 0); }
  // Aligns relative to the start of this sink, so the result is aligned in the file only if the
  // sink's bytes start at an aligned offset.
  void pad(std::size_t alignment) {
    while (m_out.size() % alignment != 0)
      m_out.push_back(0);
  }
  std::size_t size() const { return m_out.size(); }
  // Moves the buffer out, so read size() before calling this and do not go on using the sink.
  Bytes take() { return std::move(m_out); }

private:
  Bytes m_out;
};

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::lround would
// give -3.
std::int32_t round_half_up(double v) {
  return static_cast<std::int32_t>(std::floor(v + 0.5));
}

// The empty flag tells "no points yet" from a box at the origin. The first point sets both
// corners, so x values 50 and 450 give x_min 50, not the initial 0.
struct Box {
  bool empty = true;
  std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;

  void add(std::int32_t x, std::int32_t y) {
    if (empty) {
      x_min = x_max = x;
      y_min = y_max = y;
      empty = false;
      return;
    }
    x_min = std::min(x_min, x);
    x_max = std::max(x_max, x);
    y_min = std::min(y_min, y);
    y_max = std::max(y_max, y);
  }
  // An empty box is skipped, so a blank glyph does not stretch the font's bounds to the origin.
  // Two opposite corners are enough to merge the rest.
  void add(const Box& other) {
    if (other.empty)
      return;
    add(other.x_min, other.y_min);
    add(other.x_max, other.y_max);
  }
};

// A glyph resolved to its points, components placed: for bounds and maxp.
struct Resolved {
  // Kept as doubles so that nested transforms do not add up rounding errors; Builder::stats rounds
  // once, at the end.
  std::vector<std::array<double, 2>> points;
  std::uint32_t contours = 0;
  std::uint32_t depth = 0; // 0 for a simple glyph
};

// Simple and composite counts are separate because maxp has a maximum for each. A glyph fills one
// group and leaves the other at zero, so it cannot raise the wrong maximum.
struct GlyphStats {
  Box box;
  std::uint32_t points = 0, contours = 0; // simple glyphs
  std::uint32_t composite_points = 0, composite_contours = 0;
  std::uint32_t components = 0, depth = 0; // composite glyphs
};

// Bits that write_composite works out from the data itself. The caller's values for them are
// cleared so that the flags cannot contradict the bytes that follow. WE_HAVE_INSTRUCTIONS is
// cleared and not set again, as no component instructions are written.
constexpr std::uint16_t DERIVED_COMPONENT_FLAGS =
    component_flags::ARG_1_AND_2_ARE_WORDS | component_flags::MORE_COMPONENTS |
    component_flags::WE_HAVE_INSTRUCTIONS | component_flags::WE_HAVE_A_SCALE |
    component_flags::WE_HAVE_AN_X_AND_Y_SCALE | component_flags::WE_HAVE_A_TWO_BY_TWO;

// {xx, xy, yx, yy} from the 0, 1, 2 or 4 numbers a component may carry.
std::array<double, 4> full_transform(const Component& c) {
  const auto& t = c.transform;
  switch (t.size()) {
  case 0:
    return {1, 0, 0, 1};
  case 1:
    return {t[0], 0, 0, t[0]};
  case 2:
    return {t[0], 0, 0, t[1]};
  case 4:
    return {t[0], t[1], t[2], t[3]};
  default:
    throw std::invalid_argument("FontBuilder: a transform has 1, 2 or 4 numbers");
  }
}

// F2Dot14 stores 1.0 as 16384, so 0.5 becomes 8192 and -0.5 becomes 0xE000. The range is -2 up to
// just below 2: exactly 2.0 gives 32768 and throws.
std::uint16_t f2dot14(double v) {
  const auto raw = static_cast<std::int32_t>(std::lround(v * 16384.0));
  if (raw < -32768 || raw > 32767)
    throw std::invalid_argument("FontBuilder: transform value outside F2Dot14");
  return static_cast<std::uint16_t>(raw);
}

// Turns glyph names into ids and composites into placed points. The constructor resolves
// everything, so the public methods afterwards only read. It keeps a reference to the glyph list,
// which must outlive it and stay unchanged.
class Builder {
public:
  explicit Builder(const std::vector<GlyphSpec>& glyphs) : m_glyphs(glyphs) {
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      // A glyph's id is its position in the list. The cast may cut an index above 0xFFFF, but the
      // count check below then throws before an id is used.
      if (!m_ids.emplace(glyphs[i].name, static_cast<std::uint16_t>(i)).second)
        throw std::invalid_argument("FontBuilder: duplicate glyph name " + glyphs[i].name);
    }
    if (glyphs.size() > 0xFFFF)
      throw std::invalid_argument("FontBuilder: too many glyphs");
    // Both vectors get their full size before the first resolve(), which may recurse into a glyph
    // further down the list and holds references into m_resolved.
    m_resolved.resize(glyphs.size());
    m_state.resize(glyphs.size(), 0);
    for (std::size_t i = 0; i < glyphs.size(); ++i)
      resolve(i);
  }

  // Component names and cmap targets are both looked up here, so a misspelt name surfaces as an
  // exception during build().
  std::uint16_t id(const std::string& name) const {
    auto it = m_ids.find(name);
    if (it == m_ids.end())
      throw std::invalid_argument("FontBuilder: no glyph named " + name);
    return it->second;
  }

  const GlyphSpec& spec(std::size_t i) const { return m_glyphs[i]; }
  std::size_t count() const { return m_glyphs.size(); }

  GlyphStats stats(std::size_t i) const {
    GlyphStats s;
    const auto& r = m_resolved[i];
    // Points are rounded before they enter the box, so the bounds are whole units. For a composite
    // these are the placed points of all its parts.
    for (const auto& p : r.points)
      s.box.add(round_half_up(p[0]), round_half_up(p[1]));
    const auto& g = m_glyphs[i];
    if (g.components.empty()) {
      s.points = static_cast<std::uint32_t>(r.points.size());
      s.contours = r.contours;
    } else {
      s.composite_points = static_cast<std::uint32_t>(r.points.size());
      s.composite_contours = r.contours;
      s.components = static_cast<std::uint32_t>(g.components.size());
      s.depth = r.depth;
    }
    return s;
  }

  // An explicit side bearing wins, even if it disagrees with the outline. Otherwise it is the left
  // edge of the bounds, or 0 for a glyph with no points.
  std::int16_t lsb(std::size_t i) const {
    const auto& g = m_glyphs[i];
    if (g.lsb)
      return *g.lsb;
    const Box box = stats(i).box;
    return static_cast<std::int16_t>(box.empty ? 0 : box.x_min);
  }

  Bytes glyph_bytes(std::size_t i) const {
    const auto& g = m_glyphs[i];
    // A blank glyph has no bytes at all, not even a header. Its two loca offsets then come out
    // equal, which is how the format marks a glyph without an outline.
    if (g.components.empty() && g.contours.empty())
      return {};
    Sink out;
    const Box box = stats(i).box;
    if (g.components.empty()) {
      out.i16(static_cast<std::int32_t>(g.contours.size()));
    } else {
      // A negative contour count marks a composite glyph; a simple one stores its real count,
      // which i16 limits to 32767.
      out.i16(-1);
    }
    out.i16(box.x_min);
    out.i16(box.y_min);
    out.i16(box.x_max);
    out.i16(box.y_max);
    if (g.components.empty()) {
      write_simple(g, out);
    } else {
      write_composite(g, out);
    }
    return out.take();
  }

private:
  // Writes contour ends, an instruction length of zero, the flags, all x values and then all y
  // values. Coordinates are stored as steps from the previous point. A step's size decides both
  // its flag bits and its bytes, so flags and coordinates are collected side by side and joined at
  // the end.
  static void write_simple(const GlyphSpec& g, Sink& out) {
    std::vector<GlyphPoint> points;
    std::uint32_t end = 0;
    for (const auto& contour : g.contours) {
      if (contour.empty())
        throw std::invalid_argument("FontBuilder: empty contour in " + g.name);
      points.insert(points.end(), contour.begin(), contour.end());
      // End indices are inclusive and run on across contours: two rectangles give 3 and 7. An
      // empty contour has no last point, hence the exception above.
      end = static_cast<std::uint32_t>(points.size() - 1);
      if (end > 0xFFFF)
        throw std::invalid_argument("FontBuilder: too many points");
      out.u16(end);
    }
    out.u16(0); // no instructions

    std::vector<std::uint8_t> flags;
    Sink xs, ys;
    std::int32_t px = 0, py = 0;
    for (const auto& p : points) {
      std::uint8_t f = p.on_curve ? 0x01 : 0x00;
      // The first point is measured from (0, 0). For rect(50, 0, 450, 700) the x steps are 50,
      // 400, 0, -400 and the y steps 0, 0, 700, 0.
      const std::int32_t dx = p.x - px, dy = p.y - py;
      // Bit 0x10 has two meanings. Without 0x02 it says x is unchanged and no bytes follow; with
      // 0x02 it says the one-byte step is positive. Bits 0x20 and 0x04 do the same for y. The
      // rectangle above gets the flags 0x33, 0x21, 0x11, 0x21 when all its points are on the
      // curve.
      if (dx == 0) {
        f |= 0x10;
      } else if (dx >= -255 && dx <= 255) {
        f |= 0x02;
        if (dx > 0)
          f |= 0x10;
        xs.u8(static_cast<std::uint32_t>(std::abs(dx)));
      } else {
        // With neither bit set, the step is a signed 16-bit value. Two points more than 32767
        // units apart make i16 throw.
        xs.i16(dx);
      }
      if (dy == 0) {
        f |= 0x20;
      } else if (dy >= -255 && dy <= 255) {
        f |= 0x04;
        if (dy > 0)
          f |= 0x20;
        ys.u8(static_cast<std::uint32_t>(std::abs(dy)));
      } else {
        ys.i16(dy);
      }
      flags.push_back(f);
      px = p.x;
      py = p.y;
    }
    // Runs of equal flags use the repeat bit.
    for (std::size_t i = 0; i < flags.size();) {
      std::size_t run = 1;
      // The repeat byte counts the extra copies and holds at most 255, so a run stops at 256
      // flags. Four equal flags become the flag with 0x08 added, then 3.
      while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256)
        ++run;
      if (run > 1) {
        out.u8(flags[i] | 0x08);
        out.u8(static_cast<std::uint32_t>(run - 1));
      } else {
        out.u8(flags[i]);
      }
      i += run;
    }
    out.bytes(xs.take());
    out.bytes(ys.take());
  }

  // Writes one record per component: flags, glyph id, two arguments and the transform. The
  // arguments' width and the transform bits come from the values, while the remaining flags pass
  // through from the caller.
  void write_composite(const GlyphSpec& g, Sink& out) const {
    for (std::size_t k = 0; k < g.components.size(); ++k) {
      const Component& c = g.components[k];
      std::uint16_t flags = c.flags & ~DERIVED_COMPONENT_FLAGS;
      const bool xy = (flags & component_flags::ARGS_ARE_XY_VALUES) != 0;
      // Offsets are signed and point numbers unsigned, so their one-byte ranges differ. Both
      // arguments share one width: the offset (10, 200) needs words because 200 is above 127, but
      // as point numbers the same pair fits in bytes.
      const bool words = xy ? (c.x < -128 || c.x > 127 || c.y < -128 || c.y > 127)
                            : (c.x < 0 || c.x > 255 || c.y < 0 || c.y > 255);
      if (words)
        flags |= component_flags::ARG_1_AND_2_ARE_WORDS;
      // Set on every component but the last; a reader relies on it to know where the glyph ends.
      if (k + 1 < g.components.size())
        flags |= component_flags::MORE_COMPONENTS;
      switch (c.transform.size()) {
      case 0:
        break;
      case 1:
        flags |= component_flags::WE_HAVE_A_SCALE;
        break;
      case 2:
        flags |= component_flags::WE_HAVE_AN_X_AND_Y_SCALE;
        break;
      case 4:
        flags |= component_flags::WE_HAVE_A_TWO_BY_TWO;
        break;
      default:
        throw std::invalid_argument("FontBuilder: a transform has 1, 2 or 4 numbers");
      }
      out.u16(flags);
      out.u16(id(c.glyph_name));
      if (words) {
        if (xy) {
          out.i16(c.x);
          out.i16(c.y);
        } else {
          // Negative point numbers cannot arrive here, as resolve() rejected them in the
          // constructor.
          out.u16(static_cast<std::uint32_t>(c.x));
          out.u16(static_cast<std::uint32_t>(c.y));
        }
      } else if (xy) {
        // The step through int8_t gives the two's complement byte: -5 becomes 0xFB.
        out.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(c.x)));
        out.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(c.y)));
      } else {
        out.u8(static_cast<std::uint32_t>(c.x));
        out.u8(static_cast<std::uint32_t>(c.y));
      }
      // The numbers are stored in the order given, the same order full_transform reads, so the
      // file and the computed bounds agree.
      for (double v : c.transform)
        out.u16(f2dot14(v));
    }
  }

  // Walks the components depth first and stores each glyph's points once, so a part shared by many
  // composites is computed a single time. The result is built in a local and moved into m_resolved
  // only when complete.
  void resolve(std::size_t i) {
    if (m_state[i] == 2)
      return;
    // State 1 means the glyph is still open further up the recursion, as when A uses B and B uses
    // A. Without this check the recursion would not end.
    if (m_state[i] == 1)
      throw std::invalid_argument("FontBuilder: component cycle at " + m_glyphs[i].name);
    m_state[i] = 1;
    const auto& g = m_glyphs[i];
    Resolved r;
    if (g.components.empty()) {
      for (const auto& contour : g.contours)
        for (const auto& p : contour)
          r.points.push_back({double(p.x), double(p.y)});
      r.contours = static_cast<std::uint32_t>(g.contours.size());
    } else {
      for (const Component& c : g.components) {
        const std::uint16_t child = id(c.glyph_name);
        resolve(child);
        // The reference stays valid because m_resolved is not resized after the constructor, and
        // the recursive call has already finished.
        const Resolved& sub = m_resolved[child];
        const auto t = full_transform(c);
        std::vector<std::array<double, 2>> placed;
        placed.reserve(sub.points.size());
        // A point is a row vector times the matrix. With {0, 1, -1, 0} the point (10, 0) moves to
        // (0, 10), a quarter turn counterclockwise.
        for (const auto& p : sub.points)
          placed.push_back({p[0] * t[0] + p[1] * t[2], p[0] * t[1] + p[1] * t[3]});
        double dx = 0, dy = 0;
        if (c.flags & component_flags::ARGS_ARE_XY_VALUES) {
          dx = c.x;
          dy = c.y;
          // With this flag the offset goes through the matrix as well: at scale 0.5 an offset of
          // (100, 0) moves the part by 50. Otherwise the offset stays in the parent's units.
          if (c.flags & component_flags::SCALED_COMPONENT_OFFSET) {
            dx = c.x * t[0] + c.y * t[2];
            dy = c.x * t[1] + c.y * t[3];
          }
        } else {
          // Point matching: parent point c.x meets child point c.y.
          const auto parent = static_cast<std::size_t>(c.x), own = static_cast<std::size_t>(c.y);
          // Only points of earlier components can be matched, since r.points grows as parts are
          // placed. A first component that uses point matching therefore always throws.
          if (c.x < 0 || c.y < 0 || parent >= r.points.size() || own >= placed.size())
            throw std::invalid_argument("FontBuilder: matched point out of range in " + g.name);
          // The child's point is taken after the transform: a parent point at x 300 and a placed
          // child point at x 50 shift the part by 250.
          dx = r.points[parent][0] - placed[own][0];
          dy = r.points[parent][1] - placed[own][1];
        }
        for (auto& p : placed)
          r.points.push_back({p[0] + dx, p[1] + dy});
        r.contours += sub.contours;
        // A composite of simple glyphs has depth 1, and one that contains such a composite has
        // depth 2. The deepest part decides.
        r.depth = std::max(r.depth, sub.depth + 1);
      }
    }
    m_resolved[i] = std::move(r);
    m_state[i] = 2;
  }

  const std::vector<GlyphSpec>& m_glyphs;
  std::map<std::string, std::uint16_t> m_ids;
  std::vector<Resolved> m_resolved;
  std::vector<int> m_state; // 0 unseen, 1 being resolved, 2 done
};

// --- Text encodings (the system's, independent of the library's tables) ----

// UTF-16BE for platforms 0 and 3, Mac Roman for (1, 0). glibc's Mac Roman
// differs from Apple's table only at 0xC6 (U+0394 instead of U+2206).
Bytes encode_text(const std::string& text, std::uint16_t platform, std::uint16_t encoding) {
  if (platform == 0 || platform == 3)
    return system_encode(text, "UTF-16BE");
  if (platform == 1 && encoding == 0)
    return system_encode(text, "MACINTOSH");
  throw std::invalid_argument("FontBuilder: no text encoding for this platform; use raw_name");
}

// --- Tables ---------------------------------------------------------------

using Entries = std::vector<std::pair<std::uint32_t, std::uint16_t>>;

// The length is fixed: 6 header bytes plus 256 one-byte ids make 262. Code points above 0xFF are
// left out silently, while a glyph id that does not fit a byte throws. Unmapped codes keep id 0.
Bytes cmap_format0(const Entries& entries) {
  Sink out;
  out.u16(0);
  out.u16(262);
  out.u16(0);
  std::array<std::uint8_t, 256> ids{};
  for (auto [cp, gid] : entries) {
    if (cp > 0xFF)
      continue;
    if (gid > 0xFF)
      throw std::invalid_argument("FontBuilder: format 0 holds glyph ids < 256");
    ids[cp] = static_cast<std::uint8_t>(gid);
  }
  for (auto id : ids)
    out.u8(id);
  return out.take();
}

// Runs of consecutive code points with consecutive glyph ids.
struct Run {
  std::uint32_t first, last;
  std::uint16_t first_glyph;
};

// Entries must be sorted by code point without duplicates, which map() and the sort in build()
// provide. With 65 to glyph 1, 66 to 2 and 67 to 5, the result is {65, 66, 1} and {67, 67, 5},
// because the ids jump at 67.
std::vector<Run> runs_of(const Entries& entries, std::uint32_t limit) {
  std::vector<Run> runs;
  for (auto [cp, gid] : entries) {
    // Stopping here relies on the sorted order: every later entry is above the limit too.
    if (cp > limit)
      break;
    if (!runs.empty() && runs.back().last + 1 == cp &&
        runs.back().first_glyph + (cp - runs.back().first) == gid) {
      runs.back().last = cp;
    } else {
      runs.push_back({cp, cp, gid});
    }
  }
  return runs;
}

// Every run is one idDelta segment; no glyph id array.
Bytes cmap_format4(const Entries& entries) {
  // The limit is 0xFFFE because the format ends with a segment of its own for 0xFFFF. Higher code
  // points are left out of this subtable without an error.
  std::vector<Run> runs = runs_of(entries, 0xFFFE);
  const auto seg_count = static_cast<std::uint32_t>(runs.size() + 1);
  // Finds the largest power of two not above the segment count, for readers that search by
  // halving. Five segments give search 4 and selector 2, so the four header fields become 10, 8, 2
  // and 2.
  std::uint32_t search = 1, selector = 0;
  while (search * 2 <= seg_count) {
    search *= 2;
    ++selector;
  }
  Sink out;
  out.u16(4);
  // Sixteen bytes cover the seven header fields and the padding word between the end and start
  // codes. Each segment then takes two bytes in each of four arrays.
  out.u16(16 + 8 * seg_count);
  out.u16(0);
  out.u16(seg_count * 2);
  out.u16(search * 2);
  out.u16(selector);
  out.u16(seg_count * 2 - search * 2);
  for (const auto& r : runs)
    out.u16(r.last);
  out.u16(0xFFFF);
  out.u16(0);
  for (const auto& r : runs)
    out.u16(r.first);
  out.u16(0xFFFF);
  // A reader adds the delta to the code point modulo 65536. Code 65 with glyph 1 stores 0xFFC0,
  // and 65 + 0xFFC0 wraps to 1; the unsigned subtraction and the mask give just that.
  for (const auto& r : runs)
    out.u16((r.first_glyph - r.first) & 0xFFFF);
  // The closing segment's delta: 0xFFFF + 1 wraps to glyph 0.
  out.u16(1);
  for (std::uint32_t i = 0; i < seg_count; ++i)
    out.u16(0);
  // The length field above may already have been cut to 16 bits, but this throws before such a
  // table can leave the function. The largest that passes has 8189 segments, 65528 bytes.
  if (out.size() > 0xFFFF)
    throw std::invalid_argument("FontBuilder: format 4 too long");
  return out.take();
}

Bytes cmap_format12(const Entries& entries) {
  // This format reaches the whole Unicode range, so supplementary characters that format 4 drops
  // are kept. Its length is 32-bit, and it stores the first glyph id directly, without a delta.
  std::vector<Run> runs = runs_of(entries, 0x10FFFF);
  Sink out;
  out.u16(12);
  out.u16(0);
  out.u32(static_cast<std::uint32_t>(16 + 12 * runs.size()));
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(runs.size()));
  for (const auto& r : runs) {
    out.u32(r.first);
    out.u32(r.last);
    out.u32(r.first_glyph);
  }
  return out.take();
}

// Adds the data as big-endian 32-bit words and lets the sum wrap, as the format defines it.
// Missing bytes at the end count as zero, so 01 02 gives 0x01020000 and padding a table does not
// change its checksum.
std::uint32_t checksum(const Bytes& data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

} // namespace

// With x0 < x1 and y0 < y1 the points run counterclockwise, y pointing up. Swapping the two x
// values reverses the direction, which can cut a hole when it lies inside another contour.
Contour rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return {{x0, y0, true}, {x1, y0, true}, {x1, y1, true}, {x0, y1, true}};
}

// .notdef is added first and so becomes glyph 0. The default names go straight into m_names,
// leaving m_custom_names unset, so the first name a test adds replaces them all.
FontBuilder::FontBuilder() {
  rect_glyph(".notdef", 50, 0, 450, 700, 500);
  m_cmap_tables = {{0, 3, 4}, {3, 1, 4}};
  const std::pair<std::uint16_t, const char*> defaults[] = {
      {1, "Test Sans"}, {4, "Test Sans"}, {6, "TestSans"}};
  for (auto [id, text] : defaults)
    m_names.push_back({3, 1, 0x409, id, encode_text(text, 3, 1)});
}

// Redefining a glyph keeps its place and therefore its id: a new .notdef is still glyph 0.
// Components are not looked up yet, so a composite may be added before its parts.
FontBuilder& FontBuilder::glyph(GlyphSpec spec) {
  auto it = std::find_if(m_glyphs.begin(), m_glyphs.end(),
                         [&](const GlyphSpec& g) { return g.name == spec.name; });
  if (it != m_glyphs.end()) {
    *it = std::move(spec);
  } else {
    m_glyphs.push_back(std::move(spec));
  }
  return *this;
}

FontBuilder& FontBuilder::rect_glyph(const std::string& name, std::int32_t x0, std::int32_t y0,
                                     std::int32_t x1, std::int32_t y1, std::uint16_t advance) {
  return simple_glyph(name, {rect(x0, y0, x1, y1)}, advance);
}

FontBuilder& FontBuilder::simple_glyph(const std::string& name, std::vector<Contour> contours,
                                       std::uint16_t advance) {
  GlyphSpec spec;
  spec.name = name;
  spec.contours = std::move(contours);
  spec.advance = advance;
  return glyph(std::move(spec));
}

FontBuilder& FontBuilder::empty_glyph(const std::string& name, std::uint16_t advance) {
  GlyphSpec spec;
  spec.name = name;
  spec.advance = advance;
  return glyph(std::move(spec));
}

FontBuilder& FontBuilder::composite(const std::string& name,
                                    const std::vector<std::tuple<std::string, int, int>>& parts,
                                    std::uint16_t advance) {
  std::vector<Component> components;
  for (const auto& [glyph_name, x, y] : parts) {
    Component c;
    c.glyph_name = glyph_name;
    c.x = x;
    c.y = y;
    c.flags = component_flags::ARGS_ARE_XY_VALUES | component_flags::ROUND_XY_TO_GRID;
    // The flag asks a renderer to take the metrics from the first part. The advance passed in
    // still goes into hmtx, whether or not it matches that part's.
    if (components.empty())
      c.flags |= component_flags::USE_MY_METRICS;
    components.push_back(std::move(c));
  }
  return composite(name, std::move(components), advance);
}

FontBuilder& FontBuilder::composite(const std::string& name,
                                    std::initializer_list<std::tuple<std::string, int, int>> parts,
                                    std::uint16_t advance) {
  return composite(name, std::vector<std::tuple<std::string, int, int>>(parts), advance);
}

FontBuilder& FontBuilder::composite(const std::string& name, std::vector<Component> components,
                                    std::uint16_t advance) {
  GlyphSpec spec;
  spec.name = name;
  spec.components = std::move(components);
  spec.advance = advance;
  return glyph(std::move(spec));
}

// Each code point has one mapping and the latest call wins, which keeps the entries unique for
// runs_of. The glyph name is checked only in build(), so a mapping may come before its glyph.
FontBuilder& FontBuilder::map(std::uint32_t code_point, const std::string& glyph_name) {
  auto it = std::find_if(m_map.begin(), m_map.end(),
                         [&](const auto& e) { return e.first == code_point; });
  if (it != m_map.end()) {
    it->second = glyph_name;
  } else {
    m_map.emplace_back(code_point, glyph_name);
  }
  return *this;
}

FontBuilder& FontBuilder::cmap_subtables(
    std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> tables) {
  // All formats are checked before anything is stored, so a throw leaves the earlier settings
  // intact. A successful call also undoes no_cmap().
  for (const auto& t : tables) {
    const auto format = std::get<2>(t);
    if (format != 0 && format != 4 && format != 12)
      throw std::invalid_argument("FontBuilder: cmap formats 0, 4 and 12 only");
  }
  m_cmap_tables = std::move(tables);
  m_cmap = true;
  return *this;
}

FontBuilder& FontBuilder::no_cmap() {
  m_cmap = false;
  return *this;
}

FontBuilder& FontBuilder::name(std::uint16_t name_id, const std::string& text,
                               std::uint16_t platform_id, std::uint16_t encoding_id,
                               std::uint16_t language_id) {
  // The text is encoded before raw_name runs, so an unsupported platform throws without having
  // cleared the default names.
  return raw_name(name_id, encode_text(text, platform_id, encoding_id), platform_id, encoding_id,
                  language_id);
}

FontBuilder& FontBuilder::raw_name(std::uint16_t name_id, std::vector<std::uint8_t> bytes,
                                   std::uint16_t platform_id, std::uint16_t encoding_id,
                                   std::uint16_t language_id) {
  // Only the first custom name drops the defaults; later ones are added, even with an id already
  // present. A test that sets one name therefore gets a table with just that record.
  if (!m_custom_names) {
    m_names.clear();
    m_custom_names = true;
  }
  m_names.push_back({platform_id, encoding_id, language_id, name_id, std::move(bytes)});
  m_name_table = true;
  return *this;
}

FontBuilder& FontBuilder::no_name_table() {
  m_name_table = false;
  return *this;
}

FontBuilder& FontBuilder::post_format(int format) {
  if (format != 2 && format != 3)
    throw std::invalid_argument("FontBuilder: post format 2 or 3");
  m_post_format = format;
  return *this;
}

FontBuilder& FontBuilder::italic_angle(double degrees) {
  m_italic_angle = degrees;
  return *this;
}

FontBuilder& FontBuilder::units_per_em(std::uint16_t upem) {
  if (upem < 16 || upem > 16384)
    throw std::invalid_argument("FontBuilder: units per em 16..16384");
  m_upem = upem;
  return *this;
}

FontBuilder& FontBuilder::long_loca(bool on) {
  m_long_loca = on;
  return *this;
}

FontBuilder& FontBuilder::vertical_metrics(bool on) {
  m_vertical = on;
  return *this;
}

// Sorted and unique sizes give one record per size in ascending order. An empty list turns the
// table off.
FontBuilder& FontBuilder::hdmx(std::vector<std::uint8_t> ppems) {
  std::sort(ppems.begin(), ppems.end());
  ppems.erase(std::unique(ppems.begin(), ppems.end()), ppems.end());
  m_hdmx_ppems = std::move(ppems);
  return *this;
}

FontBuilder& FontBuilder::raw_table(const std::string& tag, std::vector<std::uint8_t> bytes) {
  if (tag.size() != 4)
    throw std::invalid_argument("FontBuilder: a tag has four characters");
  m_raw_tables[tag] = std::move(bytes);
  // Between this and without_table the later call wins: a raw table set after a removal comes
  // back, and one set before it is removed.
  std::erase(m_without, tag);
  return *this;
}

// Tags are not checked here; one that matches no table has no effect in build().
FontBuilder& FontBuilder::without_table(const std::string& tag) {
  m_without.push_back(tag);
  return *this;
}

std::vector<std::uint8_t> FontBuilder::build() const {
  // All cycles, unknown component names and bad matches throw here, before any table is written.
  const Builder glyphs(m_glyphs);
  const std::size_t n = glyphs.count();
  std::map<std::string, Bytes> tables;

  // Per-glyph facts.
  std::vector<GlyphStats> stats;
  std::vector<std::int16_t> lsbs;
  for (std::size_t i = 0; i < n; ++i) {
    stats.push_back(glyphs.stats(i));
    lsbs.push_back(glyphs.lsb(i));
  }
  // The union of all non-empty glyph bounds, used by head and OS/2. If every glyph is blank it
  // stays at zero.
  Box font_box;
  for (const auto& s : stats)
    font_box.add(s.box);

  // Integer division drops the fraction: 1000 units give 800 and -200, 1024 give 819 and -204.
  const std::int32_t ascender = m_upem * 4 / 5, descender = -(m_upem / 5);

  // glyf + loca.
  Sink glyf;
  // Ends up with one offset more than there are glyphs, because a glyph's length is the distance
  // to the next offset.
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < n; ++i) {
    offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
    glyf.bytes(glyphs.glyph_bytes(i));
    // Short loca stores offsets halved, so they must be even; padding to 4 guarantees it.
    glyf.pad(4);
  }
  offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
  // Halved offsets must fit 16 bits. A glyf table of 131068 bytes still fits as 65534, while
  // 131072 would need 65536 and switches to long offsets even if the caller did not ask for them.
  const bool long_loca = m_long_loca || offsets.back() / 2 > 0xFFFF;
  Sink loca;
  for (auto off : offsets)
    long_loca ? loca.u32(off) : loca.u16(off / 2);
  tables["glyf"] = glyf.take();
  tables["loca"] = loca.take();

  // head.
  {
    Sink head;
    head.u32(0x00010000);
    head.u32(0x00010000); // fontRevision 1.0
    head.u32(0);          // checkSumAdjustment, set last
    head.u32(0x5F0F3CF5);
    head.u16(m_hdmx_ppems.empty() ? 0x000B : 0x001F); // hdmx wants widths that may change
    head.u16(m_upem);
    // Dates take 64 bits, written as a zero high half and a low half. They are fixed, so the same
    // input gives the same bytes on every run.
    head.u32(0);
    head.u32(0xE2F9C2A0); // created, 2024-07-01
    head.u32(0);
    head.u32(0xE2F9C2A0); // modified
    head.i16(font_box.x_min);
    head.i16(font_box.y_min);
    head.i16(font_box.x_max);
    head.i16(font_box.y_max);
    head.u16(m_italic_angle != 0 ? 0x0002 : 0x0000); // macStyle
    head.u16(8);                                     // lowestRecPPEM
    head.i16(2);                                     // fontDirectionHint
    // Must match the width chosen for loca above, or a reader would misread every glyph offset.
    head.i16(long_loca ? 1 : 0);
    head.i16(0);
    tables["head"] = head.take();
  }

  // hhea + hmtx.
  std::size_t long_metrics = n;
  // Glyphs past the last full record reuse its advance, so equal advances at the end are stored
  // once. Advances 500, 600, 600, 600 leave two full records; at least one always stays.
  while (long_metrics > 1 &&
         m_glyphs[long_metrics - 1].advance == m_glyphs[long_metrics - 2].advance)
    --long_metrics;
  {
    std::uint16_t advance_max = 0;
    std::int32_t min_lsb = 0, min_rsb = 0, max_extent = 0;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
      // Blank glyphs count for the largest advance, so this comes before the skip; the bearings
      // and extents below cover only glyphs with an outline.
      advance_max = std::max(advance_max, m_glyphs[i].advance);
      if (stats[i].box.empty)
        continue;
      const std::int32_t width = stats[i].box.x_max - stats[i].box.x_min;
      // The default .notdef has advance 500, left bearing 50 and width 400, so its right bearing
      // is 50 and its extent 450.
      const std::int32_t rsb = m_glyphs[i].advance - lsbs[i] - width;
      const std::int32_t extent = lsbs[i] + width;
      // The first outlined glyph seeds the values. Starting from the zeros would hold both
      // minimums at 0 when every bearing is positive.
      if (!any) {
        min_lsb = lsbs[i];
        min_rsb = rsb;
        max_extent = extent;
        any = true;
      }
      min_lsb = std::min<std::int32_t>(min_lsb, lsbs[i]);
      min_rsb = std::min(min_rsb, rsb);
      max_extent = std::max(max_extent, extent);
    }
    Sink hhea;
    hhea.u32(0x00010000);
    hhea.i16(ascender);
    hhea.i16(descender);
    hhea.i16(0);
    hhea.u16(advance_max);
    hhea.i16(min_lsb);
    hhea.i16(min_rsb);
    hhea.i16(max_extent);
    if (m_italic_angle == 0) {
      hhea.i16(1);
      hhea.i16(0);
    } else {
      // The caret slope is given as rise and run. An angle of -12 degrees leans right, and with
      // 1000 units the run is 213; the minus sign makes it positive.
      hhea.i16(m_upem);
      hhea.i16(round_half_up(-std::tan(m_italic_angle * std::numbers::pi / 180.0) * m_upem));
    }
    hhea.i16(0);   // caretOffset
    hhea.zeros(8); // reserved
    hhea.i16(0);   // metricDataFormat
    hhea.u16(static_cast<std::uint32_t>(long_metrics));
    tables["hhea"] = hhea.take();

    Sink hmtx;
    // The first long_metrics glyphs get advance and bearing, the rest a bearing only. hhea must
    // carry the same count, or a reader would split the table wrongly.
    for (std::size_t i = 0; i < n; ++i) {
      if (i < long_metrics)
        hmtx.u16(m_glyphs[i].advance);
      hmtx.i16(lsbs[i]);
    }
    tables["hmtx"] = hmtx.take();
  }

  // maxp 1.0.
  {
    // Each maximum is taken by itself, so together they may describe no single glyph.
    GlyphStats max;
    for (const auto& s : stats) {
      max.points = std::max(max.points, s.points);
      max.contours = std::max(max.contours, s.contours);
      max.composite_points = std::max(max.composite_points, s.composite_points);
      max.composite_contours = std::max(max.composite_contours, s.composite_contours);
      max.components = std::max(max.components, s.components);
      max.depth = std::max(max.depth, s.depth);
    }
    Sink maxp;
    maxp.u32(0x00010000);
    maxp.u16(static_cast<std::uint32_t>(n));
    maxp.u16(max.points);
    maxp.u16(max.contours);
    maxp.u16(max.composite_points);
    maxp.u16(max.composite_contours);
    maxp.u16(2);       // maxZones
    maxp.zeros(2 * 6); // twilight, storage, fdefs, idefs, stack, instruction size
    maxp.u16(max.components);
    maxp.u16(max.depth);
    tables["maxp"] = maxp.take();
  }

  // cmap entries resolved to glyph ids, sorted.
  Entries entries;
  // Mappings are resolved even when no cmap is written, so a name without a glyph throws in that
  // case as well.
  for (const auto& [cp, glyph_name] : m_map)
    entries.emplace_back(cp, glyphs.id(glyph_name));
  // runs_of and the first and last character fields of OS/2 depend on this order.
  std::sort(entries.begin(), entries.end());

  // OS/2 version 4.
  {
    std::uint64_t advance_sum = 0, advance_count = 0;
    for (const auto& g : m_glyphs) {
      // Zero-width glyphs are left out of the average: advances 500, 0 and 700 give 600. If all
      // are zero, the count check below avoids a division by zero.
      if (g.advance == 0)
        continue;
      advance_sum += g.advance;
      ++advance_count;
    }
    std::uint32_t first = 0, last = 0;
    if (m_cmap && !entries.empty()) {
      // The fields have 16 bits, so a higher code point is reported as 0xFFFF. Without a cmap both
      // stay 0.
      first = std::min<std::uint32_t>(entries.front().first, 0xFFFF);
      last = std::min<std::uint32_t>(entries.back().first, 0xFFFF);
    }
    Sink os2;
    os2.u16(4);
    os2.i16(advance_count ? round_half_up(double(advance_sum) / double(advance_count)) : 0);
    os2.u16(400);
    os2.u16(5);
    os2.u16(0); // fsType: installable
    const std::int32_t sub = m_upem * 13 / 20, sub_off = m_upem * 3 / 20;
    // Size and offset, x before y, first for subscripts and then for superscripts. With 1000 units
    // these are 650, 650, 0, 150 and 650, 650, 0, 450.
    for (std::int32_t v : {sub, sub, 0, sub_off, sub, sub, 0, m_upem * 9 / 20})
      os2.i16(v);
    os2.i16(m_upem / 20);
    os2.i16(m_upem / 4);
    os2.i16(0);    // sFamilyClass
    os2.zeros(10); // panose
    os2.zeros(16); // ulUnicodeRange1..4
    os2.bytes({'T', 'E', 'S', 'T'});
    os2.u16(m_italic_angle != 0 ? 0x0001 : 0x0040); // ITALIC or REGULAR
    os2.u16(first);
    os2.u16(last);
    os2.i16(ascender);
    os2.i16(descender);
    os2.i16(0);
    // The Windows limits are at least the ascender and descender and grow to cover the tallest and
    // deepest glyph. The second is a positive distance downwards: with 1000 units and y_min -250
    // it is max(200, 250), so 250.
    os2.u16(static_cast<std::uint32_t>(std::max(ascender, font_box.y_max)));
    os2.u16(static_cast<std::uint32_t>(std::max(-descender, -font_box.y_min)));
    os2.zeros(8); // ulCodePageRange1..2
    os2.i16(m_upem / 2);
    os2.i16(m_upem * 7 / 10);
    os2.u16(0);
    os2.u16(0x20);
    os2.u16(0);
    tables["OS/2"] = os2.take();
  }

  // cmap.
  if (m_cmap) {
    auto order = m_cmap_tables;
    // The format wants subtable records ordered by platform and encoding. The sort works on a
    // copy, as build() is const, and equal pairs keep the order they were given in.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return std::pair(std::get<0>(a), std::get<1>(a)) < std::pair(std::get<0>(b), std::get<1>(b));
    });
    Sink cmap;
    cmap.u16(0);
    cmap.u16(static_cast<std::uint32_t>(order.size()));
    std::vector<Bytes> subtables;
    // Offsets count from the start of cmap, past the 4-byte header and 8 bytes per record: with
    // two records the first subtable starts at 20. The subtables are held back until all records
    // are written.
    std::uint32_t offset = static_cast<std::uint32_t>(4 + 8 * order.size());
    for (const auto& [platform, encoding, format] : order) {
      Bytes sub = format == 0   ? cmap_format0(entries)
                  : format == 4 ? cmap_format4(entries)
                                : cmap_format12(entries);
      cmap.u16(platform);
      cmap.u16(encoding);
      cmap.u32(offset);
      offset += static_cast<std::uint32_t>(sub.size());
      subtables.push_back(std::move(sub));
    }
    for (const auto& sub : subtables)
      cmap.bytes(sub);
    tables["cmap"] = cmap.take();
  }

  // name, format 0.
  if (m_name_table) {
    auto records = m_names;
    // Name records must be ordered by platform, encoding, language and name id. Being stable, the
    // sort keeps duplicates in the order they were added.
    std::stable_sort(records.begin(), records.end(), [](const NameSpec& a, const NameSpec& b) {
      return std::tie(a.platform_id, a.encoding_id, a.language_id, a.name_id) <
             std::tie(b.platform_id, b.encoding_id, b.language_id, b.name_id);
    });
    Sink name;
    name.u16(0);
    name.u16(static_cast<std::uint32_t>(records.size()));
    // Where the string area begins: three records give 6 + 36 = 42.
    name.u16(static_cast<std::uint32_t>(6 + 12 * records.size()));
    Sink strings;
    for (const auto& r : records) {
      if (r.bytes.size() > 0xFFFF)
        throw std::invalid_argument("FontBuilder: name too long");
      name.u16(r.platform_id);
      name.u16(r.encoding_id);
      name.u16(r.language_id);
      name.u16(r.name_id);
      name.u16(static_cast<std::uint32_t>(r.bytes.size()));
      // The string's offset inside that area is the size before its bytes are appended, so this
      // must come before the next line.
      name.u16(static_cast<std::uint32_t>(strings.size()));
      strings.bytes(r.bytes);
    }
    name.bytes(strings.take());
    tables["name"] = name.take();
  }

  // post.
  {
    Sink post;
    post.u32(m_post_format == 2 ? 0x00020000 : 0x00030000);
    // The angle is stored as 16.16 fixed point: -12 degrees becomes -786432.
    post.i32(static_cast<std::int32_t>(std::lround(m_italic_angle * 65536.0)));
    post.i16(-(m_upem / 10));
    post.i16(m_upem / 20);
    post.u32(0);
    post.zeros(16);
    if (m_post_format == 2) {
      post.u16(static_cast<std::uint32_t>(n));
      Sink strings;
      // Indices below this count mean a standard name; from here on they point into the strings
      // that follow. Both grow together in glyph order, so the first custom name is the first
      // string.
      std::uint32_t next = static_cast<std::uint32_t>(sfnt::detail::MAC_STANDARD_GLYPH_COUNT);
      for (const auto& g : m_glyphs) {
        if (auto index = sfnt::detail::mac_standard_glyph_index(g.name)) {
          post.u16(static_cast<std::uint32_t>(*index));
          continue;
        }
        // Each string is preceded by a single length byte.
        if (g.name.size() > 255)
          throw std::invalid_argument("FontBuilder: glyph name too long");
        post.u16(next++);
        strings.u8(static_cast<std::uint32_t>(g.name.size()));
        strings.bytes(Bytes(g.name.begin(), g.name.end()));
      }
      post.bytes(strings.take());
    }
    tables["post"] = post.take();
  }

  // vhea + vmtx: one advance of the em for every glyph.
  if (m_vertical) {
    std::int32_t min_tsb = 0, min_bsb = 0, max_extent = 0;
    bool any = false;
    std::vector<std::int16_t> tsbs;
    for (std::size_t i = 0; i < n; ++i) {
      const Box& b = stats[i].box;
      // The top bearing is measured down from the ascender. With 1000 units, a glyph from y 0 to
      // 700 has a top bearing of 100, a bottom bearing of 200 and an extent of 800.
      const std::int32_t tsb = b.empty ? 0 : ascender - b.y_max;
      tsbs.push_back(static_cast<std::int16_t>(tsb));
      if (b.empty)
        continue;
      const std::int32_t bsb = m_upem - tsb - (b.y_max - b.y_min);
      const std::int32_t extent = tsb + (b.y_max - b.y_min);
      if (!any) {
        min_tsb = tsb;
        min_bsb = bsb;
        max_extent = extent;
        any = true;
      }
      min_tsb = std::min(min_tsb, tsb);
      min_bsb = std::min(min_bsb, bsb);
      max_extent = std::max(max_extent, extent);
    }
    Sink vhea;
    vhea.u32(0x00010000);
    vhea.i16(ascender);
    vhea.i16(descender);
    vhea.i16(0);
    vhea.u16(m_upem);
    vhea.i16(min_tsb);
    vhea.i16(min_bsb);
    vhea.i16(max_extent);
    vhea.i16(0); // caretSlopeRise: vertical caret horizontal
    vhea.i16(1);
    vhea.i16(0);
    vhea.zeros(8);
    vhea.i16(0);
    // Only one full record follows in vmtx: glyph 0 carries the advance and all later glyphs share
    // it.
    vhea.u16(1);
    tables["vhea"] = vhea.take();
    Sink vmtx;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == 0)
        vmtx.u16(m_upem);
      vmtx.i16(tsbs[i]);
    }
    tables["vmtx"] = vmtx.take();
  }

  // hdmx: widths scaled linearly from the advances.
  if (!m_hdmx_ppems.empty()) {
    // A record is the size, the largest width and one byte per glyph, rounded up to a multiple of
    // 4. Three glyphs need 5 bytes and get 8, the last 3 being zeros.
    const std::size_t record_size = (n + 2 + 3) / 4 * 4;
    Sink hdmx;
    hdmx.u16(0);
    hdmx.i16(static_cast<std::int32_t>(m_hdmx_ppems.size()));
    hdmx.i32(static_cast<std::int32_t>(record_size));
    for (std::uint8_t ppem : m_hdmx_ppems) {
      Bytes widths;
      for (const auto& g : m_glyphs) {
        // An advance of 500 in a 1000-unit em is 6 pixels wide at size 12. Widths that do not fit
        // a byte are held at 255.
        const std::int32_t w = round_half_up(double(g.advance) * ppem / m_upem);
        widths.push_back(static_cast<std::uint8_t>(std::min(w, 255)));
      }
      hdmx.u8(ppem);
      hdmx.u8(widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end()));
      hdmx.bytes(widths);
      hdmx.zeros(record_size - 2 - n);
    }
    tables["hdmx"] = hdmx.take();
  }

  // Applied after all generated tables, so a raw table replaces its generated namesake without
  // changing what the others derived from the glyphs.
  for (const auto& [tag, bytes] : m_raw_tables)
    tables[tag] = bytes;
  for (const auto& tag : m_without)
    tables.erase(tag);

  // The file: directory sorted by tag, tables in the same order, 4-aligned.
  const auto count = static_cast<std::uint32_t>(tables.size());
  // The same halving-search values as in format 4, here with 16 bytes per entry: ten tables give
  // 128, 3 and 32.
  std::uint32_t search = 1, selector = 0;
  while (search * 2 <= count) {
    search *= 2;
    ++selector;
  }
  Sink file;
  file.u32(0x00010000);
  file.u16(count);
  file.u16(search * 16);
  file.u16(selector);
  file.u16(count * 16 - search * 16);
  // The first table starts right after the directory. 12 + 16 * count is a multiple of 4, so the
  // padding below keeps every table aligned.
  std::uint32_t offset = 12 + 16 * count;
  m_layout.clear();
  std::size_t head_offset = 0;
  bool has_head = false;
  // The map iterates in byte order of the tags, as the directory needs, so OS/2 comes before cmap.
  // The second loop must use this same order for the offsets to hold.
  for (const auto& [tag, bytes] : tables) {
    for (char ch : tag)
      file.u8(static_cast<std::uint8_t>(ch));
    file.u32(checksum(bytes));
    file.u32(offset);
    file.u32(static_cast<std::uint32_t>(bytes.size()));
    m_layout[tag] = {offset, static_cast<std::uint32_t>(bytes.size())};
    if (tag == "head") {
      head_offset = offset;
      // The adjustment fills bytes 8 to 11, so a shorter head has no room for it.
      has_head = bytes.size() >= 12;
    }
    // Must match the padding in the loop below; the directory and m_layout keep the length without
    // padding.
    offset += static_cast<std::uint32_t>((bytes.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, bytes] : tables) {
    file.bytes(bytes);
    file.pad(4);
  }
  Bytes out = file.take();
  // The checksum runs over the whole file while the adjustment is still zero. Storing the
  // difference makes the finished file add up to 0xB1B0AFBA. The directory keeps the checksum head
  // had with a zero field, as the format expects. A raw head keeps its own bytes, even if the sum
  // is then off.
  if (has_head && !m_raw_tables.contains("head")) {
    const std::uint32_t adjustment = 0xB1B0AFBA - checksum(out);
    // Stored highest byte first: the shifts are 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i)
      out[head_offset + 8 + i] = static_cast<std::uint8_t>(adjustment >> (24 - 8 * i));
  }
  return out;
}

// Gives each tag's offset and unpadded length from the latest build(); call that first.
std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> FontBuilder::table_layout() const {
  return m_layout;
}

} // namespace sfnt::testing
