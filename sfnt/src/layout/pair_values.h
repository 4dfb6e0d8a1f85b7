#pragma once

// The clones' own kerning values, chosen through the caller's chooser, in
// the typed records of kern pairs and GPOS pair adjustment subtables. A
// clone whose values differ from its model's gets its own class in a class
// matrix; everything of the other glyphs is left as it was read.

#include <utility>
#include <vector>

#include "layout/common.h"

namespace sfnt::detail::layout {

// The bit of a value format that holds the x advance, and its index in
// ValueRecord::adjustments.
constexpr std::uint16_t X_ADVANCE = 0x0004;
constexpr std::size_t X_ADVANCE_INDEX = 2;

// The value of a kern pair whose left or right is a clone: the chooser's,
// else `value`.
std::uint16_t chosen_value(const CloneMap& clones, GlyphId left, GlyphId right,
                           std::uint16_t value);

struct PairValue {
  GlyphId second = 0;
  ValueRecord first_value;
  ValueRecord second_value;
};
using PairSet = std::vector<PairValue>;

// Format 1: the records of pairs with a clone on either side take the
// chooser's values. `sets` in the order of `coverage`, clones joined.
void choose_pair_set_values(const std::vector<GlyphId>& coverage, std::vector<PairSet>& sets,
                            std::uint16_t format1, const CloneMap& clones);

// Format 2 as typed records: coverage, the two class definitions and the
// value records row by row (class 1), clones joined in their models' classes.
struct ClassMatrix {
  std::vector<GlyphId> coverage;
  ClassDef first;
  ClassDef second;
  std::uint16_t class1_count = 0;
  std::uint16_t class2_count = 0;
  std::vector<std::pair<ValueRecord, ValueRecord>> values;
};

// Gives each clone whose chosen values differ from its class's a class of
// its own (a row as the first glyph, a column as the second) holding them.
// Throws Unfit when a class count would pass its field.
void choose_class_values(ClassMatrix& matrix, std::uint16_t format1, const CloneMap& clones);

} // namespace sfnt::detail::layout
