#pragma once

// Shared pieces of the layout table readers and rewriters: the clone map,
// bounded reading, the lookups of GSUB and GPOS, coverage and class
// definition tables, device tables, value records and anchors, and a packer
// that lays a table out with its offsets.
//
// Readers throw Error for damaged data and writers throw Unfit when an
// offset or count passes its field; the public functions turn both into
// "keep the table".

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bytes.h"
#include "sfnt/kerning.h"
#include "sfnt/layout.h"

namespace sfnt::detail::layout {

using GlyphId = std::uint16_t;

// The rewritten table would not fit its format's offset or count limits.
struct Unfit {};

// Model glyph to its clones, from the caller's list.
class CloneMap {
public:
  explicit CloneMap(std::span<const GlyphClone> clones, const KerningChooser* chooser = nullptr);

  bool empty() const { return m_clones.empty(); }
  // The clones of `glyph`, none when it is no model.
  std::span<const GlyphId> clones_of(GlyphId glyph) const;
  bool is_model(GlyphId glyph) const { return m_clones.count(glyph) != 0; }
  // Model to clones, by model.
  const std::map<GlyphId, std::vector<GlyphId>>& models() const { return m_clones; }
  bool is_clone(GlyphId glyph) const { return m_models.count(glyph) != 0; }
  // The anchors a clone takes instead of its model's; none for most.
  std::span<const BaseAnchor> base_anchors_of(GlyphId clone) const;
  // Who chooses the clones' kerning values; none: they copy their models'.
  const KerningChooser* chooser() const { return m_chooser; }

private:
  std::map<GlyphId, std::vector<GlyphId>> m_clones;
  std::map<GlyphId, GlyphId> m_models; // clone to model
  std::map<GlyphId, std::vector<BaseAnchor>> m_base_anchors;
  const KerningChooser* m_chooser = nullptr;
};

// What the public clone_in_* entries share: no clones, damaged data (Error) and a rewritten table
// that would not fit (Unfit) all mean "keep the table as it is".
template <typename Rewrite>
std::optional<Bytes> rewrite_or_keep(std::span<const GlyphClone> clones, Rewrite rewrite,
                                     const KerningChooser* chooser = nullptr) {
  const CloneMap map(clones, chooser);
  if (map.empty())
    return std::nullopt;
  try {
    return rewrite(map);
  } catch (const Error&) {
    return std::nullopt;
  } catch (const Unfit&) {
    return std::nullopt;
  }
}

// A cursor over one table that charges every read structure to a budget
// tied to the table's size, so that overlapping or endlessly shared damaged
// data cannot make the work grow without bound.
class TableReader {
public:
  TableReader(ByteView table, std::string what);

  ByteView table() const { return m_table; }
  const std::string& what() const { return m_what; }
  // A Reader at `base + offset`; throws Error when it lies outside the table.
  Reader at(std::size_t base, std::size_t offset = 0) const;
  // Counts `bytes` against the budget; throws Error when it is spent.
  void charge(std::size_t bytes);
  [[noreturn]] void damaged(const std::string& field) const;

private:
  ByteView m_table;
  std::string m_what;
  std::size_t m_budget;
};

// --- GSUB and GPOS lookups ---

// Where a GSUB or GPOS table (version 1) keeps its feature list and its
// lookup list, from the table's start; 0 for a list it does not have.
struct LayoutLists {
  std::uint16_t feature_list = 0;
  std::uint16_t lookup_list = 0;
};
LayoutLists read_layout_lists(TableReader& table);

// A subtable as a lookup reaches it.
struct SubtableRef {
  std::size_t field = 0;  // the offset field that points at the subtable
  std::size_t base = 0;   // what that offset counts from
  std::size_t target = 0; // the subtable itself
};

// The lookup at `position`, read in steps so that a reader can pass over a
// lookup of a type it does not read, and stop at the subtable it needs.
class LookupReader {
public:
  LookupReader(TableReader& table, std::size_t position);
  std::uint16_t type() const { return m_type; }
  // Reads the subtable count, charging the offset fields to the budget.
  // Once, before the subtables are read.
  std::uint16_t subtable_count(TableReader& table);
  // The next subtable, as its 16-bit offset field names it.
  SubtableRef next_subtable();

private:
  Reader m_reader;
  std::size_t m_position;
  std::uint16_t m_type = 0;
};

// An Extension subtable (format 1) at `position`, read in two steps so that
// a reader can pass over one that stands for a type it does not read.
class ExtensionReader {
public:
  ExtensionReader(TableReader& table, std::size_t position);
  // The type of the subtable it stands for.
  std::uint16_t type() const { return m_type; }
  // That subtable, as the 32-bit offset field names it; it must lie in the
  // table.
  SubtableRef target(TableReader& table);

private:
  Reader m_reader;
  std::size_t m_position;
  std::uint16_t m_type = 0;
};

// Coverage: the covered glyphs in coverage-index order, strictly increasing.
std::vector<GlyphId> read_coverage(TableReader& table, std::size_t offset);
Bytes write_coverage(std::span<const GlyphId> glyphs);

// A class definition as sorted, disjoint runs of glyphs of one class; class
// 0 is left out. Runs keep large definitions (a whole font in class 1)
// small.
struct ClassRange {
  GlyphId first = 0;
  GlyphId last = 0;
  std::uint16_t glyph_class = 0;
  bool operator==(const ClassRange&) const = default;
};
class ClassDef {
public:
  std::uint16_t class_of(GlyphId glyph) const;
  // Gives a glyph of class 0 a class.
  void add(GlyphId glyph, std::uint16_t glyph_class);
  const std::vector<ClassRange>& ranges() const { return m_ranges; }

  // Gives a glyph of any class another (0: none).
  void assign(GlyphId glyph, std::uint16_t glyph_class);
  // The glyphs of a class other than 0, in order.
  std::vector<GlyphId> glyphs_of(std::uint16_t glyph_class) const;
  // Sorts and joins runs; false when two overlap.
  bool normalise();

private:
  friend ClassDef read_class_def(TableReader& table, std::size_t offset);
  std::vector<ClassRange> m_ranges;
};
ClassDef read_class_def(TableReader& table, std::size_t offset);
Bytes write_class_def(const ClassDef& classes);
// Gives each clone of a classed model the model's class; true when any
// clone was added.
bool add_clones_to_class_def(ClassDef& classes, const CloneMap& clones);

// Inserts the clones of covered models into `glyphs` (kept sorted) and
// gives, for each position of the result, the position in the old list of
// the glyph whose data it takes (the model's for an inserted clone). Empty
// when nothing is added.
std::vector<std::size_t> add_clones_to_coverage(std::vector<GlyphId>& glyphs,
                                                const CloneMap& clones);

// The items in the order of `sources` (as add_clones_to_coverage gives it),
// each moved on its last use and copied before.
template <typename T>
std::vector<T> take_in_order(std::vector<T>& items, const std::vector<std::size_t>& sources) {
  std::vector<std::size_t> uses(items.size());
  for (std::size_t source : sources)
    ++uses[source];
  std::vector<T> out;
  out.reserve(sources.size());
  for (std::size_t source : sources)
    out.push_back(--uses[source] == 0 ? std::move(items[source]) : items[source]);
  return out;
}

// A device or variation index table, copied whole.
Bytes read_device(TableReader& table, std::size_t offset);

// Lays out a table: its own fields first, then each object it points to,
// identical objects stored once. Offsets are from the table's start.
class Packer {
public:
  Writer& head() { return m_head; }
  // Writes a 16-bit offset field that will point at `object`.
  void offset_to(Bytes object);
  // Writes `object` as an offset, or a null offset when it is empty.
  void nullable_offset_to(Bytes object);
  // The laid-out table; throws Unfit when an offset passes 0xFFFF.
  Bytes finish();

private:
  Writer m_head;
  std::vector<std::pair<std::size_t, Bytes>> m_pending; // field position, object
};

// A ValueRecord with its device tables copied out, so it can be written
// under a new parent.
struct ValueRecord {
  std::array<std::uint16_t, 4> adjustments{}; // by bit 0..3; only the format's fields are used
  std::vector<Bytes> devices; // bits 4..7 when any is set, else none; empty Bytes: null offset
};
// Throws Error for a format with reserved bits set.
std::size_t value_record_size(const TableReader& table, std::uint16_t format);
ValueRecord read_value_record(TableReader& table, Reader& r, std::uint16_t format,
                              std::size_t parent);
void write_value_record(Packer& packer, std::uint16_t format, const ValueRecord& value);

// An anchor table (formats 1 to 3) laid out on its own, device tables
// included.
Bytes read_anchor(TableReader& table, std::size_t offset);

} // namespace sfnt::detail::layout
