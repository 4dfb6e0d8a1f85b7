#pragma once

// Pixel fonts: every point of their letters on one grid of squares. A mark
// set on such a letter keeps to the grid, and stands at least one square
// clear of the base (as i's dot does), never touching it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font_access.h"

namespace turkify {

struct PixelGrid {
  int step = 0; // the square's side, in font units
  bool operator==(const PixelGrid&) const = default;
};

// The smallest square a pixel font may have, of the em: finer grids are
// those of outline fonts' rounding.
inline constexpr double MIN_PIXEL_SHARE = 0.03;
// The share of the letters' points that must lie on the grid (within a
// unit): a font may have the odd point off it.
inline constexpr double ON_GRID_SHARE = 0.95;

// The grid of a set of coordinates (each axis's values of the letters'
// points), or none.
std::optional<PixelGrid> grid_of(const std::vector<int>& xs, const std::vector<int>& ys,
                                 double units_per_em);
// The grid of the font's letters that the map names, or none.
std::optional<PixelGrid> _pixel_grid(const sfnt::Font& font, const CodepointMap& cmap);

// `offset` moved onto the grid, and for a mark above raised by whole squares
// until its ink (`mark`, before the offset) stands a square clear of the
// base's top.
Offset on_grid(const PixelGrid& grid, Offset offset, const Bounds& mark, const Bounds& base,
               bool above);

} // namespace turkify
