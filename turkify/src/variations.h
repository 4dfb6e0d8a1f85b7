#pragma once

// Variable fonts: a new glyph varies as the glyphs it was made from. At the
// peak of every region their variations use, the glyph is made again by the
// same placement on the font as it stands there; the differences from the
// default become the glyph's own variations, as a variation model would
// write them.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion.h"
#include "font_access.h"
#include "sfnt/variation.h"

namespace turkify {

using PointOffsets = std::vector<std::pair<double, double>>;

// Pure arithmetic, no font inside.

// The regions in the order a variation model writes them: fewer axes
// first, those whose peaks lie on single-axis masters' values before the
// others, then by axis, side and distance from the default. Regions
// without a peak are left out.
std::vector<sfnt::VariationRegion> model_order(std::vector<sfnt::VariationRegion> regions);
// Regions that make a glyph exact at each of `locations` where no region
// peaks: peaking there and reaching, on each axis, to the nearest peak,
// location or axis end on either side.
std::vector<sfnt::VariationRegion>
regions_for_locations(const std::vector<sfnt::VariationRegion>& regions,
                      const std::vector<std::vector<double>>& locations);
// The delta of each (ordered) region, such that the deltas together give
// the offsets at every region's peak: solved exactly where the regions
// allow it, else each the offset at its peak minus what the regions before
// it give there.
std::vector<PointOffsets> model_deltas(const std::vector<sfnt::VariationRegion>& regions,
                                       const std::vector<PointOffsets>& at_peaks);
// The location of a region's peak.
std::vector<double> peak_of(const sfnt::VariationRegion& region);

// On a font.

// Makes the glyph again from the font as it stands at a location; none when
// it cannot be made there.
using Remake = std::function<std::optional<sfnt::Glyph>(const sfnt::Font&)>;

// Gives `name`, a glyph just added, the variations of `sources` (the glyphs
// it was made from): its points or component offsets where `remake` puts
// them at each region's peak, and at each named instance and axis end, so
// that the glyph is exact where the font is most used. A font that does not
// vary is left as it is.
// `more_regions`: further regions the glyph's placement depends on.
void _vary_new_glyph(sfnt::Font& font, const std::string& name,
                     const std::vector<std::string>& sources, const Remake& remake,
                     std::vector<sfnt::VariationRegion> more_regions = {});

// The two kinds of new letter. On failure the glyph is taken out again and
// the error passed on.
void _vary_composite(sfnt::Font& font, const CodepointMap& cmap, const Recipe& recipe,
                     const TurkishChar& letter, Placement placement, const CompositePlan& plan);
// A letter whose mark was taken from the font's outlines: the mark glyph
// and the letter, the mark taken again on each master.
void _vary_derived_letter(sfnt::Font& font, const CodepointMap& source_cmap, const Recipe& recipe,
                          const std::string& base_name, const std::string& mark_name,
                          const std::string& glyph_name, const std::string& model);
void _vary_dotless_i(sfnt::Font& font, const CodepointMap& cmap, const std::string& name,
                     const std::string& i_name);

} // namespace turkify
