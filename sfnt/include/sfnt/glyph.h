#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfnt {

// Composite flags of the TrueType glyf format.
namespace component_flags {
inline constexpr std::uint16_t ARG_1_AND_2_ARE_WORDS = 0x0001;
inline constexpr std::uint16_t ARGS_ARE_XY_VALUES = 0x0002;
inline constexpr std::uint16_t ROUND_XY_TO_GRID = 0x0004;
inline constexpr std::uint16_t WE_HAVE_A_SCALE = 0x0008;
inline constexpr std::uint16_t MORE_COMPONENTS = 0x0020;
inline constexpr std::uint16_t WE_HAVE_AN_X_AND_Y_SCALE = 0x0040;
inline constexpr std::uint16_t WE_HAVE_A_TWO_BY_TWO = 0x0080;
inline constexpr std::uint16_t WE_HAVE_INSTRUCTIONS = 0x0100;
inline constexpr std::uint16_t USE_MY_METRICS = 0x0200;
inline constexpr std::uint16_t OVERLAP_COMPOUND = 0x0400;
inline constexpr std::uint16_t SCALED_COMPONENT_OFFSET = 0x0800;
inline constexpr std::uint16_t UNSCALED_COMPONENT_OFFSET = 0x1000;
} // namespace component_flags

// One component of a composite glyph, naming the glyph it draws.
struct Component {
  std::string glyph_name;
  // Offset in font units; when ARGS_ARE_XY_VALUES is clear these are the
  // parent and child point numbers of a point-matched component instead.
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Empty: no transform. Read from a font it is the 2x2 matrix
  // {xx, xy, yx, yy} (one value repeated for a uniform scale). The writer
  // accepts 1 (scale), 2 (x and y scale) or 4 numbers.
  std::vector<double> transform;
  // The stored flags. The writer derives ARG_1_AND_2_ARE_WORDS,
  // MORE_COMPONENTS, WE_HAVE_INSTRUCTIONS and the scale bits from the data.
  std::uint16_t flags = 0;
};

struct GlyphPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool on_curve = true;
  // An off-curve point of a cubic curve: such points come in pairs between
  // on-curve points. Outlines of PostScript (CFF) fonts have them; glyf
  // cannot store them.
  bool cubic = false;
};

// A glyph of the outline table. number_of_contours is 0 for a glyph without
// outline, the contour count of a simple glyph, and negative (-1) for a
// composite. A font with CFF outlines gives its glyphs as simple glyphs
// with cubic points, and takes composites of its glyphs (placed at offsets)
// as new glyphs, which it stores as the components' outlines.
struct Glyph {
  std::int16_t number_of_contours = 0;
  // Bounding box as stored in the glyph header; the writer recomputes it.
  std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  // Simple glyphs: index of the last point of each contour, and the points.
  std::vector<std::uint16_t> end_points;
  std::vector<GlyphPoint> points;
  // Composite glyphs: components in order.
  std::vector<Component> components;
  std::vector<std::uint8_t> instructions;

  bool is_composite() const { return number_of_contours < 0; }
};

} // namespace sfnt
