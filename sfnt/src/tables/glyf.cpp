/*
 * Converts glyph outlines between their glyf bytes and Glyph objects, and reads and writes the
 * loca offsets that locate them. Decoding reads the 10-byte header and then branches on the sign
 * of the contour count: positive for a simple outline, negative for a composite, zero for nothing
 * more. Encoding relies on check_storable having accepted the glyph, since the writers narrow
 * counts and coordinates with plain casts. Sizes, repeat counts and most composite flags are
 * worked out again from the data, so a decoded glyph may be written back with different bytes but
 * the same content.
 */
#include "tables/glyf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sfnt::detail {

namespace cf = component_flags;

namespace {

// Simple-glyph point flags.
constexpr std::uint8_t ON_CURVE = 0x01;
constexpr std::uint8_t X_SHORT = 0x02;
constexpr std::uint8_t Y_SHORT = 0x04;
constexpr std::uint8_t REPEAT = 0x08;
constexpr std::uint8_t X_SAME_OR_POSITIVE = 0x10;
constexpr std::uint8_t Y_SAME_OR_POSITIVE = 0x20;

// Flags the writer derives from the data; the rest are kept as given.
constexpr std::uint16_t DERIVED_COMPONENT_FLAGS =
    cf::ARG_1_AND_2_ARE_WORDS | cf::WE_HAVE_A_SCALE | cf::MORE_COMPONENTS |
    cf::WE_HAVE_AN_X_AND_Y_SCALE | cf::WE_HAVE_A_TWO_BY_TWO | cf::WE_HAVE_INSTRUCTIONS;
// Cleared on writing, whatever the component carries.
constexpr std::uint16_t RESERVED_COMPONENT_FLAGS = 0xE010;

std::string glyph_what(const std::string& name) {
  return "glyf tablosu ('" + name + "' glifi)";
}

[[noreturn]] void damaged(const std::string& name, const std::string& why) {
  throw Error(glyph_what(name) + " bozuk: " + why);
}

double f2dot14(std::uint16_t raw) {
  return static_cast<std::int16_t>(raw) / 16384.0;
}

// Coordinates are stored as differences from the previous point, so value runs on over the whole
// glyph. For a short delta same_bit is the sign, set for positive; for a long one it means that
// the coordinate is unchanged and no bytes are stored. Called once for x and once for y, each with
// its own pair of bits.
void decode_coordinates(Reader& r, const std::vector<std::uint8_t>& flags, std::uint8_t short_bit,
                        std::uint8_t same_bit, std::vector<GlyphPoint>& points, bool is_x) {
  std::int32_t value = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const std::uint8_t f = flags[i];
    if (f & short_bit) {
      const std::int32_t d = r.need_u8();
      value += (f & same_bit) ? d : -d;
    } else if (!(f & same_bit)) {
      value += r.need_i16();
    }
    (is_x ? points[i].x : points[i].y) = value;
  }
}

void decode_simple(Reader& r, std::int16_t contours, const std::string& name, Glyph& glyph) {
  glyph.end_points.resize(static_cast<std::size_t>(contours));
  for (std::size_t i = 0; i < glyph.end_points.size(); ++i) {
    glyph.end_points[i] = r.need_u16();
    // Strictly rising ends give every contour at least one point and make the last end the highest
    // point index.
    if (i > 0 && glyph.end_points[i] <= glyph.end_points[i - 1])
      damaged(name, "kontur sonları artan sırada değil");
  }
  // Ends hold point indexes, so ends 3 and 7 mean 8 points. Calling back() needs at least one
  // contour, which decode_glyph ensures.
  const std::size_t num_points = std::size_t{glyph.end_points.back()} + 1;
  const ByteView instructions = r.need_bytes(r.need_u16());
  glyph.instructions.assign(instructions.begin(), instructions.end());

  std::vector<std::uint8_t> flags;
  flags.reserve(num_points);
  while (flags.size() < num_points) {
    const std::uint8_t f = r.need_u8();
    std::size_t count = 1;
    // The byte after a REPEAT flag counts further copies: 3 there covers 4 points in all.
    if (f & REPEAT)
      count += r.need_u8();
    // A run must end within the points still missing, otherwise flags would outgrow glyph.points
    // and decode_coordinates would write past its end.
    if (count > num_points - flags.size())
      damaged(name, "nokta bayrakları nokta sayısını aşıyor");
    flags.insert(flags.end(), count, f);
  }
  glyph.points.resize(num_points);
  // All x deltas are stored before the first y delta, so these two calls must keep their order on
  // the shared reader.
  decode_coordinates(r, flags, X_SHORT, X_SAME_OR_POSITIVE, glyph.points, true);
  decode_coordinates(r, flags, Y_SHORT, Y_SAME_OR_POSITIVE, glyph.points, false);
  for (std::size_t i = 0; i < num_points; ++i)
    glyph.points[i].on_curve = flags[i] & ON_CURVE;
}

void decode_composite(Reader& r, std::span<const std::string> glyph_order, const std::string& name,
                      Glyph& glyph) {
  bool has_instructions = false;
  std::uint16_t flags = 0;
  do {
    Component c;
    flags = r.need_u16();
    const std::uint16_t glyph_id = r.need_u16();
    if (glyph_id >= glyph_order.size())
      damaged(name, "bileşen glif numarası " + std::to_string(glyph_id) + " geçersiz");
    c.glyph_name = glyph_order[glyph_id];
    // Kept as read, including the size and transform bits; encode_component replaces those when
    // writing.
    c.flags = flags;
    // Arguments are signed offsets when this flag is set and unsigned point numbers otherwise. The
    // byte 0xFF therefore reads as -1 in the first case and 255 in the second.
    const bool xy = flags & cf::ARGS_ARE_XY_VALUES;
    if (flags & cf::ARG_1_AND_2_ARE_WORDS) {
      c.x = xy ? std::int32_t{r.need_i16()} : std::int32_t{r.need_u16()};
      c.y = xy ? std::int32_t{r.need_i16()} : std::int32_t{r.need_u16()};
    } else {
      const std::uint8_t a = r.need_u8();
      const std::uint8_t b = r.need_u8();
      c.x = xy ? std::int32_t{static_cast<std::int8_t>(a)} : std::int32_t{a};
      c.y = xy ? std::int32_t{static_cast<std::int8_t>(b)} : std::int32_t{b};
    }
    // Whichever form is stored, the transform is expanded to four numbers, so later code finds the
    // y scale at index 3 for decoded glyphs. Should several of these flags be set, the first one
    // tested wins.
    if (flags & cf::WE_HAVE_A_SCALE) {
      const double s = f2dot14(r.need_u16());
      c.transform = {s, 0, 0, s};
    } else if (flags & cf::WE_HAVE_AN_X_AND_Y_SCALE) {
      const double sx = f2dot14(r.need_u16());
      const double sy = f2dot14(r.need_u16());
      c.transform = {sx, 0, 0, sy};
    } else if (flags & cf::WE_HAVE_A_TWO_BY_TWO) {
      const double xx = f2dot14(r.need_u16());
      const double xy_ = f2dot14(r.need_u16());
      const double yx = f2dot14(r.need_u16());
      const double yy = f2dot14(r.need_u16());
      c.transform = {xx, xy_, yx, yy};
    }
    // Collected over all components, because the instructions follow the last one and the flag may
    // sit on any of them.
    has_instructions = has_instructions || (flags & cf::WE_HAVE_INSTRUCTIONS);
    glyph.components.push_back(std::move(c));
  } while (flags & cf::MORE_COMPONENTS);
  if (has_instructions) {
    // Some fonts set the flag and end the glyph there; no instructions then.
    if (auto length = r.u16()) {
      const ByteView instructions = r.need_bytes(*length);
      glyph.instructions.assign(instructions.begin(), instructions.end());
    }
  }
}

bool fits_i16(std::int64_t v) {
  return v >= INT16_MIN && v <= INT16_MAX;
}

// Accepts -2 up to 32767 / 16384, just below 2; 2.0 itself scales to 32768 and throws. The
// condition is written as a negation so that NaN, which fails both comparisons, is rejected too.
std::uint16_t to_f2dot14(double v) {
  const double scaled = std::round(v * 16384.0);
  if (!(scaled >= INT16_MIN && scaled <= INT16_MAX))
    throw Error("Bileşen dönüşümü sınır dışında: " + std::to_string(v));
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled));
}

// The format wants all flags, then all x bytes, then all y bytes, while one pass over the points
// yields them together. The coordinates are therefore gathered in xs and ys and appended after the
// flags.
void encode_simple(const Glyph& glyph, Writer& w) {
  for (std::uint16_t end : glyph.end_points)
    w.u16(end);
  w.u16(static_cast<std::uint16_t>(glyph.instructions.size()));
  w.bytes(glyph.instructions);

  std::vector<std::uint8_t> flags;
  flags.reserve(glyph.points.size());
  Writer xs, ys;
  std::int32_t px = 0, py = 0;
  for (const GlyphPoint& p : glyph.points) {
    std::uint8_t f = p.on_curve ? ON_CURVE : 0;
    // The first point is relative to (0, 0).
    const std::int32_t dx = p.x - px, dy = p.y - py;
    px = p.x;
    py = p.y;
    if (dx == 0) {
      f |= X_SAME_OR_POSITIVE;
    } else if (dx >= -255 && dx <= 255) {
      // A short delta stores its magnitude in one byte and its sign in the flag: -7 becomes
      // X_SHORT with the byte 7, and +7 also sets X_SAME_OR_POSITIVE.
      f |= X_SHORT | (dx > 0 ? X_SAME_OR_POSITIVE : 0);
      xs.u8(static_cast<std::uint8_t>(std::abs(dx)));
    } else {
      // Needed even though check_storable has limited each coordinate: going from -20000 to 20000
      // is a step of 40000, which 16 signed bits cannot hold.
      if (!fits_i16(dx))
        throw Error("Glif koordinatları arasındaki fark çok büyük");
      xs.i16(static_cast<std::int16_t>(dx));
    }
    if (dy == 0) {
      f |= Y_SAME_OR_POSITIVE;
    } else if (dy >= -255 && dy <= 255) {
      f |= Y_SHORT | (dy > 0 ? Y_SAME_OR_POSITIVE : 0);
      ys.u8(static_cast<std::uint8_t>(std::abs(dy)));
    } else {
      if (!fits_i16(dy))
        throw Error("Glif koordinatları arasındaki fark çok büyük");
      ys.i16(static_cast<std::int16_t>(dy));
    }
    flags.push_back(f);
  }
  // Packs equal neighbouring flags. Five in a row become the flag with REPEAT and then 4, the
  // number of further copies; a run stops at 256 because that byte holds at most 255.
  for (std::size_t i = 0; i < flags.size();) {
    std::size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256)
      ++run;
    if (run > 1) {
      w.u8(flags[i] | REPEAT);
      w.u8(static_cast<std::uint8_t>(run - 1));
    } else {
      w.u8(flags[i]);
    }
    i += run;
  }
  w.bytes(xs.data());
  w.bytes(ys.data());
}

// Picks the shortest stored form that keeps the transform. A four-number identity {1, 0, 0, 1}
// needs none, and {0.5, 0, 0, 0.5} needs one scale. The default case reads t[3], so the list must
// have four numbers there, as check_storable demands.
std::uint16_t transform_flag(const std::vector<double>& t) {
  switch (t.size()) {
  case 0:
    return 0;
  case 1:
    return cf::WE_HAVE_A_SCALE;
  case 2:
    return t[0] == t[1] ? cf::WE_HAVE_A_SCALE : cf::WE_HAVE_AN_X_AND_Y_SCALE;
  default:
    if (t[1] != 0 || t[2] != 0)
      return cf::WE_HAVE_A_TWO_BY_TWO;
    if (t[0] == t[3])
      return t[0] == 1 ? 0 : cf::WE_HAVE_A_SCALE;
    return cf::WE_HAVE_AN_X_AND_Y_SCALE;
  }
}

void encode_component(const Component& c, bool more, bool instructions, std::uint16_t glyph_id,
                      Writer& w) {
  const bool xy = c.flags & cf::ARGS_ARE_XY_VALUES;
  // The byte range depends on what the arguments mean: 200 fits as a point number but needs a word
  // as an offset.
  const bool bytes = xy ? (c.x >= INT8_MIN && c.x <= INT8_MAX && c.y >= INT8_MIN && c.y <= INT8_MAX)
                        : (c.x >= 0 && c.x <= UINT8_MAX && c.y >= 0 && c.y <= UINT8_MAX);
  const std::uint16_t scale = transform_flag(c.transform);
  std::uint16_t flags = c.flags & ~(DERIVED_COMPONENT_FLAGS | RESERVED_COMPONENT_FLAGS);
  flags |= scale;
  if (!bytes)
    flags |= cf::ARG_1_AND_2_ARE_WORDS;
  if (more)
    flags |= cf::MORE_COMPONENTS;
  if (instructions)
    flags |= cf::WE_HAVE_INSTRUCTIONS;
  w.u16(flags);
  w.u16(glyph_id);
  if (bytes) {
    // The cast keeps the low bits, so an offset of -1 is stored as 0xFF and decode_composite
    // extends its sign again.
    w.u8(static_cast<std::uint8_t>(c.x));
    w.u8(static_cast<std::uint8_t>(c.y));
  } else {
    w.u16(static_cast<std::uint16_t>(c.x));
    w.u16(static_cast<std::uint16_t>(c.y));
  }
  const std::vector<double>& t = c.transform;
  if (scale == cf::WE_HAVE_A_SCALE) {
    w.u16(to_f2dot14(t[0]));
  } else if (scale == cf::WE_HAVE_AN_X_AND_Y_SCALE) {
    w.u16(to_f2dot14(t[0]));
    // The y scale is the second number of a two-number transform but the last of a four-number
    // one.
    w.u16(to_f2dot14(t.size() == 2 ? t[1] : t[3]));
  } else if (scale == cf::WE_HAVE_A_TWO_BY_TWO) {
    for (double v : t)
      w.u16(to_f2dot14(v));
  }
}

} // namespace

std::vector<std::uint32_t> parse_loca(ByteView loca, std::uint16_t num_glyphs,
                                      std::int16_t index_to_loc_format, std::size_t glyf_length) {
  if (index_to_loc_format != 0 && index_to_loc_format != 1)
    throw Error("head tablosu bozuk: indexToLocFormat " + std::to_string(index_to_loc_format));
  const bool is_short = index_to_loc_format == 0;
  // One entry more than there are glyphs: each glyph ends where the next begins, and the extra
  // entry ends the last one. Two equal neighbours mean a glyph without data.
  const std::size_t count = std::size_t{num_glyphs} + 1;
  if (loca.size() < count * (is_short ? 2 : 4))
    throw Error("loca tablosu bozuk: glif sayısına göre kısa");
  std::vector<std::uint32_t> offsets(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Short entries hold half the offset, so a stored 300 means byte 600.
    offsets[i] = is_short ? std::uint32_t{load_u16(loca, 2 * i)} * 2 : load_u32(loca, 4 * i);
    if (i > 0 && offsets[i] < offsets[i - 1])
      throw Error("loca tablosu bozuk: " + std::to_string(i) + ". konum azalıyor");
  }
  // The offsets never decrease, so checking the last one covers them all.
  if (offsets.back() > glyf_length)
    throw Error("loca tablosu bozuk: glif verisi glyf tablosunun dışına taşıyor");
  return offsets;
}

bool loca_fits_short(const std::vector<std::uint32_t>& offsets) {
  // The largest short offset is 65535 * 2 = 131070.
  return std::all_of(offsets.begin(), offsets.end(),
                     [](std::uint32_t o) { return o % 2 == 0 && o / 2 <= UINT16_MAX; });
}

Bytes write_loca(const std::vector<std::uint32_t>& offsets, bool short_format) {
  // Stored straight into place: loca has an entry per glyph.
  const std::size_t size = short_format ? 2 : 4;
  Bytes out(offsets.size() * size);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // Halving drops the low bit and the short form keeps only 16 bits, so short_format is right
    // only for offsets that pass loca_fits_short.
    const std::uint32_t v = short_format ? offsets[i] / 2 : offsets[i];
    // Writes the highest byte first: with size 2, 0x1234 is shifted by 8 for 0x12 and then by 0
    // for 0x34.
    for (std::size_t k = 0; k < size; ++k)
      out[i * size + k] = static_cast<std::uint8_t>(v >> (8 * (size - 1 - k)));
  }
  return out;
}

std::optional<GlyphHeader> read_glyph_header(ByteView data, const std::string& name) {
  if (data.empty())
    return std::nullopt;
  // The header is the contour count and four box values, 2 bytes each.
  if (data.size() < 10)
    damaged(name, "glif başlığı kısa");
  return GlyphHeader{
      static_cast<std::int16_t>(load_u16(data, 0)),
      {static_cast<std::int16_t>(load_u16(data, 2)), static_cast<std::int16_t>(load_u16(data, 4)),
       static_cast<std::int16_t>(load_u16(data, 6)), static_cast<std::int16_t>(load_u16(data, 8))}};
}

// Empty data gives a default Glyph, and a contour count of zero gives one with only its header
// fields set. The box is copied as stored, not computed from the points.
Glyph decode_glyph(ByteView data, std::span<const std::string> glyph_order,
                   const std::string& name) {
  Glyph glyph;
  const auto header = read_glyph_header(data, name);
  if (!header)
    return glyph;
  glyph.number_of_contours = header->number_of_contours;
  glyph.x_min = header->bounds.x_min;
  glyph.y_min = header->bounds.y_min;
  glyph.x_max = header->bounds.x_max;
  glyph.y_max = header->bounds.y_max;
  Reader r(data, glyph_what(name));
  r.skip(10);
  if (glyph.number_of_contours > 0)
    decode_simple(r, glyph.number_of_contours, name, glyph);
  else if (glyph.number_of_contours < 0)
    decode_composite(r, glyph_order, name, glyph);
  return glyph;
}

void check_storable(const Glyph& glyph, const std::string& name) {
  const std::string what = "'" + name + "' glifi saklanamaz: ";
  if (glyph.is_composite()) {
    if (glyph.components.empty())
      throw Error(what + "bileşeni yok");
    for (const Component& c : glyph.components) {
      if (c.glyph_name.empty())
        throw Error(what + "bileşen adı boş");
      const std::size_t n = c.transform.size();
      // Three numbers must be refused here, because transform_flag treats every length above two
      // as a full matrix.
      if (n != 0 && n != 1 && n != 2 && n != 4)
        throw Error(what + "dönüşüm 1, 2 ya da 4 sayı olmalı");
      const bool xy = c.flags & cf::ARGS_ARE_XY_VALUES;
      const bool fits = xy ? fits_i16(c.x) && fits_i16(c.y)
                           : c.x >= 0 && c.x <= UINT16_MAX && c.y >= 0 && c.y <= UINT16_MAX;
      if (!fits)
        throw Error(what + "bileşen konumu 16 bite sığmıyor");
      // Called only for its range check; the converted value is dropped.
      for (double v : c.transform)
        to_f2dot14(v);
    }
    if (glyph.instructions.size() > UINT16_MAX)
      throw Error(what + "komutlar çok uzun");
    return;
  }
  if (glyph.number_of_contours != static_cast<std::int64_t>(glyph.end_points.size()))
    throw Error(what + "kontur sayısı kontur sonlarına uymuyor");
  if (std::any_of(glyph.points.begin(), glyph.points.end(),
                  [](const GlyphPoint& p) { return p.cubic; }))
    throw Error(what + "kübik eğriler TrueType glifinde saklanamaz");
  // encode_glyph writes no bytes for a glyph without contours, so the remaining limits do not
  // apply.
  if (glyph.end_points.empty()) {
    if (!glyph.points.empty())
      throw Error(what + "noktaları var ama konturu yok");
    return;
  }
  // The count is stored in a signed field whose negative values mark composites, hence the signed
  // limit.
  if (glyph.end_points.size() > INT16_MAX)
    throw Error(what + "çok fazla kontur");
  for (std::size_t i = 1; i < glyph.end_points.size(); ++i)
    if (glyph.end_points[i] <= glyph.end_points[i - 1])
      throw Error(what + "kontur sonları artan sırada değil");
  // The point count is not stored; a decoder derives it from the last end, so the two must agree
  // exactly.
  if (std::size_t{glyph.end_points.back()} + 1 != glyph.points.size())
    throw Error(what + "kontur sonları nokta sayısına uymuyor");
  for (const GlyphPoint& p : glyph.points)
    if (!fits_i16(p.x) || !fits_i16(p.y))
      throw Error(what + "koordinat 16 bite sığmıyor");
  if (glyph.instructions.size() > UINT16_MAX)
    throw Error(what + "komutlar çok uzun");
}

Bytes encode_glyph(const Glyph& glyph, const Bounds16& bounds,
                   const std::function<std::uint16_t(const std::string&)>& glyph_id) {
  const bool composite = glyph.is_composite();
  if (!composite && glyph.end_points.empty())
    return {};
  Writer w;
  // Composites are written with -1, whatever negative count was read.
  w.i16(composite ? std::int16_t{-1} : static_cast<std::int16_t>(glyph.end_points.size()));
  w.i16(bounds.x_min);
  w.i16(bounds.y_min);
  w.i16(bounds.x_max);
  w.i16(bounds.y_max);
  if (composite) {
    const bool instructions = !glyph.instructions.empty();
    for (std::size_t i = 0; i < glyph.components.size(); ++i) {
      const bool last = i + 1 == glyph.components.size();
      const Component& c = glyph.components[i];
      // Only the last component carries the instructions flag, although decode_composite accepts
      // it on any. An exception from glyph_id leaves the function before anything is returned.
      encode_component(c, !last, last && instructions, glyph_id(c.glyph_name), w);
    }
    if (instructions) {
      w.u16(static_cast<std::uint16_t>(glyph.instructions.size()));
      w.bytes(glyph.instructions);
    }
  } else {
    encode_simple(glyph, w);
  }
  // Padding also keeps the lengths even, so offsets built by adding them up from zero do not rule
  // out short loca entries by being odd.
  w.pad_to(4);
  return w.take();
}

} // namespace sfnt::detail
