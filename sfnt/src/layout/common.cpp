/*
 * Parses, extends and writes back the structures that OpenType layout tables share, so that cloned
 * glyphs can take their models' data. Reads go through a TableReader, which checks positions and
 * draws on a work budget; they yield glyph lists, class runs and byte blocks that no longer refer
 * to the source table. CloneMap tells which glyphs to insert, and the coverage and class writers
 * pick the smaller of two encodings. Device tables lose their old offsets on the way: Packer
 * assigns new ones in finish(), once the head is complete.
 */
#include "layout/common.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace sfnt::detail::layout {

namespace {

// Generous enough for every shared structure of a sane table being read once
// per user, small enough to stop damaged data that points everything at one
// long overlapping run.
constexpr std::size_t BUDGET_PER_TABLE_BYTE = 16;
// Added to the size-based share, so a small table is not refused for modest sharing: a 1000-byte
// table gets 16000 + 1048576 bytes.
constexpr std::size_t BUDGET_BASE = std::size_t{1} << 20;

constexpr std::uint16_t VALUE_FORMAT_KNOWN_BITS = 0x00FF;

// Runs of consecutive glyphs; for a class definition, of one class.
template <typename SameRun> std::size_t count_runs(std::size_t n, SameRun same_run) {
  // same_run(i) compares item i with item i - 1, so it must not be asked about item 0. Glyphs 5,
  // 6, 7, 10 give two runs.
  std::size_t runs = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (i == 0 || !same_run(i))
      ++runs;
  return runs;
}

} // namespace

CloneMap::CloneMap(std::span<const GlyphClone> clones, const KerningChooser* chooser)
    : m_chooser(chooser) {
  for (const GlyphClone& c : clones) {
    // A glyph cloned from itself needs no work. A list of nothing else leaves the map empty, which
    // rewrite_or_keep treats as no clones.
    if (c.new_glyph == c.model_glyph)
      continue;
    // emplace keeps the first entry when a clone is listed twice.
    m_models.emplace(c.new_glyph, c.model_glyph);
    if (!c.base_anchors.empty())
      m_base_anchors.emplace(c.new_glyph, c.base_anchors);
    auto& list = m_clones[c.model_glyph];
    if (std::find(list.begin(), list.end(), c.new_glyph) == list.end())
      list.push_back(c.new_glyph);
  }
}

// The span points into the map's own vector, so it must not outlive the CloneMap.
std::span<const GlyphId> CloneMap::clones_of(GlyphId glyph) const {
  const auto it = m_clones.find(glyph);
  if (it == m_clones.end())
    return {};
  return it->second;
}

std::span<const BaseAnchor> CloneMap::base_anchors_of(GlyphId clone) const {
  const auto it = m_base_anchors.find(clone);
  if (it == m_base_anchors.end())
    return {};
  return it->second;
}

TableReader::TableReader(ByteView table, std::string what)
    : m_table(table), m_what(std::move(what)),
      m_budget(table.size() * BUDGET_PER_TABLE_BYTE + BUDGET_BASE) {}

Reader TableReader::at(std::size_t base, std::size_t offset) const {
  Reader r(m_table, m_what);
  // The offset is compared with what is left after base, so the sum cannot wrap around. In a
  // 100-byte table, base 90 leaves 10 bytes and offset 20 is refused.
  if (base > m_table.size() || offset > m_table.size() - base || !r.seek(base + offset))
    damaged("konum tablonun dışında");
  return r;
}

void TableReader::charge(std::size_t bytes) {
  // Tested before subtracting, because the unsigned budget would otherwise wrap to a huge value.
  if (bytes > m_budget)
    damaged("iç içe geçmiş veri");
  m_budget -= bytes;
}

void TableReader::damaged(const std::string& field) const {
  throw Error(m_what + " bozuk: " + field);
}

LayoutLists read_layout_lists(TableReader& table) {
  Reader header = table.at(0);
  if (header.need_u16() != 1)
    table.damaged("sürüm");
  header.need_u32(); // minor version, script list
  LayoutLists lists;
  lists.feature_list = header.need_u16();
  lists.lookup_list = header.need_u16();
  return lists;
}

// m_type is read through m_reader, so m_reader must stay declared before it. The cursor is left at
// lookupFlag, where subtable_count continues.
LookupReader::LookupReader(TableReader& table, std::size_t position)
    : m_reader(table.at(position)), m_position(position), m_type(m_reader.need_u16()) {}

std::uint16_t LookupReader::subtable_count(TableReader& table) {
  m_reader.need_u16(); // lookupFlag
  // The cursor now stands on the first subtable offset. A second call would take offsets for the
  // flag and the count.
  const std::uint16_t count = m_reader.need_u16();
  table.charge(2 * std::size_t{count});
  return count;
}

SubtableRef LookupReader::next_subtable() {
  // Taken before the read, so that it is the position of the offset field itself. For a lookup at
  // 100 whose field at 106 holds 8, the result is {106, 100, 108}. The target is not checked
  // against the table here.
  const std::size_t field = m_reader.offset();
  return {field, m_position, m_position + m_reader.need_u16()};
}

ExtensionReader::ExtensionReader(TableReader& table, std::size_t position)
    : m_reader(table.at(position)), m_position(position) {
  if (m_reader.need_u16() != 1)
    table.damaged("uzantı biçimi");
  m_type = m_reader.need_u16();
}

SubtableRef ExtensionReader::target(TableReader& table) {
  const std::uint32_t offset = m_reader.need_u32();
  // Called for its bounds check alone; the Reader it returns is dropped.
  table.at(m_position, offset);
  // The offset field follows the 16-bit format and type, hence 4 bytes in.
  return {m_position + 4, m_position, m_position + offset};
}

std::vector<GlyphId> read_coverage(TableReader& table, std::size_t offset) {
  Reader r = table.at(offset);
  const std::uint16_t format = r.need_u16();
  const std::uint16_t count = r.need_u16();
  std::vector<GlyphId> glyphs;
  if (format == 1) {
    table.charge(2 * std::size_t{count});
    glyphs.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i)
      glyphs.push_back(r.need_u16());
  } else if (format == 2) {
    table.charge(6 * std::size_t{count});
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint16_t start = r.need_u16();
      const std::uint16_t end = r.need_u16();
      const std::uint16_t start_index = r.need_u16();
      // Each range must continue the coverage index where the last one ended: after 10..12 at
      // index 0, the next range has to start at index 3. This lets the position in the list serve
      // as the index.
      if (end < start || start_index != glyphs.size())
        table.damaged("kapsam aralığı");
      // A second charge, for the expanded glyphs: six bytes of range data can stand for 65536
      // glyphs.
      table.charge(2 * (std::size_t{end} - start + 1));
      // The counter is wider than a glyph id, since a 16-bit one would wrap at 0xFFFF and never
      // pass end.
      for (std::uint32_t g = start; g <= end; ++g)
        glyphs.push_back(static_cast<GlyphId>(g));
    }
  } else {
    table.damaged("kapsam biçimi");
  }
  // Shapers binary-search coverage; an unsorted one cannot be extended safely.
  if (std::adjacent_find(glyphs.begin(), glyphs.end(), std::greater_equal<>()) != glyphs.end())
    table.damaged("kapsam sırası");
  return glyphs;
}

Bytes write_coverage(std::span<const GlyphId> glyphs) {
  // There are never more ranges than glyphs, so this one check also covers the range count and
  // start indices cast below.
  if (glyphs.size() > UINT16_MAX)
    throw Unfit{};
  const std::size_t ranges =
      count_runs(glyphs.size(), [&](std::size_t i) { return glyphs[i] == glyphs[i - 1] + 1; });
  Writer w;
  // Five consecutive glyphs take 10 bytes as one range and 14 as a list, so ranges win. Three in a
  // row tie at 10 bytes and are written as a list.
  if (4 + 6 * ranges < 4 + 2 * glyphs.size()) {
    w.u16(2);
    w.u16(static_cast<std::uint16_t>(ranges));
    for (std::size_t i = 0; i < glyphs.size();) {
      std::size_t j = i;
      while (j + 1 < glyphs.size() && glyphs[j + 1] == glyphs[j] + 1)
        ++j;
      w.u16(glyphs[i]);
      w.u16(glyphs[j]);
      w.u16(static_cast<std::uint16_t>(i));
      i = j + 1;
    }
  } else {
    w.u16(1);
    w.u16(static_cast<std::uint16_t>(glyphs.size()));
    for (GlyphId g : glyphs)
      w.u16(g);
  }
  return w.take();
}

std::uint16_t ClassDef::class_of(GlyphId glyph) const {
  // The search finds the first run that starts after the glyph, so only the run before it can hold
  // the glyph. With runs 10..20 and 30..40, glyph 25 lands after 10..20, whose last is too small,
  // and gets class 0. This relies on the runs being sorted.
  const auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), glyph,
                                   [](GlyphId g, const ClassRange& r) { return g < r.first; });
  if (it == m_ranges.begin() || std::prev(it)->last < glyph)
    return 0;
  return std::prev(it)->glyph_class;
}

void ClassDef::add(GlyphId glyph, std::uint16_t glyph_class) {
  // Inserting in sorted place keeps class_of correct between additions, before normalise joins the
  // runs. Overlap is not checked, so the glyph must not lie in a run yet.
  const auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), glyph,
                                   [](GlyphId g, const ClassRange& r) { return g < r.first; });
  m_ranges.insert(it, ClassRange{glyph, glyph, glyph_class});
}

void ClassDef::assign(GlyphId glyph, std::uint16_t glyph_class) {
  std::vector<ClassRange> ranges;
  for (const ClassRange& r : m_ranges) {
    if (glyph < r.first || glyph > r.last) {
      ranges.push_back(r);
      continue;
    }
    // The run around the glyph is cut in two: taking 15 out of 10..20 leaves 10..14 and 16..20. At
    // either end of a run one of the pieces is skipped, which also keeps glyph - 1 and glyph + 1
    // from wrapping.
    if (r.first < glyph)
      ranges.push_back({r.first, static_cast<GlyphId>(glyph - 1), r.glyph_class});
    if (glyph < r.last)
      ranges.push_back({static_cast<GlyphId>(glyph + 1), r.last, r.glyph_class});
  }
  m_ranges = std::move(ranges);
  if (glyph_class != 0)
    add(glyph, glyph_class);
  // Rejoins the pieces when the new class equals a neighbour's.
  normalise();
}

std::vector<GlyphId> ClassDef::glyphs_of(std::uint16_t glyph_class) const {
  std::vector<GlyphId> glyphs;
  for (const ClassRange& r : m_ranges)
    if (r.glyph_class == glyph_class)
      for (std::uint32_t g = r.first; g <= r.last; ++g)
        glyphs.push_back(static_cast<GlyphId>(g));
  return glyphs;
}

bool ClassDef::normalise() {
  std::sort(m_ranges.begin(), m_ranges.end(),
            [](const ClassRange& a, const ClassRange& b) { return a.first < b.first; });
  std::vector<ClassRange> joined;
  for (const ClassRange& r : m_ranges) {
    // After sorting by first glyph, an overlap shows up as a run starting at or before the end of
    // the last joined one. On this return m_ranges is sorted but not joined.
    if (!joined.empty() && r.first <= joined.back().last)
      return false;
    if (!joined.empty() && r.first == joined.back().last + 1 &&
        r.glyph_class == joined.back().glyph_class) {
      joined.back().last = r.last;
    } else {
      joined.push_back(r);
    }
  }
  m_ranges = std::move(joined);
  return true;
}

ClassDef read_class_def(TableReader& table, std::size_t offset) {
  Reader r = table.at(offset);
  const std::uint16_t format = r.need_u16();
  ClassDef classes;
  auto& ranges = classes.m_ranges;
  if (format == 1) {
    const std::uint16_t start = r.need_u16();
    const std::uint16_t count = r.need_u16();
    // Summed in 32 bits: start 0xFFF0 with 16 glyphs ends exactly at the last glyph id and passes,
    // with 17 it fails.
    if (std::uint32_t{start} + count > 0x10000)
      table.damaged("sınıf tanımı aralığı");
    table.charge(2 * std::size_t{count});
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint16_t cls = r.need_u16();
      const auto glyph = static_cast<GlyphId>(start + i);
      if (cls != 0)
        ranges.push_back({glyph, glyph, cls});
    }
  } else if (format == 2) {
    const std::uint16_t count = r.need_u16();
    table.charge(6 * std::size_t{count});
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint16_t start = r.need_u16();
      const std::uint16_t end = r.need_u16();
      const std::uint16_t cls = r.need_u16();
      if (end < start)
        table.damaged("sınıf tanımı aralığı");
      if (cls != 0)
        ranges.push_back({start, end, cls});
    }
  } else {
    table.damaged("sınıf tanımı biçimi");
  }
  // Joins the one-glyph runs that format 1 produced and sorts format 2 ranges, so their order in
  // the data does not matter; an overlap does.
  if (!classes.normalise())
    table.damaged("sınıf tanımında yinelenen glif");
  return classes;
}

Bytes write_class_def(const ClassDef& classes) {
  const std::vector<ClassRange>& ranges = classes.ranges();
  if (ranges.size() > UINT16_MAX)
    throw Unfit{};
  // Reads the extent off the first and last runs, so they must be sorted and disjoint.
  const std::size_t span =
      ranges.empty() ? 0 : std::size_t{ranges.back().last} - ranges.front().first + 1;
  Writer w;
  // Format 1 spends two bytes on every glyph of the span, gaps included; format 2 spends six on a
  // run. Glyphs 10, 11, 12 in classes 1, 2, 1 take 12 bytes against 22, so format 1 wins. An empty
  // definition becomes format 2 with no ranges.
  if (!ranges.empty() && 6 + 2 * span < 4 + 6 * ranges.size() && span <= UINT16_MAX) {
    w.u16(1);
    w.u16(ranges.front().first);
    w.u16(static_cast<std::uint16_t>(span));
    std::uint32_t next = ranges.front().first;
    for (const ClassRange& r : ranges) {
      // Glyphs between two runs need an explicit class 0, because format 1 places values by
      // position.
      for (; next < r.first; ++next)
        w.u16(0);
      for (; next <= r.last; ++next)
        w.u16(r.glyph_class);
    }
  } else {
    w.u16(2);
    w.u16(static_cast<std::uint16_t>(ranges.size()));
    for (const ClassRange& r : ranges) {
      w.u16(r.first);
      w.u16(r.last);
      w.u16(r.glyph_class);
    }
  }
  return w.take();
}

bool add_clones_to_class_def(ClassDef& classes, const CloneMap& clones) {
  bool added = false;
  for (const auto& [model, model_clones] : clones.models()) {
    const std::uint16_t cls = classes.class_of(model);
    if (cls == 0)
      continue;
    for (GlyphId clone : model_clones) {
      // A clone that already has a class keeps it.
      if (classes.class_of(clone) != 0)
        continue;
      classes.add(clone, cls);
      added = true;
    }
  }
  // Only glyphs of class 0 were added: nothing can overlap.
  if (added)
    classes.normalise();
  return added;
}

std::vector<std::size_t> add_clones_to_coverage(std::vector<GlyphId>& glyphs,
                                                const CloneMap& clones) {
  std::vector<std::pair<GlyphId, std::size_t>> entries;
  entries.reserve(glyphs.size());
  // Pairs each glyph with its old position, which still names its data after sorting. Glyphs {10,
  // 20} with 15 cloned from 20 become {10, 15, 20} with sources {0, 1, 1}.
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    entries.emplace_back(glyphs[i], i);
  bool added = false;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    for (GlyphId clone : clones.clones_of(glyphs[i])) {
      // A clone that is already covered keeps its own data.
      if (std::binary_search(glyphs.begin(), glyphs.end(), clone))
        continue;
      // Looks through the appended entries alone, so a clone listed under two covered models is
      // inserted once, with the data of the model that comes first in coverage.
      if (std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(glyphs.size()), entries.end(),
                      [&](const auto& e) { return e.first == clone; }))
        continue;
      entries.emplace_back(clone, i);
      added = true;
    }
  }
  if (!added)
    return {};
  // Glyphs are unique here, so the order is by glyph and the list stays strictly increasing, as
  // read_coverage demands.
  std::sort(entries.begin(), entries.end());
  std::vector<std::size_t> sources;
  glyphs.clear();
  for (const auto& [glyph, source] : entries) {
    glyphs.push_back(glyph);
    sources.push_back(source);
  }
  return sources;
}

Bytes read_device(TableReader& table, std::size_t offset) {
  Reader r = table.at(offset);
  const std::uint16_t start_size = r.need_u16();
  const std::uint16_t end_size = r.need_u16();
  const std::uint16_t delta_format = r.need_u16();
  std::size_t length = 6;
  if (delta_format >= 1 && delta_format <= 3) {
    if (end_size < start_size)
      table.damaged("aygıt tablosu boyutları");
    const std::size_t bits = std::size_t{1} << delta_format; // 2, 4 or 8 bits a value
    const std::size_t values = std::size_t{end_size} - start_size + 1;
    // Deltas are packed into whole 16-bit words, rounded up. Sizes 12 to 16 at 4 bits are 20 bits,
    // so two words, for a length of 10 with the header.
    length += 2 * ((values * bits + 15) / 16);
  } else if (delta_format != 0x8000) { // 0x8000: variation index, fixed size
    table.damaged("aygıt tablosu biçimi");
  }
  table.charge(length);
  // Starts again from the offset, since r has already moved past the header that must be copied
  // too.
  const auto bytes = table.at(offset).bytes(length);
  if (!bytes)
    table.damaged("aygıt tablosu kısa");
  return Bytes(bytes->begin(), bytes->end());
}

void Packer::offset_to(Bytes object) {
  // The head's current size is the position of the placeholder written next; finish patches it
  // there. Offsets must therefore be requested in field order, between the writes to head().
  m_pending.emplace_back(m_head.size(), std::move(object));
  m_head.u16(0);
}

void Packer::nullable_offset_to(Bytes object) {
  if (object.empty()) {
    m_head.u16(0);
  } else {
    offset_to(std::move(object));
  }
}

Bytes Packer::finish() {
  // Moves the head out, so a Packer can be finished once.
  Writer out = std::move(m_head);
  out.pad_to(2);
  std::map<Bytes, std::size_t> placed;
  for (auto& [field, object] : m_pending) {
    // Keyed by content, so a repeated object finds the position of its first copy. With a 6-byte
    // head and two equal 5-byte objects, both fields get 6 and the table ends at 12 after padding.
    auto [it, inserted] = placed.emplace(std::move(object), out.size());
    if (inserted) {
      out.bytes(it->first);
      out.pad_to(2);
    }
    // What must fit is where an object starts; the last one may run past 0xFFFF.
    if (it->second > UINT16_MAX)
      throw Unfit{};
    out.patch_u16(field, static_cast<std::uint16_t>(it->second));
  }
  m_pending.clear();
  return out.take();
}

std::size_t value_record_size(const TableReader& table, std::uint16_t format) {
  if (format & ~VALUE_FORMAT_KNOWN_BITS)
    table.damaged("değer biçimi");
  // Every set bit stands for one 16-bit field, so format 0x0005 takes 4 bytes.
  return 2 * static_cast<std::size_t>(std::popcount(format));
}

ValueRecord read_value_record(TableReader& table, Reader& r, std::uint16_t format,
                              std::size_t parent) {
  ValueRecord value;
  for (int bit = 0; bit < 4; ++bit)
    if (format & (1u << bit))
      value.adjustments[bit] = r.need_u16();
  for (int bit = 4; bit < 8; ++bit) {
    if (!(format & (1u << bit)))
      continue;
    const std::uint16_t offset = r.need_u16();
    if (offset == 0)
      continue;
    value.devices.resize(4);
    // Device offsets count from the parent table and not from the record. read_device uses a
    // Reader of its own, so r stays on the next field.
    value.devices[bit - 4] = read_device(table, parent + offset);
  }
  return value;
}

void write_value_record(Packer& packer, std::uint16_t format, const ValueRecord& value) {
  // Fields go out in bit order, as read_value_record takes them. One the value was read without is
  // written as 0, so a record can be written under a wider format.
  for (int bit = 0; bit < 4; ++bit)
    if (format & (1u << bit))
      packer.head().u16(value.adjustments[bit]);
  for (int bit = 4; bit < 8; ++bit)
    if (format & (1u << bit))
      packer.nullable_offset_to(value.devices.empty() ? Bytes{} : value.devices[bit - 4]);
}

Bytes read_anchor(TableReader& table, std::size_t offset) {
  Reader r = table.at(offset);
  const std::uint16_t format = r.need_u16();
  const std::int16_t x = r.need_i16();
  const std::int16_t y = r.need_i16();
  // The size of the largest fixed part, format 3's; device tables are charged apart by
  // read_device.
  table.charge(10);
  Packer packer;
  Writer& w = packer.head();
  w.u16(format);
  w.i16(x);
  w.i16(y);
  if (format == 2) {
    w.u16(r.need_u16()); // anchorPoint
  } else if (format == 3) {
    for (int i = 0; i < 2; ++i) {
      const std::uint16_t device = r.need_u16();
      // Device offsets count from the anchor itself, so the packed anchor can be placed anywhere
      // without touching them.
      packer.nullable_offset_to(device ? read_device(table, offset + device) : Bytes{});
    }
  } else if (format != 1) {
    table.damaged("çapa biçimi");
  }
  return packer.finish();
}

} // namespace sfnt::detail::layout
