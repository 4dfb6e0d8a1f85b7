#pragma once

// The new letters' kerning as the designer would have made it: each pair
// the base takes part in keeps the base pair's closest approach between
// the two glyphs' ink, measured on the real outlines by height band.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "font_access.h"
#include "sfnt/kerning.h"

namespace turkify {

// The leftmost and rightmost ink of a glyph in each horizontal band of
// `band_height` font units, from the band `first_band` up.
struct InkProfile {
  int first_band = 0;
  double band_height = 1;
  std::vector<double> left;  // NaN where the band holds no ink
  std::vector<double> right; // NaN where the band holds no ink
  double advance = 0;
  bool empty() const { return left.empty(); }
  bool has_ink(int band) const;
};

InkProfile ink_profile(const std::vector<sfnt::PenStep>& steps, double band_height, double advance);

// Which ink of a pair a distance is measured between: any, or only where
// at least one side's edge is not its model's (a new mark's ink).
struct ModelInk {
  const InkProfile* left = nullptr;  // the left glyph's model
  const InkProfile* right = nullptr; // the right glyph's model
};

// The closest approach of `left`'s ink to `right`'s when `right` follows
// `left` with kerning `value`: the distance between their band edges, in
// the plane; negative by the overlap where they overlap in one band. Bands
// farther apart than `reach` do not count. With `marks`, only the edges of
// which one is not its model's. None when no edges are near enough.
std::optional<double> closest_approach(const InkProfile& left, const InkProfile& right,
                                       double value, double reach, const ModelInk* marks = nullptr);

// A glyph added to the font with the glyph it was made from. `cut` marks a
// glyph made by taking ink away (ı from i), which may kern tighter than
// its model where the removed ink set the model's kerning.
struct NewGlyph {
  std::string name;
  std::string model;
  bool cut = false;
  bool capital = false;
};

// Measures pairs on the font's outlines and chooses the new glyphs' values.
class KerningDesigner {
public:
  KerningDesigner(const sfnt::Font& font, const CodepointMap& cmap,
                  const std::vector<NewGlyph>& glyphs);

  // The value for the pairs of a slot: the loosest any of its pairs needs,
  // counting on each side only the glyphs of everyday text where the side
  // has any (a phonetic letter in o's class does not loosen o's pairs).
  std::int16_t choose(const sfnt::KerningSlot& slot);
  // The value one pair needs, from its models' pair with `value`.
  int pair_value(std::uint16_t left, std::uint16_t right, int value);

  // The new glyphs given a value other than their model's.
  const std::set<std::string>& made() const { return m_made; }

private:
  const InkProfile& profile(std::uint16_t glyph);
  std::uint16_t model_of(std::uint16_t glyph) const;
  std::optional<double> approach(std::uint16_t left, std::uint16_t right, double value);
  int marked_value(std::uint16_t left, std::uint16_t right, int value, double base_approach);
  int cut_value(std::uint16_t left, std::uint16_t right, bool cut_on_right, int value,
                double base_approach);
  std::optional<std::uint16_t> matching_letter(std::uint16_t cut, bool left_side);
  std::optional<double> mark_clearance(std::uint16_t partner, bool partner_left, bool capital);

  const sfnt::Font& m_font;
  const CodepointMap& m_cmap;
  sfnt::PairKerning m_kerning;
  double m_band_height;
  double m_reach;
  double m_em;
  std::map<std::uint16_t, std::uint16_t> m_models; // new glyph to model
  std::set<std::uint16_t> m_cut;
  std::set<std::uint16_t> m_capital;
  std::set<std::uint16_t> m_rare; // mapped only from phonetic and rare Latin letters
  std::map<std::uint16_t, InkProfile> m_profiles;
  std::map<std::tuple<std::uint16_t, bool, bool>, std::optional<double>> m_clearances;
  std::set<std::string> m_made;
};

// The new glyphs join the font's kerning (kern, GPOS) and mark tables as
// their models' clones with values chosen by KerningDesigner, taking marks
// at `own_anchors` (by glyph name) where given instead of their models'. Gives the
// names of the glyphs whose kerning was made rather than copied. The
// letters the font maps (the new ones too) are the measures' witnesses.
using OwnAnchors = std::map<std::string, std::vector<sfnt::BaseAnchor>>;
std::set<std::string> join_kerning_as_designer(sfnt::Font& font,
                                               const std::vector<NewGlyph>& glyphs,
                                               const OwnAnchors& own_anchors = {});

} // namespace turkify
