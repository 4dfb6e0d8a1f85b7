/*
 * Keeps an opened font as views into its file bytes and lays the caller's changes over them,
 * leaving those bytes alone. Loading reads the directory, checks the core tables and opens the
 * outlines before it settles the glyph names, which need the glyph count and may need the outlines
 * and the character map. Lookups try the edits first and then the source, decoding much of it on
 * demand and caching the result. Edits end by dropping the built output, so that a written table
 * is not answered from a stale one.
 */
#include "font_data.h"

#include <algorithm>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "font_file.h"
#include "glyph_names.h"
#include "tables/cmap_legacy.h"
#include "tables/post.h"

namespace sfnt {

using namespace detail;

namespace {

// Tables whose content the font object models: setting their bytes by hand
// would go behind its back.
constexpr std::string_view MODELLED_TABLES[] = {"head", "maxp", "loca", "glyf", "CFF ",
                                                "hhea", "hmtx", "cmap", "name", "post"};
// Tables that a save may rewrite or leave out because of other changes.
constexpr std::string_view DERIVED_TABLES[] = {
    "head", "maxp", "loca", "glyf", "CFF ", "hhea", "hmtx", "cmap", "name", "post", "OS/2",
    "vhea", "vmtx", "hdmx", "LTSH", "gvar", "DSIG", "TSI0", "TSI1", "TSI2", "TSI3", "TSI5"};
// Tables without which the font object cannot stand.
constexpr std::string_view STRUCTURAL_TABLES[] = {"head", "maxp", "loca", "glyf", "hhea", "hmtx"};

// The preferred Unicode subtables, best first.
constexpr std::pair<std::uint16_t, std::uint16_t> UNICODE_PREFERENCE[] = {
    {3, 10}, {0, 6}, {0, 4}, {3, 1}, {0, 3}, {0, 2}, {0, 1}, {0, 0}};

// Such a subtable holds variation sequences instead of a plain map from code points to glyphs, so
// it is passed over as the best map and takes no edits.
constexpr std::uint16_t FORMAT_VARIATION_SEQUENCES = 14;
// Room kept in the glyph order for the glyphs a caller appends, so that they
// do not move the whole order, made in place where the names are made: the
// order of a large font spans hundreds of pages, each first written at the
// cost of a fault.
constexpr std::size_t GLYPH_ORDER_ROOM = 32;
constexpr std::uint32_t MAX_CODE_POINT = 0x10FFFF;
constexpr const char* NO_OUTLINES = "Fontta okunabilir bir glyf ya da CFF tablosu yok";

bool is_one_of(std::string_view tag, std::span<const std::string_view> tags) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

std::string in_quotes(const std::string& name) {
  return "'" + name + "'";
}

// Eight bytes of a name from `from` on as a number that orders as the names
// do, a shorter name padded with zeros.
std::uint64_t key_at(const std::string& name, std::size_t from) {
  // The first character lands in the highest byte, so "A" becomes 0x4100000000000000. The cast to
  // an unsigned byte matters: std::string compares characters as unsigned, and the two orders must
  // agree for names outside ASCII.
  std::uint64_t key = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    key = key << 8 | (i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0u);
  return key;
}

// Sorts IDs by name, comparing numbers first and whole names only where the
// first sixteen bytes are the same: names made of a prefix and a number
// ("glyph01234", "uni4E00") differ within them, and a string comparison
// costs many times more.
void sort_by_prefix(std::vector<std::uint16_t>& ids, const std::vector<std::string>& names) {
  struct Keyed {
    std::uint64_t high, low;
    std::uint16_t id;
  };
  // The keys are stored beside the IDs so that most comparisons stay inside this array.
  // "glyph01234" splits into "glyph012" for `high` and "34" for `low`.
  std::vector<Keyed> keyed(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string& name = names[ids[i]];
    keyed[i] = {key_at(name, 0), key_at(name, 8), ids[i]};
  }
  std::sort(keyed.begin(), keyed.end(), [&names](const Keyed& a, const Keyed& b) {
    if (a.high != b.high)
      return a.high < b.high;
    if (a.low != b.low)
      return a.low < b.low;
    return names[a.id] < names[b.id];
  });
  for (std::size_t i = 0; i < ids.size(); ++i)
    ids[i] = keyed[i].id;
}

// Sorts by merging the ascending runs already there: large fonts often store
// their names in order, or nearly, and this is then close to linear.
template <typename Less>
void sort_by_runs(std::vector<std::uint16_t>& ids, const std::vector<std::string>& names,
                  Less less) {
  // Holds where each run begins, plus the end of the IDs as a last entry, so n runs give n + 1
  // entries. No IDs at all give {0, 0}, and nothing is merged.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 1; i < ids.size(); ++i)
    if (less(ids[i], ids[i - 1]))
      starts.push_back(i);
  starts.push_back(ids.size());
  // With many short runs merging stops paying off. For 1000 IDs the limit is 1000 / 8 + 2 = 127
  // entries, so 127 runs or more go to the prefix sort. Both ways must give the same order, since
  // the lookups search it by whole name.
  if (starts.size() > ids.size() / 8 + 2) {
    sort_by_prefix(ids, names);
    return;
  }
  // Each pass merges neighbouring runs in pairs until one is left. Starts {0, 4, 9, 12} become {0,
  // 9, 12} and then {0, 12}.
  while (starts.size() > 2) {
    std::vector<std::size_t> merged{0};
    for (std::size_t k = 0; k + 2 < starts.size(); k += 2) {
      const auto at = [&](std::size_t i) { return ids.begin() + static_cast<long>(starts[i]); };
      std::inplace_merge(at(k), at(k + 1), at(k + 2), less);
      merged.push_back(starts[k + 2]);
    }
    // An even number of entries means an odd number of runs. The last run had no partner, so its
    // end is carried over; without it those IDs would drop out of the later passes.
    if (starts.size() % 2 == 0)
      merged.push_back(starts.back()); // an odd run left over
    starts = std::move(merged);
  }
}

} // namespace

// load gets the member, because the parameter is empty once moved from. The views kept in m_source
// point into these bytes.
FontData::FontData(Bytes file) : m_file(std::move(file)) {
  load(m_file);
}

FontData::FontData(FileBlock file) : m_block(std::move(file)) {
  load(m_block.view());
}

// `owner` keeps alive the memory that `file` views. The directory may begin at an offset, but
// table offsets are still taken from the start of `file`.
FontData::FontData(std::shared_ptr<const void> owner, ByteView file, std::size_t directory_offset)
    : m_shared(std::move(owner)) {
  load(file, directory_offset);
}

void FontData::load(ByteView file_view, std::size_t directory_offset) {
  const SfntDirectory dir = parse_directory(file_view, directory_offset);
  m_sfnt_version = dir.version;
  // Tables are written back in the order they are stored, empty ones last:
  // an empty table shares its offset with the table after it, and taken in
  // offset order it would change places with it from one save to the next.
  std::vector<TableRecord> by_offset = dir.tables;
  // The pair compares emptiness before offset: an empty table at 100 sorts after a table of 20
  // bytes at 100, and also after one at 5000. Equal pairs keep their directory order.
  std::stable_sort(by_offset.begin(), by_offset.end(),
                   [](const TableRecord& a, const TableRecord& b) {
                     return std::pair{a.length == 0, a.offset} < std::pair{b.length == 0, b.offset};
                   });
  for (const TableRecord& t : by_offset) {
    m_source.emplace(t.tag, file_view.subspan(t.offset, t.length));
    m_physical_order.push_back(t.tag);
  }
  check_core_tables();
  read_glyph_order();
}

// The order is fixed by what each step needs: the outline store takes the glyph count from maxp
// and the loca format from head, and the hmtx view takes its number of long metrics from hhea.
void FontData::check_core_tables() {
  const auto head = source_table("head");
  if (!head)
    throw Error("Font dosyası bozuk: head tablosu yok");
  m_head = parse_head(*head);
  const auto maxp = source_table("maxp");
  if (!maxp)
    throw Error("Font dosyası bozuk: maxp tablosu yok");
  m_maxp = parse_maxp(*maxp);
  m_num_glyphs = m_maxp.num_glyphs;

  // The store may come out null. The font still opens then, and calls that need its outlines throw
  // NO_OUTLINES.
  m_store = open_outline_store([this](std::string_view tag) { return source_table(tag); },
                               m_num_glyphs, m_head.index_to_loc_format);
  if (const auto hhea = source_table("hhea"))
    m_hhea = parse_metrics_header(*hhea, "hhea tablosu");
  if (const auto hmtx = source_table("hmtx")) {
    if (!m_hhea)
      throw Error("Font dosyası bozuk: hhea tablosu yok");
    m_hmtx = MetricsView(*hmtx, m_hhea->number_of_long_metrics, m_num_glyphs, "hmtx tablosu");
  }
  if (const auto cmap = source_table("cmap"))
    parse_cmap_directory(*cmap); // damage found at open; read in full once the names are known
}

// Must be called after every edit that can alter what is saved; written_table relies on it for the
// derived tables.
void FontData::changed() {
  m_output.reset();
}

// Tables

std::optional<ByteView> FontData::source_table(std::string_view tag) const {
  const auto found = m_source.find(tag);
  if (found == m_source.end())
    return std::nullopt;
  return found->second;
}

// Removal wins over replacement, and replacement over the source. set_table_bytes and remove_table
// keep a tag from being both removed and replaced. Edits to glyphs, names or the character map do
// not show here, only in written_table.
std::optional<ByteView> FontData::table(std::string_view tag) const {
  if (m_removed_tables.contains(tag))
    return std::nullopt;
  if (const auto set = m_replaced_tables.find(tag); set != m_replaced_tables.end())
    return ByteView(set->second);
  return source_table(tag);
}

std::vector<std::string> FontData::table_tags() const {
  // A set, since a replaced table is often in the source as well and must be listed once. The tags
  // come out sorted, not in file order.
  std::set<std::string> tags;
  for (const auto& [tag, data] : m_source)
    if (!m_removed_tables.contains(tag))
      tags.insert(tag);
  for (const auto& [tag, data] : m_replaced_tables)
    tags.insert(tag);
  return {tags.begin(), tags.end()};
}

ByteView FontData::written_table(std::string_view tag) const {
  const auto current = table(tag);
  // Only these tables follow from the caller's changes; any other is
  // written as it stands, and asking for it builds nothing.
  if (!is_one_of(tag, DERIVED_TABLES)) {
    if (!current)
      throw Error("Fontta " + printable_tag(tag) + " tablosu yok");
    return *current;
  }
  // Building the output covers the pending edits. A rewritten table is preferred to the current
  // bytes, a dropped one counts as absent, and what is left stands unchanged.
  const Output& out = output();
  if (const auto found = out.rewritten.find(tag); found != out.rewritten.end())
    return found->second.contiguous();
  if (!current || out.dropped.contains(tag))
    throw Error("Fontta " + printable_tag(tag) + " tablosu yok");
  return *current;
}

// Unlike written_table this builds nothing: it gives the bytes as stored or set, even where
// pending edits would change them on saving.
ByteView FontData::stored_table(std::string_view tag) const {
  const auto current = table(tag);
  if (!current)
    throw Error("Fontta " + printable_tag(tag) + " tablosu yok");
  return *current;
}

void FontData::set_table_bytes(std::string_view tag, Bytes bytes) {
  if (tag.size() != 4)
    throw Error("Tablo etiketi dört karakter olmalı: " + printable_tag(tag));
  if (is_one_of(tag, MODELLED_TABLES))
    throw Error(std::string(tag) + " tablosu doğrudan değiştirilemez");
  // A table removed earlier comes back when its bytes are set; a leftover mark would make table()
  // go on reporting it as absent.
  m_removed_tables.erase(std::string(tag));
  m_replaced_tables.insert_or_assign(std::string(tag), std::move(bytes));
  changed();
}

void FontData::remove_table(std::string_view tag) {
  if (is_one_of(tag, STRUCTURAL_TABLES))
    throw Error(std::string(tag) + " tablosu çıkarılamaz");
  if (const auto set = m_replaced_tables.find(tag); set != m_replaced_tables.end())
    m_replaced_tables.erase(set);
  // Only a source table needs the mark. A table that existed only as a replacement is gone once
  // that is erased.
  if (m_source.contains(tag))
    m_removed_tables.insert(std::string(tag));
  // The decoded forms and pending edits go along with the table. If they stayed, lookups would
  // keep answering from a map or names that the font no longer has.
  if (tag == "cmap") {
    m_cmap_edits.clear();
    m_cmap_records.reset();
    m_cmap_entries.clear();
  } else if (tag == "name") {
    m_names.reset();
    m_names_changed = false;
  }
  changed();
}

double FontData::italic_angle() const {
  const auto post = table("post");
  return post ? post_italic_angle(*post) : 0.0;
}

// Character map

const std::vector<CmapEncodingRecord>& FontData::cmap_records() const {
  if (!m_cmap_records) {
    const auto cmap = table("cmap");
    if (!cmap)
      throw Error("Fontta cmap tablosu yok");
    // The directory is stored before the legacy step runs, because that step reads and extends the
    // stored records.
    m_cmap_records = parse_cmap_directory(*cmap);
    add_legacy_unicode_record(*cmap);
  }
  return *m_cmap_records;
}

// A font with only a Macintosh Roman or a symbol map of letters is given a
// (3, 1) record read through that map, so that its letters are found and the
// copy written carries a Unicode map beside the old ones.
void FontData::add_legacy_unicode_record(ByteView cmap) const {
  auto& records = *m_cmap_records;
  // This can run from names_without_post, while the glyph order is still empty. An ID without a
  // name then yields an empty string instead of an access past the end.
  const auto name_of = [this](std::uint16_t id) -> const std::string& {
    static const std::string none;
    return id < m_order.size() ? m_order[id] : none;
  };
  // Read through the legacy map once per record; a record that cannot be
  // decoded holds no letters.
  std::map<std::size_t, CmapEntries> read_as_unicode;
  const auto unicode_of = [&](std::size_t i) -> const CmapEntries& {
    auto found = read_as_unicode.find(i);
    if (found != read_as_unicode.end())
      return found->second;
    // Stays empty when decoding throws, and is stored even so; the damaged record is not decoded
    // again on the next question.
    CmapEntries unicode;
    try {
      const CmapEntries& entries = cached_cmap_entries(cmap, records[i].offset);
      unicode =
          records[i].platform_id == 3 ? unicode_of_symbol(entries) : unicode_of_mac_roman(entries);
    } catch (const Error&) {
    }
    return read_as_unicode.emplace(i, std::move(unicode)).first->second;
  };
  const auto source = legacy_unicode_source(
      records, [&](std::size_t i) { return map_holds_letters(unicode_of(i), name_of); });
  if (!source)
    return;
  // at() relies on the chosen record having gone through unicode_of above, which filled its entry.
  CmapEntries unicode = std::move(read_as_unicode.at(*source));
  // The offset is a marker, not a place in the table. The entries are put in the cache under it,
  // and cmap_needs_rewrite recognises the record by it.
  records.push_back({3, 1, LEGACY_UNICODE_OFFSET, 4, 0});
  m_cmap_entries.insert_or_assign(LEGACY_UNICODE_OFFSET, std::move(unicode));
}

// Keyed by offset: records that share one subtable, as (0,3) and (3,1) often
// do, share its decoding.
const CmapEntries& FontData::cached_cmap_entries(ByteView cmap, std::uint32_t offset) const {
  auto found = m_cmap_entries.find(offset);
  if (found == m_cmap_entries.end())
    found = m_cmap_entries.emplace(offset, decode_cmap_subtable(cmap, offset)).first;
  return found->second;
}

const CmapEntries& FontData::source_cmap_entries(std::size_t index) const {
  // cmap_records has to run first: it may add the legacy record and put its entries in the cache.
  // The cache is then tried before the table, since the marker offset has nothing behind it to
  // decode.
  const std::uint32_t offset = cmap_records().at(index).offset;
  if (const auto found = m_cmap_entries.find(offset); found != m_cmap_entries.end())
    return found->second;
  const auto cmap = table("cmap");
  if (!cmap)
    throw Error("Fontta cmap tablosu yok");
  return cached_cmap_entries(*cmap, offset);
}

std::optional<std::size_t> FontData::best_unicode_subtable() const {
  const auto& records = cmap_records();
  // Preference is the outer loop, so the order of the records matters only between equal pairs.
  // With records (0, 3) and (3, 1) the answer is index 1, as (3, 1) stands earlier in the list.
  for (const auto& [platform, encoding] : UNICODE_PREFERENCE) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      const CmapEncodingRecord& r = records[i];
      if (r.platform_id == platform && r.encoding_id == encoding &&
          r.format != FORMAT_VARIATION_SEQUENCES)
        return i;
    }
  }
  return std::nullopt;
}

std::optional<CodepointMap> FontData::best_unicode_map() const {
  if (!table("cmap"))
    return std::nullopt;
  const auto best = best_unicode_subtable();
  if (!best)
    return std::nullopt;
  return cmap_subtable_map(*best);
}

std::vector<CmapSubtableInfo> FontData::cmap_subtables() const {
  std::vector<CmapSubtableInfo> infos;
  for (const CmapEncodingRecord& r : cmap_records())
    infos.push_back({r.platform_id, r.encoding_id, r.format,
                     cmap_is_unicode(r.platform_id, r.encoding_id, r.format)});
  return infos;
}

std::optional<CodepointMap>
FontData::best_unicode_map(std::span<const std::uint32_t> code_points) const {
  if (!table("cmap"))
    return std::nullopt;
  const auto best = best_unicode_subtable();
  if (!best)
    return std::nullopt;
  // Looks up just the code points asked for, without building the whole map. Unmapped ones are
  // left out, and a repeated one simply overwrites its own entry.
  CodepointMap map;
  for (const std::uint32_t code_point : code_points)
    if (const std::string* name = mapped_name(*best, code_point))
      map.insert_or_assign(code_point, *name);
  return map;
}

std::size_t FontData::best_unicode_map_size() const {
  if (!table("cmap"))
    return 0;
  const auto best = best_unicode_subtable();
  if (!best)
    return 0;
  // Counts the usable source entries and then corrects for the edits, so no map of names is built.
  // The result has to match the size of cmap_subtable_map.
  std::size_t count = 0;
  for (const auto& [code_point, id] : source_cmap_entries(*best))
    if (id > 0 && id < m_num_glyphs)
      ++count;
  if (const auto edits = m_cmap_edits.find(*best); edits != m_cmap_edits.end()) {
    for (const auto& [code_point, name] : edits->second) {
      const bool was_mapped = source_mapped_id(*best, code_point).has_value();
      // Mapping to the name of glyph 0 means unmapping. An edit changes the count only when it
      // crosses that line: renaming a mapped character adds nothing, sending it to glyph 0 takes
      // one away, and mapping a new one adds one.
      const bool is_mapped = name != m_order[0];
      if (is_mapped && !was_mapped)
        ++count;
      if (was_mapped && !is_mapped)
        --count;
    }
  }
  return count;
}

std::optional<std::uint16_t> FontData::source_mapped_id(std::size_t index,
                                                        std::uint32_t code_point) const {
  const CmapEntries& entries = source_cmap_entries(index);
  // The binary search needs entries in ascending code point order, which written_cmap_entries
  // depends on as well.
  const auto found =
      std::lower_bound(entries.begin(), entries.end(), code_point,
                       [](const auto& entry, std::uint32_t cp) { return entry.first < cp; });
  if (found == entries.end() || found->first != code_point)
    return std::nullopt;
  // Glyph 0 and IDs past the font's own glyphs count as unmapped, even after glyphs have been
  // appended to the order.
  if (found->second == 0 || found->second >= m_num_glyphs)
    return std::nullopt;
  return found->second;
}

const std::string* FontData::mapped_name(std::size_t index, std::uint32_t code_point) const {
  // An edit decides the answer alone, also when it unmaps: returning null here keeps the source
  // mapping from showing through.
  if (const auto edits = m_cmap_edits.find(index); edits != m_cmap_edits.end()) {
    if (const auto edit = edits->second.find(code_point); edit != edits->second.end())
      return edit->second == m_order[0] ? nullptr : &edit->second;
  }
  const auto id = source_mapped_id(index, code_point);
  return id ? &m_order[*id] : nullptr;
}

CodepointMap FontData::cmap_subtable_map(std::size_t index) const {
  if (index >= cmap_records().size())
    throw Error("cmap tablosunda " + std::to_string(index) + " numaralı alt tablo yok");
  CodepointMap map;
  // The hint at the end makes each insertion cheap, as the entries arrive in ascending order.
  for (const auto& [code_point, id] : source_cmap_entries(index))
    if (id > 0 && id < m_num_glyphs)
      map.emplace_hint(map.end(), code_point, m_order[id]);
  if (const auto edits = m_cmap_edits.find(index); edits != m_cmap_edits.end()) {
    for (const auto& [code_point, name] : edits->second) {
      if (name == m_order[0])
        map.erase(code_point);
      else
        map.insert_or_assign(code_point, name);
    }
  }
  return map;
}

void FontData::set_cmap_entry(std::size_t index, std::uint32_t code_point,
                              const std::string& glyph_name) {
  const auto& records = cmap_records();
  if (index >= records.size())
    throw Error("cmap tablosunda " + std::to_string(index) + " numaralı alt tablo yok");
  if (records[index].format == FORMAT_VARIATION_SEQUENCES)
    throw Error("cmap biçim 14 alt tablosuna karakter eklenemez");
  if (code_point > MAX_CODE_POINT)
    throw Error("Geçersiz Unicode kod noktası: " + std::to_string(code_point));
  if (glyph_name.empty())
    throw Error("cmap girdisi için glif adı boş");
  // The name is kept, not an ID, and need not be in the glyph order yet; it is turned into an ID
  // by written_glyph_id when the entries are written.
  m_cmap_edits[index].insert_or_assign(code_point, glyph_name);
  changed();
}

bool FontData::maps_past_glyphs(std::size_t index) const {
  try {
    const CmapEntries& entries = source_cmap_entries(index);
    return std::any_of(entries.begin(), entries.end(),
                       [this](const auto& entry) { return entry.second >= m_num_glyphs; });
  } catch (const Error&) {
    return false; // a subtable that cannot be read is copied as it is
  }
}

bool FontData::cmap_needs_rewrite(std::size_t index) const {
  // A subtable is rewritten when it was edited, when it exists only as the added legacy record, or
  // when glyphs were appended and one of its IDs could now fall on them. Take a font of 100 glyphs
  // with an entry for ID 100: the first appended glyph would inherit that character.
  return m_cmap_edits.contains(index) || cmap_records()[index].offset == LEGACY_UNICODE_OFFSET ||
         (m_order.size() > m_num_glyphs && maps_past_glyphs(index));
}

CmapEntries FontData::written_cmap_entries(std::size_t index) const {
  // An id past the font's glyphs maps nothing when read, and must not come
  // to name a glyph added after them.
  CmapEntries source = source_cmap_entries(index);
  std::erase_if(source, [this](const auto& entry) { return entry.second >= m_num_glyphs; });
  const auto edits = m_cmap_edits.find(index);
  if (edits == m_cmap_edits.end())
    return source;
  // Merges two sequences sorted by code point, so that the result is sorted too.
  CmapEntries out;
  out.reserve(source.size() + edits->second.size());
  auto edit = edits->second.begin();
  auto add_edit = [&] {
    const std::uint16_t id = written_glyph_id(edit->second);
    // An edit that resolves to glyph 0 writes nothing. Since the source entry for the same code
    // point is skipped below, this is how a mapping is deleted.
    if (id != 0)
      out.emplace_back(edit->first, id);
    ++edit;
  };
  for (const auto& entry : source) {
    while (edit != edits->second.end() && edit->first < entry.first)
      add_edit();
    if (edit != edits->second.end() && edit->first == entry.first)
      add_edit();
    else
      out.push_back(entry);
  }
  while (edit != edits->second.end())
    add_edit();
  return out;
}

// Glyph order

void FontData::read_glyph_order() {
  std::optional<std::vector<std::string>> stored;
  // Names come from post when it covers every glyph, otherwise from the outline store's charset
  // when that does, otherwise from names_without_post. A partial post still supplies the first
  // `named` names over either fallback.
  if (const auto post = source_table("post"))
    stored = parse_post_names(*post, m_num_glyphs, GLYPH_ORDER_ROOM);
  const std::size_t named = stored ? stored->size() : 0;
  std::vector<std::string> charset_names;
  if (named != m_num_glyphs && m_store)
    charset_names = m_store->glyph_names();
  if (named == m_num_glyphs) {
    m_order = std::move(*stored);
  } else if (charset_names.size() == m_num_glyphs) {
    // A PostScript-flavoured font names its glyphs in its charset.
    m_order = std::move(charset_names);
  } else {
    m_order = names_without_post(named);
  }
  for (std::size_t i = 0; i < named && named < m_num_glyphs; ++i)
    m_order[i] = (*stored)[i];

  for (std::size_t i = 0; i < m_order.size(); ++i)
    if (m_order[i].empty())
      m_order[i] = fmt::format(FMT_COMPILE("glyph{:05d}"), i);
  // Does nothing where the room was already made; it is needed for a charset's names, which come
  // without it.
  m_order.reserve(m_order.size() + GLYPH_ORDER_ROOM);
  index_names();
  const auto same_name = [this](std::uint16_t a, std::uint16_t b) {
    return m_order[a] == m_order[b];
  };
  // In the sorted index equal names are neighbours, so one pass finds duplicates. Renaming breaks
  // the sort order, hence the second index_names.
  if (std::adjacent_find(m_ids_by_name.begin(), m_ids_by_name.end(), same_name) !=
      m_ids_by_name.end()) {
    make_names_unique();
    index_names();
  }
}

// Names are made unique as other font tools make them: a later use of a
// name gets "#1", "#2", ...
void FontData::make_names_unique() {
  std::unordered_map<std::string, std::size_t> next_suffix; // also every name taken so far
  for (std::string& name : m_order) {
    auto [taken, fresh] = next_suffix.try_emplace(name, 1);
    if (fresh)
      continue;
    // For "a", "a#1", "a", "a" the third name finds "a#1" taken and becomes "a#2"; the fourth
    // starts from the stored 3 and becomes "a#3". The stored number saves trying the low suffixes
    // again for each repeat.
    std::size_t n = taken->second;
    while (next_suffix.contains(name + "#" + std::to_string(n)))
      ++n;
    // Written before the emplace below, which may rehash the map and invalidate `taken`.
    taken->second = n + 1;
    name += "#" + std::to_string(n);
    next_suffix.emplace(name, 1);
  }
}

void FontData::index_names() {
  // m_ids_by_name holds every glyph ID once, sorted by name. It must be rebuilt or adjusted
  // whenever m_order changes, or the binary search in name_position goes wrong.
  m_ids_by_name.resize(m_order.size());
  for (std::size_t i = 0; i < m_order.size(); ++i)
    m_ids_by_name[i] = static_cast<std::uint16_t>(i);
  sort_by_runs(m_ids_by_name, m_order,
               [this](std::uint16_t a, std::uint16_t b) { return m_order[a] < m_order[b]; });
}

std::vector<std::uint16_t>::const_iterator FontData::name_position(std::string_view name) const {
  return std::lower_bound(m_ids_by_name.begin(), m_ids_by_name.end(), name,
                          [this](std::uint16_t id, std::string_view n) { return m_order[id] < n; });
}

// Names for the glyphs from `first` on in a font that stores none for
// them: ".notdef" for glyph 0, the name of the lowest code point that the
// best Unicode subtable maps to a glyph, else "glyphNNNNN".
std::vector<std::string> FontData::names_without_post(std::size_t first) const {
  constexpr std::uint32_t UNMAPPED = UINT32_MAX;
  std::vector<std::uint32_t> lowest(m_num_glyphs, UNMAPPED);
  if (source_table("cmap")) {
    try {
      if (const auto best = best_unicode_subtable()) {
        // Entries come in ascending order, so the first code point seen for a glyph is its lowest
        // and later ones are ignored.
        for (const auto& [code_point, id] : source_cmap_entries(*best))
          if (id < m_num_glyphs && lowest[id] == UNMAPPED)
            lowest[id] = code_point;
      }
    } catch (const Error&) {
      // A damaged map only costs the names it would have given.
    }
  }
  std::vector<std::string> names;
  names.reserve(m_num_glyphs + GLYPH_ORDER_ROOM);
  // Names before `first` stay empty here; read_glyph_order fills them from post.
  names.resize(m_num_glyphs);
  for (std::size_t i = first; i < m_num_glyphs; ++i) {
    if (i == 0)
      names[i] = ".notdef";
    else if (lowest[i] != UNMAPPED)
      names[i] = code_point_glyph_name(lowest[i]);
    else
      names[i] = fmt::format(FMT_COMPILE("glyph{:05d}"), i);
  }
  return names;
}

const std::vector<std::string>& FontData::glyph_order() const {
  return m_order;
}

std::optional<std::uint16_t> FontData::glyph_id(const std::string& name) const {
  const auto found = name_position(name);
  // The search gives the first name not less than the one asked for, so it still has to be
  // compared.
  if (found == m_ids_by_name.end() || m_order[*found] != name)
    return std::nullopt;
  return *found;
}

void FontData::set_glyph_order(std::vector<std::string> order) {
  if (order.size() > UINT16_MAX)
    throw Error("Bir fontta en çok 65535 glif olabilir");
  if (order.size() < m_num_glyphs)
    throw Error("Fontun kendi glifleri glif sırasından çıkarılamaz");
  // The font's own glyphs must keep their places, because outlines, metrics and source cmap
  // entries are found by ID. Only the names after them may change.
  for (std::size_t i = 0; i < m_num_glyphs; ++i)
    if (order[i] != m_order[i])
      throw Error("Glif sırasında " + in_quotes(m_order[i]) + " glifinin yeri değiştirilemez");
  std::set<std::string_view> added;
  for (std::size_t i = m_num_glyphs; i < order.size(); ++i) {
    const std::string& name = order[i];
    if (name.empty())
      throw Error("Glif sırasında boş ad olamaz");
    const auto id = glyph_id(name);
    // glyph_id still answers from the old order. A name added earlier has an ID past the font's
    // own glyphs and may be used again; only a clash with an own glyph or within the new names is
    // refused.
    if ((id && *id < m_num_glyphs) || !added.insert(name).second)
      throw Error("Glif sırasında " + in_quotes(name) + " iki kez geçiyor");
  }
  // Dropping the old added IDs first leaves own glyphs only, whose names are the same in both
  // orders, so the index is still sorted when the new order moves in. Each new name is then
  // inserted at its sorted place.
  std::erase_if(m_ids_by_name, [this](std::uint16_t id) { return id >= m_num_glyphs; });
  m_order = std::move(order);
  for (std::size_t i = m_num_glyphs; i < m_order.size(); ++i)
    m_ids_by_name.insert(name_position(m_order[i]), static_cast<std::uint16_t>(i));
  changed();
}

void FontData::append_to_glyph_order(const std::string& name) {
  if (m_order.size() >= UINT16_MAX)
    throw Error("Bir fontta en çok 65535 glif olabilir");
  if (name.empty())
    throw Error("Glif sırasında boş ad olamaz");
  const auto position = name_position(name);
  if (position != m_ids_by_name.end() && m_order[*position] == name)
    throw Error("Glif sırasında " + in_quotes(name) + " iki kez geçiyor");
  // Everything that can throw comes first, so a failure changes nothing.
  const auto at = position - m_ids_by_name.begin();
  // The copy and both reservations may throw, so they precede the two insertions. Reserving can
  // also move the index and invalidate `position`, which is why the place is kept as a number.
  std::string added = name;
  m_order.reserve(m_order.size() + 1);
  m_ids_by_name.reserve(m_ids_by_name.size() + 1);
  m_ids_by_name.insert(m_ids_by_name.begin() + at, static_cast<std::uint16_t>(m_order.size()));
  m_order.push_back(std::move(added));
  changed();
}

// Glyphs

const Glyph& FontData::font_glyph(std::uint16_t id) const {
  // Each glyph is decoded once, by ID, and later calls return the stored one.
  auto found = m_decoded.find(id);
  if (found == m_decoded.end()) {
    // Every glyph a caller may name passes through here: a font without
    // readable outlines fails as such.
    if (!m_store)
      throw Error(NO_OUTLINES);
    found = m_decoded.emplace(id, m_store->font_glyph(id, *this)).first;
  }
  return found->second;
}

const Glyph* FontData::find_glyph(const std::string& name) const {
  if (!has_outlines())
    return nullptr;
  // A put glyph hides the font's own glyph of that name. At a variation location both kinds go
  // through their varied forms, otherwise they are returned as they are.
  if (const auto put = m_put.find(name); put != m_put.end())
    return m_location.empty() ? &put->second : &varied_put_glyph(put->first, put->second);
  const auto id = glyph_id(name);
  // An appended name has an ID but no outline until a glyph is put under it, so it counts as not
  // found.
  if (!id || *id >= m_num_glyphs)
    return nullptr;
  if (!m_location.empty())
    return &varied_glyph(*id);
  return &font_glyph(*id);
}

const Glyph* FontData::put_glyph_of(const std::string& name) const {
  const auto put = m_put.find(name);
  return put == m_put.end() ? nullptr : &put->second;
}

bool FontData::has_glyph(const std::string& name) const {
  if (!has_outlines())
    return false;
  if (m_put.contains(name))
    return true;
  const auto id = glyph_id(name);
  return id && *id < m_num_glyphs;
}

const Glyph& FontData::glyph(const std::string& name) const {
  if (!has_outlines())
    throw Error(NO_OUTLINES);
  const Glyph* g = find_glyph(name);
  if (!g)
    throw Error(in_quotes(name) + " glifi yok");
  return *g;
}

void FontData::put_glyph(const std::string& name, Glyph glyph) {
  if (!has_outlines())
    throw Error(NO_OUTLINES);
  if (name.empty())
    throw Error("Glif adı boş olamaz");
  m_store->check_storable(glyph, name);
  // Checked before anything is stored: a glyph the store rejects by throwing leaves the earlier
  // one in place.
  m_put.insert_or_assign(name, std::move(glyph));
  // Variations kept under this name belong to the glyph just replaced and would not fit the new
  // one.
  m_put_variations.erase(name);
  changed();
}

void FontData::remove_glyph(const std::string& name) {
  // Only glyphs that were put can be removed. Where one covered a glyph of the font itself, that
  // glyph becomes visible again.
  if (m_put.erase(name) > 0) {
    m_put_variations.erase(name);
    changed();
    return;
  }
  if (has_glyph(name))
    throw Error(in_quotes(name) + " fontun kendi glifi; çıkarılamaz");
  throw Error(in_quotes(name) + " glifi yok");
}

void FontData::draw_glyph(const std::string& name, Pen& pen) const {
  if (!m_store)
    throw Error(NO_OUTLINES);
  m_store->draw(name, pen, *this);
}

void FontData::draw_glyph(const Glyph& glyph, Pen& pen) const {
  // Without outlines of its own a font can still draw a simple glyph.
  if (!m_store) {
    draw_outline(outline(glyph, nullptr), pen);
    return;
  }
  m_store->draw(glyph, pen, *this);
}

Outline FontData::outline(const Glyph& glyph, const std::string* name) const {
  // Components are looked up through find_glyph, so a composite picks up put glyphs and the
  // current variation location.
  return resolve_outline(glyph, name,
                         [this](const std::string& n) -> const Glyph* { return find_glyph(n); });
}

// Metrics

HorizontalMetrics FontData::metrics(const std::string& name) const {
  if (!m_hmtx)
    throw Error("Fontta hmtx tablosu yok");
  // Values that were set come before hmtx and also serve names that are not in the glyph order.
  if (const auto set = m_set_metrics.find(name); set != m_set_metrics.end())
    return set->second;
  const auto id = glyph_id(name);
  if (!id || *id >= m_num_glyphs)
    throw Error(in_quotes(name) + " glifinin yatay ölçüsü yok");
  const LongMetric m = m_hmtx->at(*id);
  return {m.advance, m.side_bearing};
}

void FontData::set_metrics(const std::string& name, HorizontalMetrics metrics) {
  if (!m_hmtx)
    throw Error("Fontta hmtx tablosu yok");
  if (name.empty())
    throw Error("Glif adı boş olamaz");
  m_set_metrics.insert_or_assign(name, metrics);
  changed();
}

void FontData::set_metrics_model(const std::string& name, const std::string& model) {
  if (name.empty() || model.empty())
    throw Error("Glif adı boş olamaz");
  m_metrics_models.insert_or_assign(name, model);
  changed();
}

// Names

const NameTable* FontData::name_table() const {
  // Parsed on first use and kept; set_name then edits this parsed copy, not the table bytes.
  if (!m_names) {
    const auto name = table("name");
    if (!name)
      return nullptr;
    m_names = parse_name_table(*name);
  }
  return &*m_names;
}

std::vector<NameRecord> FontData::name_records() const {
  const NameTable* names = name_table();
  if (!names)
    throw Error("Fontta name tablosu yok");
  return names->records;
}

void FontData::set_name(const std::string& text, std::uint16_t name_id, std::uint16_t platform_id,
                        std::uint16_t encoding_id, std::uint16_t language_id) {
  // Encoded before anything is changed, so text that cannot be encoded leaves the names as they
  // were.
  Bytes encoded = encode_name_text(text, platform_id, encoding_id);
  if (!name_table())
    m_names = NameTable{};
  auto& records = m_names->records;
  // Platform, encoding, language and name ID together identify a record. A match has its text
  // replaced in place; otherwise a record is added at the end.
  const auto same = std::find_if(records.begin(), records.end(), [&](const NameRecord& r) {
    return r.platform_id == platform_id && r.encoding_id == encoding_id &&
           r.language_id == language_id && r.name_id == name_id;
  });
  if (same != records.end()) {
    same->bytes = std::move(encoded);
  } else {
    records.push_back({platform_id, encoding_id, language_id, name_id, std::move(encoded)});
  }
  m_names_changed = true;
  changed();
}

} // namespace sfnt
