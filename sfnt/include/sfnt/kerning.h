#pragma once

// Kerning values of glyphs added to a font chosen by the caller instead of
// copied from their models, and the kerning a shaper gives a pair.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sfnt/layout.h"

namespace sfnt {

// One horizontal kerning value that the pairs of `lefts` with `rights` share
// once the clones have joined their models' pairs: a kern pair, a GPOS pair
// record, or a cell of a GPOS class matrix. At least one side holds a clone.
// `value` is what the models' pair has (the x advance of the first glyph).
struct KerningSlot {
  std::span<const std::uint16_t> lefts;
  std::span<const std::uint16_t> rights;
  std::int16_t value = 0;
};

// The value the slot's pairs take. A clone whose values all come back as its
// model's stays in its model's class; otherwise it gets a class of its own.
using KerningChooser = std::function<std::int16_t(const KerningSlot&)>;

// clone_glyph_layout with the clones' kerning values chosen by `chooser`.
// Pairs of the models and of other glyphs keep their values and bytes;
// where a table cannot be rewritten it is kept as clone_glyph_layout keeps
// it. A chooser that gives every slot its value leaves the result equal to
// clone_glyph_layout's.
std::vector<std::string> clone_glyph_layout(Font& font, std::span<const GlyphClone> clones,
                                            const KerningChooser& chooser);
std::optional<std::vector<std::uint8_t>> clone_in_kern(std::span<const std::uint8_t> kern,
                                                       std::span<const GlyphClone> clones,
                                                       const KerningChooser& chooser);
std::optional<std::vector<std::uint8_t>> clone_in_gpos(std::span<const std::uint8_t> gpos,
                                                       std::span<const GlyphClone> clones,
                                                       const KerningChooser& chooser);

// The horizontal kerning a shaper gives `left` followed by `right`: the sum
// over GPOS pair adjustment lookups of the x advance for the first glyph in
// the first subtable that takes the pair, when GPOS has such lookups; else
// the sum of the kern table's format 0 pairs. Read once; a damaged table
// reads as having no pairs, and nothing throws after construction.
class PairKerning {
public:
  explicit PairKerning(const Font& font);
  ~PairKerning();
  PairKerning(PairKerning&&) noexcept;
  PairKerning& operator=(PairKerning&&) noexcept;

  // None when no table names the pair.
  std::optional<int> value(std::uint16_t left, std::uint16_t right) const;

private:
  struct Tables;
  std::unique_ptr<Tables> m_tables;
};

} // namespace sfnt
