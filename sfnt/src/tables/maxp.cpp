#include "tables/maxp.h"

#include <algorithm>

namespace sfnt::detail {

void GlyphMaxima::raise_to(const GlyphMaxima& other) {
  max_points = std::max(max_points, other.max_points);
  max_contours = std::max(max_contours, other.max_contours);
  max_composite_points = std::max(max_composite_points, other.max_composite_points);
  max_composite_contours = std::max(max_composite_contours, other.max_composite_contours);
  max_size_of_instructions = std::max(max_size_of_instructions, other.max_size_of_instructions);
  max_component_elements = std::max(max_component_elements, other.max_component_elements);
  max_component_depth = std::max(max_component_depth, other.max_component_depth);
}

MaxpTable parse_maxp(ByteView maxp) {
  Reader r(maxp, "maxp tablosu");
  MaxpTable table;
  table.version = r.need_u32();
  table.num_glyphs = r.need_u16();
  if (table.num_glyphs == 0)
    throw Error("maxp tablosu bozuk: glif sayısı 0");
  if (table.version == MAXP_VERSION_1) {
    if (maxp.size() < MAXP_V1_LENGTH)
      r.fail();
    table.has_maxima = true;
    GlyphMaxima& m = table.maxima;
    m.max_points = load_u16(maxp, 6);
    m.max_contours = load_u16(maxp, 8);
    m.max_composite_points = load_u16(maxp, 10);
    m.max_composite_contours = load_u16(maxp, 12);
    m.max_size_of_instructions = load_u16(maxp, 26);
    m.max_component_elements = load_u16(maxp, 28);
    m.max_component_depth = load_u16(maxp, 30);
  }
  return table;
}

Bytes write_maxp(ByteView maxp, std::uint16_t num_glyphs, const GlyphMaxima& maxima) {
  Writer w;
  w.bytes(maxp);
  w.patch_u16(4, num_glyphs);
  if (maxp.size() >= MAXP_V1_LENGTH && load_u32(maxp, 0) == MAXP_VERSION_1) {
    w.patch_u16(6, maxima.max_points);
    w.patch_u16(8, maxima.max_contours);
    w.patch_u16(10, maxima.max_composite_points);
    w.patch_u16(12, maxima.max_composite_contours);
    w.patch_u16(26, maxima.max_size_of_instructions);
    w.patch_u16(28, maxima.max_component_elements);
    w.patch_u16(30, maxima.max_component_depth);
  }
  return w.take();
}

} // namespace sfnt::detail
