/*
 * Puts the chooser's x advances into the kerning records of cloned glyphs, and changes nothing
 * when there is no chooser. Records of single pairs and pair sets belong to one pair each and are
 * overwritten in place. The cells of a class matrix are shared between glyphs, so a clone with
 * differing values gets a row of its own as left glyph and a column of its own as right glyph.
 * Rows are split first, because the column step asks about the rows as they then stand. Both steps
 * take the models' values from a copy made before any split.
 */
#include "layout/pair_values.h"

#include <algorithm>
#include <bit>

namespace sfnt::detail::layout {

namespace {

std::int16_t signed_of(std::uint16_t value) {
  return std::bit_cast<std::int16_t>(value);
}

std::uint16_t unsigned_of(std::int16_t value) {
  return std::bit_cast<std::uint16_t>(value);
}

// The chooser is dereferenced unchecked, so callers make sure first that there is one. It sees the
// value as signed, and its answer goes back to the raw 16 bits.
std::uint16_t choose(const CloneMap& clones, std::span<const GlyphId> lefts,
                     std::span<const GlyphId> rights, std::uint16_t value) {
  return unsigned_of((*clones.chooser())(KerningSlot{lefts, rights, signed_of(value)}));
}

std::uint16_t& x_advance(ValueRecord& value) {
  return value.adjustments[X_ADVANCE_INDEX];
}

// Classes count from 0, so the present count is the number of the next class: 4 classes give class
// 4. At 65535 the count could not grow any further.
std::uint16_t next_class(std::uint16_t count) {
  if (count == UINT16_MAX)
    throw Unfit{};
  return count;
}

// Each clone of a covered model whose row of chosen values differs from its
// model's row gets the row as a class of its own.
void split_rows(ClassMatrix& m, const std::vector<std::pair<ValueRecord, ValueRecord>>& original,
                const CloneMap& clones, std::vector<std::uint16_t>& row_source) {
  // Column 0 stays empty and is not asked about, since class 0 means all glyphs that the
  // definition does not list.
  std::vector<std::vector<GlyphId>> columns(m.class2_count);
  for (std::uint16_t c = 1; c < m.class2_count; ++c)
    columns[c] = m.second.glyphs_of(c);
  for (const auto& [model, model_clones] : clones.models()) {
    // A clone whose model is not covered does not reach this matrix as a left glyph.
    if (!std::binary_search(m.coverage.begin(), m.coverage.end(), model))
      continue;
    for (GlyphId clone : model_clones) {
      const std::uint16_t row = m.first.class_of(clone);
      const std::size_t start = std::size_t{row} * m.class2_count;
      // The row is copied so that the chosen values do not touch the cells the model still uses.
      std::vector<std::pair<ValueRecord, ValueRecord>> values(
          m.values.begin() + static_cast<std::ptrdiff_t>(start),
          m.values.begin() + static_cast<std::ptrdiff_t>(start + m.class2_count));
      bool differs = false;
      for (std::uint16_t c = 1; c < m.class2_count; ++c) {
        if (columns[c].empty())
          continue;
        // The clone is still in its model's class here, so its row is one of the original rows and
        // the index is valid in the unsplit copy.
        const std::uint16_t model_value = original[start + c].first.adjustments[X_ADVANCE_INDEX];
        const GlyphId lefts[] = {clone};
        const std::uint16_t value = choose(clones, lefts, columns[c], model_value);
        differs |= value != x_advance(values[c].first);
        x_advance(values[c].first) = value;
      }
      if (!differs)
        continue;
      const std::uint16_t own = next_class(m.class1_count);
      m.values.insert(m.values.end(), values.begin(), values.end());
      // The source of a new row is the original row it came from. With 3 rows and a clone leaving
      // row 1, row_source becomes 0, 1, 2, 1.
      row_source.push_back(row_source[row]);
      m.first.assign(clone, own);
      ++m.class1_count;
    }
  }
}

// The covered glyphs of each row (class 0: those the definition leaves out).
std::vector<std::vector<GlyphId>> rows_of(const ClassMatrix& m) {
  std::vector<std::vector<GlyphId>> rows(m.class1_count);
  for (GlyphId g : m.coverage) {
    const std::uint16_t row = m.first.class_of(g);
    if (row < rows.size())
      rows[row].push_back(g);
  }
  return rows;
}

// Each classed clone whose column of chosen values differs from its model's
// column gets the column as a class of its own.
void split_columns(ClassMatrix& m, const std::vector<std::pair<ValueRecord, ValueRecord>>& original,
                   std::uint16_t original_class2_count, const CloneMap& clones,
                   const std::vector<std::uint16_t>& row_source) {
  // These rows are taken after split_rows, so a clone with a row of its own is asked about alone
  // and no longer with its model.
  const std::vector<std::vector<GlyphId>> rows = rows_of(m);
  for (const auto& [model, model_clones] : clones.models()) {
    for (GlyphId clone : model_clones) {
      const std::uint16_t column = m.second.class_of(clone);
      if (column == 0 || column >= original_class2_count)
        continue;
      std::vector<std::pair<ValueRecord, ValueRecord>> cells;
      bool differs = false;
      for (std::uint16_t r = 0; r < m.class1_count; ++r) {
        // The matrix is indexed with its present width, which grows with each split, while the
        // unsplit copy below needs the original width.
        auto cell = m.values[std::size_t{r} * m.class2_count + column];
        // A row without covered glyphs gives the chooser nothing to decide on, so its cell is
        // copied unchanged.
        if (!rows[r].empty()) {
          const std::uint16_t model_value =
              original[std::size_t{row_source[r]} * original_class2_count + column]
                  .first.adjustments[X_ADVANCE_INDEX];
          const GlyphId rights[] = {clone};
          const std::uint16_t value = choose(clones, rows[r], rights, model_value);
          differs |= value != x_advance(cell.first);
          x_advance(cell.first) = value;
        }
        cells.push_back(std::move(cell));
      }
      if (!differs)
        continue;
      const std::uint16_t own = next_class(m.class2_count);
      // A new column makes each row longer, so the matrix is rebuilt with one cell appended per
      // row: 2 rows of 3 cells become 2 rows of 4.
      std::vector<std::pair<ValueRecord, ValueRecord>> values;
      values.reserve(m.values.size() + cells.size());
      for (std::uint16_t r = 0; r < m.class1_count; ++r) {
        const auto row = m.values.begin() + static_cast<std::ptrdiff_t>(r) * m.class2_count;
        values.insert(values.end(), row, row + m.class2_count);
        values.push_back(cells[r]);
      }
      m.values = std::move(values);
      m.second.assign(clone, own);
      ++m.class2_count;
    }
  }
}

} // namespace

std::uint16_t chosen_value(const CloneMap& clones, GlyphId left, GlyphId right,
                           std::uint16_t value) {
  if (!clones.chooser() || (!clones.is_clone(left) && !clones.is_clone(right)))
    return value;
  const GlyphId lefts[] = {left};
  const GlyphId rights[] = {right};
  return choose(clones, lefts, rights, value);
}

void choose_pair_set_values(const std::vector<GlyphId>& coverage, std::vector<PairSet>& sets,
                            std::uint16_t format1, const CloneMap& clones) {
  // Without the x advance bit the records have no such field, and there is nowhere to store a
  // chosen value.
  if (!clones.chooser() || !(format1 & X_ADVANCE))
    return;
  for (std::size_t i = 0; i < coverage.size() && i < sets.size(); ++i)
    for (PairValue& p : sets[i])
      x_advance(p.first_value) =
          chosen_value(clones, coverage[i], p.second, x_advance(p.first_value));
}

void choose_class_values(ClassMatrix& m, std::uint16_t format1, const CloneMap& clones) {
  // The split steps compute cell positions from the two counts, so a matrix whose size does not
  // match them is left alone.
  if (!clones.chooser() || !(format1 & X_ADVANCE) || m.class2_count == 0 ||
      m.values.size() != std::size_t{m.class1_count} * m.class2_count)
    return;
  const auto original = m.values;
  const std::uint16_t original_class2_count = m.class2_count;
  std::vector<std::uint16_t> row_source(m.class1_count);
  for (std::uint16_t r = 0; r < m.class1_count; ++r)
    row_source[r] = r;
  split_rows(m, original, clones, row_source);
  split_columns(m, original, original_class2_count, clones, row_source);
}

} // namespace sfnt::detail::layout
