/*
 * Measures each fact about the font when it is first asked for and keeps it; later calls return
 * the stored value, by reference for all but the cedilla answer.
 */
#include "letters/font_facts.h"

#include <utility>

#include "letters/cedilla_foot.h"

namespace turkify {

FontFacts::FontFacts(const sfnt::Font& font, CodepointMap source_cmap)
    : m_font(font), m_cmap(std::move(source_cmap)) {}

const std::set<ContourKey>& FontFacts::guides() {
  if (!m_guides) {
    m_guides = _guide_contours(m_font, m_cmap);
  }
  return *m_guides;
}

const std::optional<PixelGrid>& FontFacts::pixel_grid() {
  // The outer optional tells "not measured yet" from "measured, no grid", so a missing grid is not
  // searched for again.
  if (!m_pixel_grid) {
    m_pixel_grid = _pixel_grid(m_font, m_cmap);
  }
  return *m_pixel_grid;
}

bool FontFacts::own_cedillas_attached() {
  if (!m_own_cedillas_attached) {
    m_own_cedillas_attached = _own_cedillas_attached(m_font, m_cmap);
  }
  return *m_own_cedillas_attached;
}

const FontMeasures& FontFacts::measures() {
  if (!m_measures) {
    m_measures = measure_font(m_font, m_cmap, guides());
  }
  return *m_measures;
}

} // namespace turkify
