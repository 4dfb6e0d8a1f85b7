/*
 * Reads and rewrites the glyph count and glyph maxima, with GlyphMaxima::each_field pairing each
 * member with its table field so that parsing, writing and merging cover the same set.
 */
#include "tables/maxp.h"

#include <algorithm>

namespace sfnt::detail {

void GlyphMaxima::raise_to(const GlyphMaxima& other) {
  each_field([&](std::uint16_t GlyphMaxima::*maximum, Field<std::uint16_t>) {
    this->*maximum = std::max(this->*maximum, other.*maximum);
  });
}

MaxpTable parse_maxp(ByteView table) {
  Reader r(table, "maxp tablosu");
  MaxpTable maxp;
  maxp.version = r.need_u32();
  maxp.num_glyphs = r.need_u16();
  if (maxp.num_glyphs == 0)
    throw Error("maxp tablosu bozuk: glif sayısı 0");
  if (maxp.version == MAXP_VERSION_1) {
    // The maxima are loaded at fixed offsets, so the full version 1.0 length must be there first.
    if (table.size() < MAXP_V1_LENGTH)
      r.fail();
    maxp.has_maxima = true;
    GlyphMaxima::each_field([&](std::uint16_t GlyphMaxima::*maximum, Field<std::uint16_t> field) {
      maxp.maxima.*maximum = load(table, field);
    });
  }
  return maxp;
}

Bytes write_maxp(ByteView table, std::uint16_t num_glyphs, const GlyphMaxima& maxima) {
  Writer w;
  w.bytes(table);
  w.patch(maxp::NUM_GLYPHS, num_glyphs);
  // In any other table only the glyph count is replaced and the maxima argument is ignored.
  if (table.size() >= MAXP_V1_LENGTH && load(table, maxp::VERSION) == MAXP_VERSION_1) {
    GlyphMaxima::each_field([&](std::uint16_t GlyphMaxima::*maximum, Field<std::uint16_t> field) {
      w.patch(field, maxima.*maximum);
    });
  }
  return w.take();
}

} // namespace sfnt::detail
