#pragma once

// What the planning of letters measures a font by, measured once per run
// rather than once per letter: its guide lines, its pixel grid, how its own
// cedilla letters attach theirs and the measures of the mark checks. All of
// it is read through the source's own map, which no letter built changes.

#include <optional>
#include <set>

#include "font_access.h"
#include "letters/guide_lines.h"
#include "letters/mark_checks.h"
#include "letters/pixel_grid.h"

namespace turkify {

class FontFacts {
public:
  // `font` must outlive the facts; the map is copied.
  FontFacts(const sfnt::Font& font, CodepointMap source_cmap);

  const std::set<ContourKey>& guides();
  const std::optional<PixelGrid>& pixel_grid();
  bool own_cedillas_attached();
  const FontMeasures& measures();

private:
  const sfnt::Font& m_font;
  CodepointMap m_cmap;
  std::optional<std::set<ContourKey>> m_guides;
  std::optional<std::optional<PixelGrid>> m_pixel_grid;
  std::optional<bool> m_own_cedillas_attached;
  std::optional<FontMeasures> m_measures;
};

} // namespace turkify
