#pragma once

// The item variation store of GDEF: the deltas that move anchors and other
// layout values of a variable font, each reached by an (outer, inner) index.

#include <cstdint>
#include <optional>
#include <vector>

#include "bytes.h"
#include "sfnt/variation.h"

namespace sfnt::detail::layout {

class ItemVariations {
public:
  // GDEF's store (version 1.3); an empty store without one. Throws Error
  // for a damaged table.
  explicit ItemVariations(ByteView gdef);

  bool empty() const { return m_regions.empty(); }
  const std::vector<VariationRegion>& regions() const { return m_regions; }
  // The delta of one item at a normalized location; 0 for an index the
  // store lacks.
  double delta(std::uint16_t outer, std::uint16_t inner, const std::vector<double>& location) const;

private:
  ByteView m_store;
  std::vector<VariationRegion> m_regions;
  std::vector<std::uint32_t> m_data; // offsets of the item variation data
};

} // namespace sfnt::detail::layout
