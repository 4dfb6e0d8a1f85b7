#include "layout/common.h"

#include <algorithm>
#include <bit>

namespace sfnt::detail::layout {

namespace {

// Generous enough for every shared structure of a sane table being read once
// per user, small enough to stop damaged data that points everything at one
// long overlapping run.
constexpr std::size_t BUDGET_PER_TABLE_BYTE = 16;
constexpr std::size_t BUDGET_BASE = std::size_t{1} << 20;

constexpr std::uint16_t VALUE_FORMAT_KNOWN_BITS = 0x00FF;

// Runs of consecutive glyphs; for a class definition, of one class.
template <typename SameRun> std::size_t count_runs(std::size_t n, SameRun same_run) {
  std::size_t runs = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (i == 0 || !same_run(i))
      ++runs;
  return runs;
}

} // namespace

CloneMap::CloneMap(std::span<const GlyphClone> clones) {
  for (const GlyphClone& c : clones) {
    if (c.new_glyph == c.model_glyph)
      continue;
    auto& list = m_clones[c.model_glyph];
    if (std::find(list.begin(), list.end(), c.new_glyph) == list.end())
      list.push_back(c.new_glyph);
  }
}

std::span<const GlyphId> CloneMap::clones_of(GlyphId glyph) const {
  const auto it = m_clones.find(glyph);
  if (it == m_clones.end())
    return {};
  return it->second;
}

TableReader::TableReader(ByteView table, std::string what)
    : m_table(table), m_what(std::move(what)),
      m_budget(table.size() * BUDGET_PER_TABLE_BYTE + BUDGET_BASE) {}

Reader TableReader::at(std::size_t base, std::size_t offset) const {
  Reader r(m_table, m_what);
  if (base > m_table.size() || offset > m_table.size() - base || !r.seek(base + offset))
    damaged("konum tablonun dışında");
  return r;
}

void TableReader::charge(std::size_t bytes) {
  if (bytes > m_budget)
    damaged("iç içe geçmiş veri");
  m_budget -= bytes;
}

void TableReader::damaged(const std::string& field) const {
  throw Error(m_what + " bozuk: " + field);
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
      if (end < start || start_index != glyphs.size())
        table.damaged("kapsam aralığı");
      table.charge(2 * (std::size_t{end} - start + 1));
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
  if (glyphs.size() > UINT16_MAX)
    throw Unfit{};
  const std::size_t ranges =
      count_runs(glyphs.size(), [&](std::size_t i) { return glyphs[i] == glyphs[i - 1] + 1; });
  Writer w;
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

ClassDef read_class_def(TableReader& table, std::size_t offset) {
  Reader r = table.at(offset);
  const std::uint16_t format = r.need_u16();
  ClassDef classes;
  auto assign = [&](std::uint32_t glyph, std::uint16_t cls) {
    if (cls != 0 && !classes.emplace(static_cast<GlyphId>(glyph), cls).second)
      table.damaged("sınıf tanımında yinelenen glif");
  };
  if (format == 1) {
    const std::uint16_t start = r.need_u16();
    const std::uint16_t count = r.need_u16();
    if (std::uint32_t{start} + count > 0x10000)
      table.damaged("sınıf tanımı aralığı");
    table.charge(2 * std::size_t{count});
    for (std::uint32_t i = 0; i < count; ++i)
      assign(start + i, r.need_u16());
  } else if (format == 2) {
    const std::uint16_t count = r.need_u16();
    table.charge(6 * std::size_t{count});
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint16_t start = r.need_u16();
      const std::uint16_t end = r.need_u16();
      const std::uint16_t cls = r.need_u16();
      if (end < start)
        table.damaged("sınıf tanımı aralığı");
      if (cls == 0)
        continue;
      table.charge(2 * (std::size_t{end} - start + 1));
      for (std::uint32_t g = start; g <= end; ++g)
        assign(g, cls);
    }
  } else {
    table.damaged("sınıf tanımı biçimi");
  }
  return classes;
}

Bytes write_class_def(const ClassDef& classes) {
  std::vector<std::pair<GlyphId, std::uint16_t>> entries(classes.begin(), classes.end());
  const std::size_t ranges = count_runs(entries.size(), [&](std::size_t i) {
    return entries[i].first == entries[i - 1].first + 1 &&
           entries[i].second == entries[i - 1].second;
  });
  const std::size_t span =
      entries.empty() ? 0 : std::size_t{entries.back().first} - entries.front().first + 1;
  if (ranges > UINT16_MAX)
    throw Unfit{};
  Writer w;
  if (!entries.empty() && 6 + 2 * span < 4 + 6 * ranges && span <= UINT16_MAX) {
    w.u16(1);
    w.u16(entries.front().first);
    w.u16(static_cast<std::uint16_t>(span));
    std::size_t next = 0;
    for (std::size_t g = entries.front().first; g <= entries.back().first; ++g) {
      if (entries[next].first == g) {
        w.u16(entries[next++].second);
      } else {
        w.u16(0);
      }
    }
  } else {
    w.u16(2);
    w.u16(static_cast<std::uint16_t>(ranges));
    for (std::size_t i = 0; i < entries.size();) {
      std::size_t j = i;
      while (j + 1 < entries.size() && entries[j + 1].first == entries[j].first + 1 &&
             entries[j + 1].second == entries[i].second)
        ++j;
      w.u16(entries[i].first);
      w.u16(entries[j].first);
      w.u16(entries[i].second);
      i = j + 1;
    }
  }
  return w.take();
}

bool add_clones_to_class_def(ClassDef& classes, const CloneMap& clones) {
  std::vector<std::pair<GlyphId, std::uint16_t>> added;
  for (const auto& [glyph, cls] : classes)
    for (GlyphId clone : clones.clones_of(glyph))
      if (!classes.count(clone))
        added.emplace_back(clone, cls);
  for (const auto& [clone, cls] : added)
    classes.emplace(clone, cls);
  return !added.empty();
}

std::vector<std::size_t> add_clones_to_coverage(std::vector<GlyphId>& glyphs,
                                                const CloneMap& clones) {
  std::vector<std::pair<GlyphId, std::size_t>> entries;
  entries.reserve(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    entries.emplace_back(glyphs[i], i);
  bool added = false;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    for (GlyphId clone : clones.clones_of(glyphs[i])) {
      if (std::binary_search(glyphs.begin(), glyphs.end(), clone))
        continue;
      if (std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(glyphs.size()), entries.end(),
                      [&](const auto& e) { return e.first == clone; }))
        continue;
      entries.emplace_back(clone, i);
      added = true;
    }
  }
  if (!added)
    return {};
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
    length += 2 * ((values * bits + 15) / 16);
  } else if (delta_format != 0x8000) { // 0x8000: variation index, fixed size
    table.damaged("aygıt tablosu biçimi");
  }
  table.charge(length);
  const auto bytes = table.at(offset).bytes(length);
  if (!bytes)
    table.damaged("aygıt tablosu kısa");
  return Bytes(bytes->begin(), bytes->end());
}

void Packer::offset_to(Bytes object) {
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
  Writer out = std::move(m_head);
  out.pad_to(2);
  std::map<Bytes, std::size_t> placed;
  for (auto& [field, object] : m_pending) {
    auto [it, inserted] = placed.emplace(std::move(object), out.size());
    if (inserted) {
      out.bytes(it->first);
      out.pad_to(2);
    }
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
    if (offset != 0)
      value.devices[bit - 4] = read_device(table, parent + offset);
  }
  return value;
}

void write_value_record(Packer& packer, std::uint16_t format, const ValueRecord& value) {
  for (int bit = 0; bit < 4; ++bit)
    if (format & (1u << bit))
      packer.head().u16(value.adjustments[bit]);
  for (int bit = 4; bit < 8; ++bit)
    if (format & (1u << bit))
      packer.nullable_offset_to(value.devices[bit - 4]);
}

Bytes read_anchor(TableReader& table, std::size_t offset) {
  Reader r = table.at(offset);
  const std::uint16_t format = r.need_u16();
  const std::int16_t x = r.need_i16();
  const std::int16_t y = r.need_i16();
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
      packer.nullable_offset_to(device ? read_device(table, offset + device) : Bytes{});
    }
  } else if (format != 1) {
    table.damaged("çapa biçimi");
  }
  return packer.finish();
}

} // namespace sfnt::detail::layout
