// Reading the kerning of a pair as a shaper applies it, from GPOS pair
// adjustment lookups or the kern table's format 0 subtables.

#include <algorithm>
#include <bit>
#include <map>
#include <set>

#include "layout/common.h"
#include "layout/pair_values.h"
#include "sfnt/font.h"

namespace sfnt {

namespace {

using detail::Reader;
using detail::layout::ClassDef;
using detail::layout::ExtensionReader;
using detail::layout::GlyphId;
using detail::layout::LookupReader;
using detail::layout::SubtableRef;
using detail::layout::TableReader;
using detail::layout::X_ADVANCE;
using detail::layout::X_ADVANCE_INDEX;

constexpr std::uint16_t PAIR_ADJUSTMENT = 2;
constexpr std::uint16_t EXTENSION = 9;

std::uint32_t key_of(GlyphId left, GlyphId right) {
  return (std::uint32_t{left} << 16) | right;
}

// Values are read as unsigned words but mean signed distances: 0xFFCE becomes -50.
int signed_of(std::uint16_t value) {
  return std::bit_cast<std::int16_t>(value);
}

// One pair adjustment subtable: its explicit pairs (format 1) or its class
// matrix (format 2), x advances only.
struct PairSubtable {
  std::set<GlyphId> coverage;
  std::map<std::uint32_t, int> pairs; // format 1
  bool classes = false;
  ClassDef first;
  ClassDef second;
  std::uint16_t class2_count = 0;
  std::vector<int> matrix;
  // Without an x advance the subtable still takes its pairs, with the value 0, and so keeps later
  // subtables of the lookup from being asked.
  bool has_x_advance = false;

  // The value when the subtable takes the pair.
  std::optional<int> take(GlyphId left, GlyphId right) const {
    // An empty result means that the next subtable may try the pair, which is not the same as a
    // value of 0. A format 1 subtable passes on pairs it does not list, while a class matrix takes
    // each covered left glyph, even where the cell holds 0.
    if (!coverage.count(left))
      return std::nullopt;
    if (!classes) {
      const auto it = pairs.find(key_of(left, right));
      if (it == pairs.end())
        return std::nullopt;
      return it->second;
    }
    // Cells lie row by row: with 4 second classes, first class 2 and second class 3 meet in cell 2
    // * 4 + 3 = 11.
    const std::size_t cell =
        std::size_t{first.class_of(left)} * class2_count + second.class_of(right);
    // The second class needs its own check, as the cell alone may still lie inside the matrix.
    // With 4 columns, class 5 in row 2 would give cell 13, which belongs to row 3.
    if (second.class_of(right) >= class2_count || cell >= matrix.size())
      return std::nullopt;
    return matrix[cell];
  }
};

PairSubtable read_pair_subtable(TableReader& table, std::size_t position) {
  Reader r = table.at(position);
  const std::uint16_t format = r.need_u16();
  const std::uint16_t coverage_offset = r.need_u16();
  const std::uint16_t format1 = r.need_u16();
  const std::uint16_t format2 = r.need_u16();
  PairSubtable s;
  const std::vector<GlyphId> coverage = read_coverage(table, position + coverage_offset);
  s.coverage.insert(coverage.begin(), coverage.end());
  s.has_x_advance = (format1 & X_ADVANCE) != 0;
  if (format == 1) {
    const std::uint16_t set_count = r.need_u16();
    // Pair sets run parallel to the coverage, one offset for each covered glyph. Fewer sets are
    // damage; surplus ones are not read.
    if (set_count < coverage.size())
      table.damaged("çift kümesi sayısı");
    for (GlyphId first : coverage) {
      // The offset is read before the empty case is skipped, so that the reader stays in step with
      // the coverage.
      const std::uint16_t offset = r.need_u16();
      if (!offset)
        continue;
      Reader set = table.at(position, offset);
      const std::uint16_t count = set.need_u16();
      table.charge(std::size_t{count} * 2);
      for (std::uint16_t i = 0; i < count; ++i) {
        const GlyphId second = set.need_u16();
        const auto value = read_value_record(table, set, format1, position + offset);
        // The second glyph's record is read only to bring the reader to the next pair; its values
        // are dropped.
        read_value_record(table, set, format2, position + offset);
        // emplace does not overwrite, so the first of several records for the same pair counts.
        s.pairs.emplace(key_of(first, second), signed_of(value.adjustments[X_ADVANCE_INDEX]));
      }
    }
    return s;
  }
  if (format != 2)
    table.damaged("çift konumlandırma biçimi");
  s.classes = true;
  const std::uint16_t class_def1 = r.need_u16();
  const std::uint16_t class_def2 = r.need_u16();
  const std::uint16_t class1_count = r.need_u16();
  s.class2_count = r.need_u16();
  if (class_def1)
    s.first = read_class_def(table, position + class_def1);
  if (class_def2)
    s.second = read_class_def(table, position + class_def2);
  // The product is widened first, because two 16-bit counts would multiply as int, which 50000 *
  // 50000 overflows.
  const std::size_t cells = std::size_t{class1_count} * s.class2_count;
  table.charge(cells * 2);
  s.matrix.reserve(cells);
  // The records follow the header directly, row by row, so the same reader goes on and the matrix
  // fills in the order take() expects.
  for (std::size_t i = 0; i < cells; ++i) {
    const auto value = read_value_record(table, r, format1, position);
    read_value_record(table, r, format2, position);
    s.matrix.push_back(signed_of(value.adjustments[X_ADVANCE_INDEX]));
  }
  return s;
}

// The result has one inner list for each pair adjustment lookup, in the order of the lookup list.
// The grouping matters to value(), which adds up lookups but takes only one subtable from each.
std::vector<std::vector<PairSubtable>> read_gpos_pairs(std::span<const std::uint8_t> gpos) {
  TableReader table(gpos, "GPOS tablosu");
  const std::uint16_t list = detail::layout::read_layout_lists(table).lookup_list;
  std::vector<std::vector<PairSubtable>> lookups;
  if (list == 0)
    return lookups;
  Reader r = table.at(list);
  const std::uint16_t count = r.need_u16();
  std::set<std::size_t> seen;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t position = std::size_t{list} + r.need_u16();
    // List entries that share an offset count as one lookup, so its values are not added twice.
    if (!seen.insert(position).second)
      continue;
    LookupReader lookup(table, position);
    const bool extension = lookup.type() == EXTENSION;
    if (lookup.type() != PAIR_ADJUSTMENT && !extension)
      continue;
    std::vector<PairSubtable> subtables;
    const std::uint16_t subtable_count = lookup.subtable_count(table);
    for (std::uint16_t j = 0; j < subtable_count; ++j) {
      SubtableRef subtable = lookup.next_subtable();
      if (extension) {
        ExtensionReader reader(table, subtable.target);
        // The subtables of an extension lookup share one wrapped type, so the first one of another
        // type ends the reading of this lookup.
        if (reader.type() != PAIR_ADJUSTMENT)
          break;
        subtable = reader.target(table);
      }
      subtables.push_back(read_pair_subtable(table, subtable.target));
    }
    // Lookups without subtables are dropped. A result that is not empty therefore means that GPOS
    // has pair adjustments, which the constructor uses to decide whether to read kern.
    if (!subtables.empty())
      lookups.push_back(std::move(subtables));
  }
  return lookups;
}

// Horizontal format 0 subtables of a Microsoft or Apple kern table, summed.
std::map<std::uint32_t, int> read_kern_pairs(std::span<const std::uint8_t> kern) {
  TableReader table(kern, "kern tablosu");
  Reader r = table.at(0);
  const std::uint16_t version = r.need_u16();
  bool apple = false;
  std::uint32_t count = 0;
  if (version == 0) {
    count = r.need_u16();
  } else if (version == 1 && r.need_u16() == 0) {
    apple = true;
    count = r.need_u32();
  } else {
    return {};
  }
  std::map<std::uint32_t, int> pairs;
  std::size_t position = r.offset();
  for (std::uint32_t i = 0; i < count; ++i) {
    Reader s = table.at(position);
    std::size_t length = 0;
    std::uint16_t coverage = 0;
    std::uint16_t format = 0;
    bool horizontal = false;
    if (apple) {
      length = s.need_u32();
      coverage = s.need_u16();
      s.need_u16();
      format = coverage & 0xFF;
      horizontal = (coverage & 0xE000) == 0; // not vertical, cross-stream or variation
    } else {
      s.need_u16();
      length = s.need_u16();
      coverage = s.need_u16();
      format = coverage >> 8;
      horizontal = (coverage & 0x0007) == 0x0001; // horizontal, kerning values, not cross-stream
    }
    // A length of zero would leave the position where it is and read the same subtable again for
    // the rest of the count. The pairs found so far are kept.
    if (length == 0)
      break;
    if (format == 0 && horizontal) {
      const std::uint16_t pair_count = s.need_u16();
      s.skip(6);
      table.charge(std::size_t{pair_count} * 6);
      for (std::uint16_t p = 0; p < pair_count; ++p) {
        const GlyphId left = s.need_u16();
        const GlyphId right = s.need_u16();
        // A new map entry starts at 0, so a pair found in several subtables gets the sum: -40 and
        // 10 make -30.
        pairs[key_of(left, right)] += signed_of(s.need_u16());
      }
    }
    position += length;
  }
  return pairs;
}

} // namespace

// At most one of the two members is filled, since kern is read only when gpos stays empty.
struct PairKerning::Tables {
  std::vector<std::vector<PairSubtable>> gpos;
  std::map<std::uint32_t, int> kern;
};

PairKerning::PairKerning(const Font& font) : m_tables(std::make_unique<Tables>()) {
  // A damaged GPOS does not make the constructor fail: the error is caught and the kern table gets
  // its turn, as if the font had no GPOS.
  try {
    if (font.has_table("GPOS"))
      m_tables->gpos = read_gpos_pairs(font.table_bytes("GPOS"));
  } catch (const Error&) {
    m_tables->gpos.clear();
  }
  // One pair lookup in GPOS is enough to leave kern unread, even for pairs that GPOS does not
  // list.
  if (!m_tables->gpos.empty())
    return;
  try {
    if (font.has_table("kern"))
      m_tables->kern = read_kern_pairs(font.table_bytes("kern"));
  } catch (const Error&) {
    m_tables->kern.clear();
  }
}

// The destructor and the moves are defaulted here, where Tables is a complete type, as unique_ptr
// needs that to delete it. A moved-from object holds no tables, so value() must not be called on
// it.
PairKerning::~PairKerning() = default;
PairKerning::PairKerning(PairKerning&&) noexcept = default;
PairKerning& PairKerning::operator=(PairKerning&&) noexcept = default;

// Empty means that nothing takes the pair, while 0 means that something takes it without moving
// it.
std::optional<int> PairKerning::value(std::uint16_t left, std::uint16_t right) const {
  std::optional<int> total;
  for (const auto& lookup : m_tables->gpos) {
    for (const PairSubtable& s : lookup) {
      if (const auto v = s.take(left, right)) {
        total = total.value_or(0) + (s.has_x_advance ? *v : 0);
        // The first subtable to take the pair ends its lookup, but the next lookup still adds its
        // own value. If one lookup gives -30 and another 10, the total is -20.
        break;
      }
    }
  }
  if (!m_tables->gpos.empty())
    return total;
  const auto it = m_tables->kern.find(key_of(left, right));
  if (it == m_tables->kern.end())
    return std::nullopt;
  return it->second;
}

} // namespace sfnt
