// GPOS: pair adjustment (lookup type 2) and mark-to-base attachment (type 4),
// directly or behind Extension lookups (type 9).
//
// The table is not laid out anew: only the subtables that name a model are
// rebuilt, appended after the original bytes, and the offsets to them
// repointed. Lookups of other types stay where they are, so their extent
// never has to be known. A plain lookup that cannot reach its appended
// subtables with 16-bit offsets becomes an Extension lookup: each of its
// subtables' first eight bytes are overwritten with an Extension subtable
// pointing (32-bit) at the rebuilt copy.
//
// Reading one mark-to-base attachment (for placing a new letter's mark as
// the font would) walks the same lookups and reads only the two records.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "layout/common.h"
#include "layout/item_variations.h"
#include "layout/pair_values.h"

namespace sfnt {

namespace {

using detail::Bytes;
using detail::ByteView;
using detail::Reader;
using detail::Writer;
using detail::layout::ClassDef;
using detail::layout::CloneMap;
using detail::layout::ExtensionReader;
using detail::layout::GlyphId;
using detail::layout::ItemVariations;
using detail::layout::LookupReader;
using detail::layout::Packer;
using detail::layout::SubtableRef;
using detail::layout::TableReader;
using detail::layout::take_in_order;
using detail::layout::Unfit;
using detail::layout::ValueRecord;
using detail::layout::write_class_def;
using detail::layout::write_coverage;

// These are the two lookup types rebuilt here. `EXTENSION` is also the type written into a plain
// lookup when it is promoted.
constexpr std::uint16_t PAIR_ADJUSTMENT = 2;
constexpr std::uint16_t MARK_TO_BASE = 4;
constexpr std::uint16_t EXTENSION = 9;
// Two bytes of format, two of lookup type and four of offset, as `promote_to_extension` writes
// them.
constexpr std::size_t EXTENSION_SUBTABLE_SIZE = 8;

// A subtable of the input read as one lookup type: the same bytes could be
// named by lookups of two types in a damaged table.
using SourceKey = std::pair<std::size_t, std::uint16_t>;

// Rebuilt subtables, appended in the order they are first needed.
class Appendix {
public:
  // The end is rounded up to an even position, so 101 bytes of input put the first blob at 102 and
  // 100 bytes put it at 100.
  explicit Appendix(std::size_t original_size) : m_end((original_size + 1) & ~std::size_t{1}) {}

  // The position of `blob` in the output, placing it when it is new.
  std::size_t place(SourceKey source, Bytes blob) {
    // A source placed before keeps its first position and the new blob is dropped, so lookups that
    // share a subtable go on sharing one copy.
    const auto it = m_positions.find(source);
    if (it != m_positions.end())
      return it->second;
    const std::size_t position = m_end;
    // The next position is even too: a blob of 7 bytes at 102 moves the end to 110.
    m_end = (m_end + blob.size() + 1) & ~std::size_t{1};
    m_blobs.emplace_back(position, std::move(blob));
    m_positions.emplace(source, position);
    return position;
  }
  bool empty() const { return m_blobs.empty(); }

  // `out` must hold the original bytes and nothing after them. Offsets were already patched with
  // the positions `place` handed out, so each blob has to land exactly on its own.
  void write_after(Writer& out) const {
    for (const auto& [position, blob] : m_blobs) {
      out.pad_to(2);
      out.zeros(position - out.size());
      out.bytes(blob);
    }
  }

private:
  std::size_t m_end;
  std::vector<std::pair<std::size_t, Bytes>> m_blobs;
  std::map<SourceKey, std::size_t> m_positions; // source subtable to output position
};

// --- Pair adjustment --------------------------------------------------------

using detail::layout::PairSet;
using detail::layout::PairValue;

// `position` is passed on to the value records because device offsets in a pair set count from the
// set itself, unlike those in class records.
PairSet read_pair_set(TableReader& table, std::size_t position, std::uint16_t format1,
                      std::uint16_t format2) {
  Reader r = table.at(position);
  const std::uint16_t count = r.need_u16();
  // With one two-byte value in `format1` and none in `format2` a record takes 2 + 2 + 0 = 4 bytes,
  // so ten pairs are charged as 40.
  const std::size_t record_size =
      2 + value_record_size(table, format1) + value_record_size(table, format2);
  table.charge(record_size * count);
  PairSet set(count);
  for (PairValue& p : set) {
    p.second = r.need_u16();
    p.first_value = read_value_record(table, r, format1, position);
    p.second_value = read_value_record(table, r, format2, position);
  }
  return set;
}

// The formats must be the ones the subtable header states, as one pair of formats serves all its
// sets and a reader sizes every record by them.
Bytes write_pair_set(const PairSet& set, std::uint16_t format1, std::uint16_t format2) {
  Packer packer;
  packer.head().u16(static_cast<std::uint16_t>(set.size()));
  for (const PairValue& p : set) {
    packer.head().u16(p.second);
    write_value_record(packer, format1, p.first_value);
    write_value_record(packer, format2, p.second_value);
  }
  return packer.finish();
}

// Compares the second glyph alone, so the stable sorts and the merge below keep records of the
// same glyph in their earlier order.
bool by_second(const PairValue& a, const PairValue& b) {
  return a.second < b.second;
}

// A record for each clone wherever its model is the second glyph, kept in
// the order of second glyphs.
bool add_clone_seconds(PairSet& set, const CloneMap& clones) {
  // Taken before anything is added. It decides both how `present` searches and whether the new
  // records can be merged in or the whole set must be sorted.
  const bool sorted = std::is_sorted(set.begin(), set.end(), by_second);
  PairSet added;
  // Tells whether the set already pairs with `glyph`, counting records added in this call. An
  // existing pair wins over a copy from the model, and a model listed twice gives its clone one
  // record.
  auto present = [&](GlyphId glyph) {
    const auto is = [glyph](const PairValue& p) { return p.second == glyph; };
    if (std::any_of(added.begin(), added.end(), is))
      return true;
    // Binary search would miss records in a set that is out of order, so such a set is searched
    // from end to end.
    if (!sorted)
      return std::any_of(set.begin(), set.end(), is);
    const auto it = std::lower_bound(set.begin(), set.end(), glyph,
                                     [](const PairValue& p, GlyphId g) { return p.second < g; });
    return it != set.end() && it->second == glyph;
  };
  // New records are gathered in `added` because growing `set` here would invalidate the loop's
  // iterators.
  for (const PairValue& p : set) {
    for (GlyphId clone : clones.clones_of(p.second)) {
      if (present(clone))
        continue;
      // The clone takes both values of its model: a pair with glyph 10 at -40 and a clone 300 of
      // it give a second pair with 300 at -40.
      PairValue copy = p;
      copy.second = clone;
      added.push_back(std::move(copy));
    }
  }
  if (added.empty())
    return false;
  std::stable_sort(added.begin(), added.end(), by_second);
  // Marks where the old records end and the added ones begin, so it must be taken before the
  // insert.
  const auto original = static_cast<std::ptrdiff_t>(set.size());
  set.insert(set.end(), std::make_move_iterator(added.begin()),
             std::make_move_iterator(added.end()));
  if (sorted) {
    // Both halves are sorted at this point, which the merge requires.
    std::inplace_merge(set.begin(), set.begin() + original, set.end(), by_second);
  } else {
    std::stable_sort(set.begin(), set.end(), by_second);
  }
  return true;
}

std::optional<Bytes> rebuild_pair_pos1(TableReader& table, std::size_t position,
                                       const CloneMap& clones, bool force) {
  // Starts past the format word, which `rebuild_subtable` has already read.
  Reader r = table.at(position, 2);
  const std::uint16_t coverage_offset = r.need_u16();
  const std::uint16_t format1 = r.need_u16();
  const std::uint16_t format2 = r.need_u16();
  const std::uint16_t set_count = r.need_u16();
  std::vector<GlyphId> coverage = read_coverage(table, position + coverage_offset);
  // Sets beyond the coverage belong to no first glyph and are dropped; too few leave a covered
  // glyph without a set.
  if (set_count < coverage.size())
    table.damaged("çift kümesi sayısı");
  std::vector<PairSet> sets;
  sets.reserve(coverage.size());
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    const std::uint16_t offset = r.need_u16();
    // A null offset becomes an empty set instead of being skipped, so that `sets[i]` stays the set
    // of `coverage[i]`.
    sets.push_back(offset ? read_pair_set(table, position + offset, format1, format2) : PairSet{});
  }

  bool changed = false;
  // Second glyphs come before first glyphs, so a clone's set is copied from one that already names
  // the clones. If A pairs with A and B is its clone, A's set gains B, then B takes that set,
  // which gives all four pairs.
  for (PairSet& set : sets)
    changed |= add_clone_seconds(set, clones);
  const std::vector<std::size_t> sources = add_clones_to_coverage(coverage, clones);
  // `sources` gives, for each glyph of the grown coverage, the index of the old set it takes. It
  // is empty when no first glyph was cloned, and the sets must then be left alone.
  if (!sources.empty()) {
    sets = take_in_order(sets, sources);
    changed = true;
  }
  // With `force` the subtable is written out even if unchanged, because a promoted lookup needs a
  // copy of each of its subtables.
  if (!changed && !force)
    return std::nullopt;
  // Has to wait until the clones are in, when coverage and sets match index for index again.
  choose_pair_set_values(coverage, sets, format1, clones);

  Packer packer;
  // `w` is the packer's own head, so plain words and offsets go into one header. The calls must
  // keep the field order of the format.
  Writer& w = packer.head();
  w.u16(1);
  packer.offset_to(write_coverage(coverage));
  w.u16(format1);
  w.u16(format2);
  w.u16(static_cast<std::uint16_t>(sets.size()));
  for (const PairSet& set : sets)
    packer.offset_to(write_pair_set(set, format1, format2));
  return packer.finish();
}

// A null offset gives an empty definition, which leaves every glyph in class 0.
ClassDef read_optional_class_def(TableReader& table, std::size_t position, std::uint16_t offset) {
  return offset ? read_class_def(table, position + offset) : ClassDef{};
}

std::optional<Bytes> rebuild_pair_pos2(TableReader& table, std::size_t position,
                                       const CloneMap& clones, bool force) {
  Reader r = table.at(position, 2);
  const std::uint16_t coverage_offset = r.need_u16();
  const std::uint16_t format1 = r.need_u16();
  const std::uint16_t format2 = r.need_u16();
  const std::uint16_t class_def1_offset = r.need_u16();
  const std::uint16_t class_def2_offset = r.need_u16();
  const std::uint16_t class1_count = r.need_u16();
  const std::uint16_t class2_count = r.need_u16();
  // Widened before multiplying: 65535 × 65535 does not fit the `int` that two 16-bit operands
  // would be promoted to.
  const std::size_t records = std::size_t{class1_count} * class2_count;
  const std::size_t record_size =
      value_record_size(table, format1) + value_record_size(table, format2);
  // Records of zero size still cost one unit each, so large class counts with empty formats are
  // not free.
  table.charge(records * std::max<std::size_t>(record_size, 1));
  // Checked before the vector is allocated, so the counts in the header cannot ask for more
  // records than the table has bytes for.
  if (records * record_size > r.remaining())
    table.damaged("sınıf kayıtları");

  std::vector<GlyphId> coverage = read_coverage(table, position + coverage_offset);
  ClassDef class_def1 = read_optional_class_def(table, position, class_def1_offset);
  ClassDef class_def2 = read_optional_class_def(table, position, class_def2_offset);
  // Device offsets in class records are from the subtable.
  std::vector<std::pair<ValueRecord, ValueRecord>> values(record_size ? records : 0);
  // Records run through all second classes of one first class before the next. With both formats
  // empty there is nothing to read and `values` stays empty.
  for (auto& [first, second] : values) {
    first = read_value_record(table, r, format1, position);
    second = read_value_record(table, r, format2, position);
  }

  // A clone joins the coverage and the classes of its model, so it shares the model's row and
  // column and this step leaves the matrix its size. `|=` does not short-circuit, so both
  // definitions are updated whatever came before.
  bool changed = !add_clones_to_coverage(coverage, clones).empty();
  changed |= add_clones_to_class_def(class_def1, clones);
  changed |= add_clones_to_class_def(class_def2, clones);
  if (!changed && !force)
    return std::nullopt;
  // The locals are moved from here on; only `matrix` may be used below.
  detail::layout::ClassMatrix matrix{std::move(coverage),   std::move(class_def1),
                                     std::move(class_def2), class1_count,
                                     class2_count,          std::move(values)};
  choose_class_values(matrix, format1, clones);

  Packer packer;
  Writer& w = packer.head();
  w.u16(2);
  packer.offset_to(write_coverage(matrix.coverage));
  w.u16(format1);
  w.u16(format2);
  packer.offset_to(write_class_def(matrix.first));
  packer.offset_to(write_class_def(matrix.second));
  // Counts and records are both taken from the matrix as `choose_class_values` left it, so they
  // have to agree there: one record per pair of classes, unless both formats are empty.
  w.u16(matrix.class1_count);
  w.u16(matrix.class2_count);
  for (const auto& [first, second] : matrix.values) {
    write_value_record(packer, format1, first);
    write_value_record(packer, format2, second);
  }
  return packer.finish();
}

// --- Mark-to-base attachment ------------------------------------------------

struct MarkRecord {
  // Selects the column of a `BaseRecord` that holds the matching base anchor.
  std::uint16_t mark_class = 0;
  Bytes anchor; // empty for a null offset
};
using BaseRecord = std::vector<Bytes>; // an anchor (or none) per mark class

// `parent` is the mark or base array, from which anchor offsets count. The empty result is written
// back as a null offset by `nullable_offset_to`.
Bytes read_optional_anchor(TableReader& table, std::size_t parent, std::uint16_t offset) {
  return offset ? read_anchor(table, parent + offset) : Bytes{};
}

std::vector<MarkRecord> read_mark_array(TableReader& table, std::size_t position,
                                        std::size_t needed) {
  Reader r = table.at(position);
  const std::uint16_t count = r.need_u16();
  // `needed` is the size of the mark coverage. Records past it belong to no glyph and are not
  // carried over.
  if (count < needed)
    table.damaged("işaret sayısı");
  table.charge(4 * needed);
  std::vector<MarkRecord> marks(needed);
  for (MarkRecord& m : marks) {
    m.mark_class = r.need_u16();
    m.anchor = read_optional_anchor(table, position, r.need_u16());
  }
  return marks;
}

std::vector<BaseRecord> read_base_array(TableReader& table, std::size_t position,
                                        std::size_t needed, std::uint16_t class_count) {
  Reader r = table.at(position);
  const std::uint16_t count = r.need_u16();
  if (count < needed)
    table.damaged("taban sayısı");
  // One two-byte offset per base and class. The `max` keeps a charge for each base even when there
  // are no classes.
  table.charge(2 * needed * std::max<std::size_t>(class_count, 1));
  std::vector<BaseRecord> bases(needed, BaseRecord(class_count));
  // The reader moves straight through the array, so the loops must go base by base and, within a
  // base, class by class.
  for (BaseRecord& base : bases)
    for (Bytes& anchor : base)
      anchor = read_optional_anchor(table, position, r.need_u16());
  return bases;
}

// Format 1 holds only the two coordinates, so an anchor set this way does not vary with the font's
// axes.
Bytes plain_anchor(std::int16_t x, std::int16_t y) {
  Writer w;
  w.u16(1);
  w.i16(x);
  w.i16(y);
  return w.take();
}

// Gives the clones in `base_coverage` the anchors of their own that the
// caller asked for, in the classes of marks this subtable covers.
void set_clone_anchors(std::vector<BaseRecord>& bases, const std::vector<GlyphId>& base_coverage,
                       const std::vector<GlyphId>& mark_coverage,
                       const std::vector<MarkRecord>& marks, const CloneMap& clones) {
  // `b` indexes both the coverage and the records, so the bases must already be in the order of
  // the grown coverage.
  for (std::size_t b = 0; b < base_coverage.size(); ++b) {
    // Classes already set for this base. Marks of one class share an anchor, so when two requests
    // name marks of the same class the first one listed counts.
    std::set<std::uint16_t> set_classes;
    for (const BaseAnchor& anchor : clones.base_anchors_of(base_coverage[b])) {
      const auto it = std::find(mark_coverage.begin(), mark_coverage.end(), anchor.mark_glyph);
      if (it == mark_coverage.end())
        continue;
      const std::uint16_t mark_class =
          marks[static_cast<std::size_t>(it - mark_coverage.begin())].mark_class;
      // The range test comes first, so a class without a column is skipped and never indexed.
      if (mark_class >= bases[b].size() || !set_classes.insert(mark_class).second)
        continue;
      // Replaces the anchor copied from the model; classes nobody asked for keep that copy.
      bases[b][mark_class] = plain_anchor(anchor.x, anchor.y);
    }
  }
}

std::optional<Bytes> rebuild_mark_base_pos(TableReader& table, std::size_t position,
                                           const CloneMap& clones, bool force) {
  Reader r = table.at(position);
  if (r.need_u16() != 1)
    table.damaged("işaret-taban biçimi");
  const std::uint16_t mark_coverage_offset = r.need_u16();
  const std::uint16_t base_coverage_offset = r.need_u16();
  const std::uint16_t class_count = r.need_u16();
  const std::uint16_t mark_array_offset = r.need_u16();
  const std::uint16_t base_array_offset = r.need_u16();
  // Stays as read: clones are added as bases only, and the mark array is written back with the
  // same glyphs.
  const std::vector<GlyphId> mark_coverage = read_coverage(table, position + mark_coverage_offset);
  std::vector<GlyphId> base_coverage = read_coverage(table, position + base_coverage_offset);
  const std::vector<MarkRecord> marks =
      read_mark_array(table, position + mark_array_offset, mark_coverage.size());
  std::vector<BaseRecord> bases =
      read_base_array(table, position + base_array_offset, base_coverage.size(), class_count);

  const std::vector<std::size_t> sources = add_clones_to_coverage(base_coverage, clones);
  if (sources.empty() && !force)
    return std::nullopt;
  // A forced rebuild can get here with no sources, and taking records by an empty order would lose
  // every base.
  if (!sources.empty())
    bases = take_in_order(bases, sources);
  set_clone_anchors(bases, base_coverage, mark_coverage, marks, clones);

  // Each array has a packer of its own because its anchor offsets count from the start of the
  // array, not of the subtable.
  Packer mark_array;
  mark_array.head().u16(static_cast<std::uint16_t>(marks.size()));
  for (const MarkRecord& m : marks) {
    mark_array.head().u16(m.mark_class);
    mark_array.nullable_offset_to(m.anchor);
  }
  Packer base_array;
  base_array.head().u16(static_cast<std::uint16_t>(bases.size()));
  for (const BaseRecord& base : bases)
    for (const Bytes& anchor : base)
      base_array.nullable_offset_to(anchor);

  Packer packer;
  Writer& w = packer.head();
  w.u16(1);
  packer.offset_to(write_coverage(mark_coverage));
  packer.offset_to(write_coverage(base_coverage));
  w.u16(class_count);
  packer.offset_to(mark_array.finish());
  packer.offset_to(base_array.finish());
  return packer.finish();
}

// The subtable rebuilt with the clones, or nullopt when it names no model
// (and `force` is off). Types other than 2 and 4 are never rebuilt.
std::optional<Bytes> rebuild_subtable(TableReader& table, std::uint16_t type, std::size_t position,
                                      const CloneMap& clones, bool force) {
  // Mark-to-base checks its format word itself, while the pair formats have different layouts and
  // are told apart here.
  if (type == MARK_TO_BASE)
    return rebuild_mark_base_pos(table, position, clones, force);
  if (type != PAIR_ADJUSTMENT)
    return std::nullopt;
  const std::uint16_t format = table.at(position).need_u16();
  if (format == 1)
    return rebuild_pair_pos1(table, position, clones, force);
  if (format == 2)
    return rebuild_pair_pos2(table, position, clones, force);
  table.damaged("çift konumlandırma biçimi");
}

// --- Lookups ----------------------------------------------------------------

struct Lookup {
  std::size_t position = 0;
  std::uint16_t type = 0; // for an Extension lookup, the type of its subtables
  bool extension = false;
  // In a plain lookup a reference's `base` is the lookup and its `field` a 16-bit offset. In an
  // Extension lookup they are the Extension subtable and its 32-bit offset.
  std::vector<SubtableRef> subtables;
};

std::vector<Lookup> read_lookups(TableReader& table) {
  const std::uint16_t list = detail::layout::read_layout_lists(table).lookup_list;
  // A null list offset means there are no lookups, which is not damage.
  if (list == 0)
    return {};
  Reader r = table.at(list);
  const std::uint16_t count = r.need_u16();
  std::set<std::size_t> seen;
  std::vector<Lookup> lookups;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t position = std::size_t{list} + r.need_u16();
    if (!seen.insert(position).second)
      continue; // a lookup shared by two list entries
    LookupReader l(table, position);
    Lookup lookup;
    lookup.position = position;
    lookup.type = l.type();
    // Kept apart from `type`, which the first subtable is about to replace with the type behind
    // the Extension.
    lookup.extension = lookup.type == EXTENSION;
    const std::uint16_t subtables = l.subtable_count(table);
    for (std::uint16_t j = 0; j < subtables; ++j) {
      const SubtableRef subtable = l.next_subtable();
      if (!lookup.extension) {
        lookup.subtables.push_back(subtable);
        continue;
      }
      ExtensionReader extension(table, subtable.target);
      const std::uint16_t type = extension.type();
      // An Extension may not point at another: no cycles, no depth.
      if (type == EXTENSION)
        table.damaged("uzantı içinde uzantı");
      // The first subtable names the type and the rest must agree. An Extension lookup with no
      // subtables keeps type 9 and is passed over by the callers.
      if (j == 0)
        lookup.type = type;
      if (type != lookup.type)
        table.damaged("uzantı türleri");
      lookup.subtables.push_back(extension.target(table));
    }
    lookups.push_back(std::move(lookup));
  }
  return lookups;
}

// How many lookup-level references reach each position.
std::map<std::size_t, int> count_references(const std::vector<Lookup>& lookups) {
  // Lookups of every type are counted, since a subtable that is to be overwritten may also be in
  // use by one that is never rebuilt.
  std::map<std::size_t, int> references;
  for (const Lookup& lookup : lookups) {
    for (const SubtableRef& s : lookup.subtables) {
      ++references[s.target];
      // The Extension subtable is itself something a plain lookup could point at, so it counts as
      // used too.
      if (lookup.extension)
        ++references[s.base];
    }
  }
  return references;
}

// The reach is 65535 inclusive: from 1000, position 66535 fits and 66536 does not.
bool fits_u16(std::size_t from, std::size_t to) {
  return to >= from && to - from <= UINT16_MAX;
}

// Repoints a plain lookup at rebuilt copies of all its subtables through
// Extension subtables written over the old ones. Throws Unfit when an old
// subtable is shared, as overwriting it would change its other users.
void promote_to_extension(TableReader& table, Writer& out, const Lookup& lookup,
                          const std::map<std::size_t, std::size_t>& placed,
                          const std::map<std::size_t, int>& references, Appendix& appendix,
                          const CloneMap& clones) {
  // All subtables are checked before the first is patched. The eight bytes to be overwritten lie
  // within the header of either type, which is at least ten bytes for pairs and twelve for
  // mark-to-base.
  for (const SubtableRef& s : lookup.subtables)
    if (references.at(s.target) != 1 || !table.at(s.target).sub(s.target, EXTENSION_SUBTABLE_SIZE))
      throw Unfit{};
  // Every subtable has to move, including those that name no model, because the lookup's type
  // holds for all of them.
  for (const SubtableRef& s : lookup.subtables) {
    std::size_t position = 0;
    if (const auto it = placed.find(s.target); it != placed.end()) {
      position = it->second;
    } else {
      // `force` makes the rebuild return a copy even when nothing changed. The optional can be
      // dereferenced because the caller lets only types 2 and 4 through.
      position = appendix.place({s.target, lookup.type},
                                *rebuild_subtable(table, lookup.type, s.target, clones, true));
    }
    out.patch_u16(s.target, 1);
    out.patch_u16(s.target + 2, lookup.type);
    // The offset counts from the Extension subtable: one at 2000 with its copy at 90000 gets
    // 88000.
    out.patch_u32(s.target + 4, static_cast<std::uint32_t>(position - s.target));
  }
  // Only the type changes. The lookup's 16-bit offsets stay, as the Extension subtables now stand
  // where the old ones did.
  out.patch_u16(lookup.position, EXTENSION);
}

std::optional<Bytes> rewrite_gpos(ByteView gpos, const CloneMap& clones) {
  TableReader table(gpos, "GPOS tablosu");
  const std::vector<Lookup> lookups = read_lookups(table);
  const std::map<std::size_t, int> references = count_references(lookups);

  // Reading goes through `table` and patching into `out`, so a subtable already overwritten in the
  // output is still read in its input form.
  Writer out;
  out.bytes(gpos);
  Appendix appendix(gpos.size());
  // Remembers subtables without a model as well, so one shared by several lookups is rebuilt at
  // most once here.
  std::map<SourceKey, std::optional<Bytes>> rebuilt;
  for (const Lookup& lookup : lookups) {
    if (lookup.type != PAIR_ADJUSTMENT && lookup.type != MARK_TO_BASE)
      continue;
    std::map<std::size_t, std::size_t> placed; // subtable position to output position
    for (const SubtableRef& s : lookup.subtables) {
      const SourceKey key{s.target, lookup.type};
      auto it = rebuilt.find(key);
      if (it == rebuilt.end())
        it = rebuilt.emplace(key, rebuild_subtable(table, lookup.type, s.target, clones, false))
                 .first;
      // The blob is copied, since the cached one may be wanted by another lookup; `place` then
      // gives the same position again.
      if (it->second)
        placed.emplace(s.target, appendix.place(key, *it->second));
    }
    if (placed.empty())
      continue;
    // One copy out of reach is enough to promote the whole lookup. Extension lookups pass here and
    // have their 32-bit range checked when they are patched.
    const bool fits =
        lookup.extension || std::all_of(placed.begin(), placed.end(), [&](const auto& p) {
          return fits_u16(lookup.position, p.second);
        });
    if (!fits) {
      promote_to_extension(table, out, lookup, placed, references, appendix, clones);
      continue;
    }
    for (const SubtableRef& s : lookup.subtables) {
      const auto p = placed.find(s.target);
      // Subtables that were not rebuilt keep their old offsets, which still hold because the
      // original bytes do not move.
      if (p == placed.end())
        continue;
      // For a plain lookup at 1000 and a copy at 50000 this is 49000. The cast to 16 bits below
      // loses nothing, as `fits` was tested first.
      const std::size_t offset = p->second - s.base;
      if (lookup.extension) {
        if (offset > UINT32_MAX)
          throw Unfit{};
        out.patch_u32(s.field, static_cast<std::uint32_t>(offset));
      } else {
        out.patch_u16(s.field, static_cast<std::uint16_t>(offset));
      }
    }
  }
  // No blob means no offset was patched either, so `out` equals the input and nullopt reports that
  // nothing changed.
  if (appendix.empty())
    return std::nullopt;
  appendix.write_after(out);
  return out.take();
}

// --- Reading one attachment -------------------------------------------------

std::optional<std::size_t> coverage_index(TableReader& table, std::size_t offset, GlyphId glyph) {
  const std::vector<GlyphId> glyphs = read_coverage(table, offset);
  // The place in the coverage is the number of the glyph's record in the mark or base array. A
  // linear search does not need the coverage to be sorted.
  const auto it = std::find(glyphs.begin(), glyphs.end(), glyph);
  if (it == glyphs.end())
    return std::nullopt;
  return static_cast<std::size_t>(it - glyphs.begin());
}

// The third word of the table tells the two kinds apart; the first two are indices only when it
// has this value.
constexpr std::uint16_t VARIATION_INDEX = 0x8000;

// A format-3 anchor's x or y moved by its variation index table, if it has
// one and a location is given.
double varied(TableReader& table, std::size_t anchor, std::uint16_t device, double value,
              const ItemVariations* variations, const std::vector<double>* location) {
  if (device == 0 || !variations || !location)
    return value;
  // Device offsets count from the start of the anchor, not of the subtable.
  Reader d = table.at(anchor, device);
  const std::uint16_t outer = d.need_u16();
  const std::uint16_t inner = d.need_u16();
  if (d.need_u16() != VARIATION_INDEX)
    return value; // a device table of pixel sizes does not vary
  return value + variations->delta(outer, inner, *location);
}

std::pair<std::int16_t, std::int16_t> anchor_xy(TableReader& table, std::size_t position,
                                                const ItemVariations* variations = nullptr,
                                                const std::vector<double>* location = nullptr) {
  Reader r = table.at(position);
  const std::uint16_t format = r.need_u16();
  if (format < 1 || format > 3)
    table.damaged("çapa biçimi");
  const std::int16_t x = r.need_i16();
  const std::int16_t y = r.need_i16();
  // Formats 1 and 2 have no device offsets. The contour point that format 2 adds is not read, so
  // its plain coordinates are returned.
  if (format != 3)
    return {x, y};
  const std::uint16_t x_device = r.need_u16();
  const std::uint16_t y_device = r.need_u16();
  // Rounds halves upward, 10.5 to 11 and -10.5 to -10, and clamps first because casting a double
  // outside the 16-bit range is undefined.
  const auto to_i16 = [](double v) {
    return static_cast<std::int16_t>(std::clamp(std::floor(v + 0.5), -32768.0, 32767.0));
  };
  return {to_i16(varied(table, position, x_device, x, variations, location)),
          to_i16(varied(table, position, y_device, y, variations, location))};
}

// The attachment of `mark` to `base` in one MarkBasePos subtable, reading
// only their two records.
std::optional<MarkAnchors> attachment_in_subtable(TableReader& table, std::size_t position,
                                                  GlyphId base, GlyphId mark,
                                                  const ItemVariations* variations,
                                                  const std::vector<double>* location) {
  Reader r = table.at(position);
  if (r.need_u16() != 1)
    table.damaged("işaret-taban biçimi");
  const std::uint16_t mark_coverage_offset = r.need_u16();
  const std::uint16_t base_coverage_offset = r.need_u16();
  const std::uint16_t class_count = r.need_u16();
  const std::size_t mark_array = position + r.need_u16();
  const std::size_t base_array = position + r.need_u16();
  // A glyph that is not covered is no damage: nullopt sends the caller on to the next subtable.
  const auto mark_index = coverage_index(table, position + mark_coverage_offset, mark);
  if (!mark_index)
    return std::nullopt;
  const auto base_index = coverage_index(table, position + base_coverage_offset, base);
  if (!base_index)
    return std::nullopt;

  // The count must be greater than the index, or the record would be read from whatever follows
  // the array.
  if (table.at(mark_array).need_u16() <= *mark_index)
    table.damaged("işaret sayısı");
  // Skips the count and four bytes per record, so mark 3 is read at byte 14 of the array.
  Reader mark_record = table.at(mark_array, 2 + 4 * *mark_index);
  const std::uint16_t mark_class = mark_record.need_u16();
  const std::uint16_t mark_anchor = mark_record.need_u16();
  // A class past the count would land in the next base's row and give another glyph's anchor.
  if (mark_class >= class_count)
    table.damaged("işaret sınıfı");
  if (table.at(base_array).need_u16() <= *base_index)
    table.damaged("taban sayısı");
  // One row of `class_count` offsets per base: for base 2, four classes and class 1 the field is
  // at 2 + 2 × (2 × 4 + 1) = 20.
  const std::size_t base_field = 2 + 2 * (*base_index * class_count + mark_class);
  const std::uint16_t base_anchor = table.at(base_array, base_field).need_u16();
  // An attachment needs both anchors. With one missing the search goes on, so a later subtable may
  // still supply the pair.
  if (mark_anchor == 0 || base_anchor == 0)
    return std::nullopt;

  // The base anchor's offset counts from the base array and the mark anchor's from the mark array.
  const auto [base_x, base_y] = anchor_xy(table, base_array + base_anchor, variations, location);
  const auto [mark_x, mark_y] = anchor_xy(table, mark_array + mark_anchor, variations, location);
  return MarkAnchors{base_x, base_y, mark_x, mark_y};
}

std::optional<MarkAnchors> find_attachment(ByteView gpos, GlyphId base, GlyphId mark,
                                           const ItemVariations* variations = nullptr,
                                           const std::vector<double>* location = nullptr) {
  TableReader table(gpos, "GPOS tablosu");
  // Lookups are tried in list order, whatever features name them, and the first subtable with both
  // anchors decides.
  for (const Lookup& lookup : read_lookups(table)) {
    if (lookup.type != MARK_TO_BASE)
      continue;
    for (const SubtableRef& s : lookup.subtables)
      if (auto found = attachment_in_subtable(table, s.target, base, mark, variations, location))
        return found;
  }
  return std::nullopt;
}

} // namespace

std::optional<MarkAnchors> mark_to_base_anchors(std::span<const std::uint8_t> gpos,
                                                std::uint16_t base_glyph,
                                                std::uint16_t mark_glyph) {
  // An `Error` from a damaged table gives the same answer as a missing attachment, so the caller
  // cannot tell the two apart.
  try {
    return find_attachment(gpos, base_glyph, mark_glyph);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<MarkAnchors> mark_to_base_anchors_at(std::span<const std::uint8_t> gpos,
                                                   std::span<const std::uint8_t> gdef,
                                                   std::uint16_t base_glyph,
                                                   std::uint16_t mark_glyph,
                                                   const std::vector<double>& location) {
  try {
    // Built inside the `try`, so an `Error` while reading GDEF also ends in nullopt and not in
    // anchors without their variation.
    const ItemVariations variations(gdef);
    return find_attachment(gpos, base_glyph, mark_glyph, &variations, &location);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::vector<VariationRegion> layout_variation_regions(std::span<const std::uint8_t> gdef) {
  try {
    // The result is returned by value, so it does not depend on the temporary it is taken from. An
    // empty list can also mean that GDEF could not be read.
    return ItemVariations(gdef).regions();
  } catch (const Error&) {
    return {};
  }
}

std::optional<std::vector<std::uint8_t>> clone_in_gpos(std::span<const std::uint8_t> gpos,
                                                       std::span<const GlyphClone> clones) {
  return detail::layout::rewrite_or_keep(
      clones, [&](const CloneMap& map) { return rewrite_gpos(gpos, map); });
}

std::optional<std::vector<std::uint8_t>> clone_in_gpos(std::span<const std::uint8_t> gpos,
                                                       std::span<const GlyphClone> clones,
                                                       const KerningChooser& chooser) {
  // `rewrite_gpos` receives only the map, so the chooser has to reach the kerning steps,
  // `choose_pair_set_values` and `choose_class_values`, through it.
  return detail::layout::rewrite_or_keep(
      clones, [&](const CloneMap& map) { return rewrite_gpos(gpos, map); }, &chooser);
}

} // namespace sfnt
