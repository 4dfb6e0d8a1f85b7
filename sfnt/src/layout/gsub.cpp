// GSUB: what the single substitutions of named features put for a glyph,
// so a caller can find the form a font uses in a given setting (the capital
// form of a mark under `case` or `ccmp`). Only lookups the features name
// directly are read; substitutions reached through contextual lookups are not.

#include <algorithm>
#include <set>

#include "layout/common.h"

namespace sfnt {

namespace {

using detail::ByteView;
using detail::Reader;
using detail::layout::ExtensionReader;
using detail::layout::GlyphId;
using detail::layout::LookupReader;
using detail::layout::TableReader;

constexpr std::uint16_t SINGLE_SUBSTITUTION = 1;
constexpr std::uint16_t EXTENSION = 7;

// The lookup indices of the features with one of `tags`, in ascending
// order (the order a shaper applies them in).
std::set<std::uint16_t> feature_lookups(TableReader& table, std::size_t list,
                                        std::span<const std::string_view> tags) {
  std::set<std::uint16_t> lookups;
  Reader r = table.at(list);
  const std::uint16_t count = r.need_u16();
  table.charge(6 * std::size_t{count});
  for (std::uint16_t i = 0; i < count; ++i) {
    const ByteView tag = r.need_bytes(4);
    const std::uint16_t offset = r.need_u16();
    const std::string_view name(reinterpret_cast<const char*>(tag.data()), tag.size());
    if (std::find(tags.begin(), tags.end(), name) == tags.end())
      continue;
    Reader feature = table.at(list, offset);
    feature.need_u16(); // featureParams
    const std::uint16_t indices = feature.need_u16();
    table.charge(2 * std::size_t{indices});
    for (std::uint16_t j = 0; j < indices; ++j)
      lookups.insert(feature.need_u16());
  }
  return lookups;
}

// What a single substitution subtable puts for `glyph`; none when it does
// not cover the glyph.
std::optional<GlyphId> substitute_in(TableReader& table, std::size_t subtable, GlyphId glyph) {
  Reader r = table.at(subtable);
  const std::uint16_t format = r.need_u16();
  const std::vector<GlyphId> covered =
      detail::layout::read_coverage(table, subtable + r.need_u16());
  const auto found = std::lower_bound(covered.begin(), covered.end(), glyph);
  if (found == covered.end() || *found != glyph)
    return std::nullopt;
  if (format == 1)
    return static_cast<GlyphId>(glyph + r.need_u16()); // delta modulo 65536
  if (format != 2)
    table.damaged("tekli yerine koyma biçimi");
  const std::uint16_t count = r.need_u16();
  const auto index = static_cast<std::size_t>(found - covered.begin());
  if (index >= count)
    table.damaged("tekli yerine koyma sayısı");
  return table.at(subtable, 6 + 2 * index).need_u16();
}

std::vector<GlyphId> find_substitutes(ByteView gsub, GlyphId glyph,
                                      std::span<const std::string_view> features) {
  TableReader table(gsub, "GSUB tablosu");
  const auto [feature_list, lookup_list] = detail::layout::read_layout_lists(table);
  if (feature_list == 0 || lookup_list == 0)
    return {};
  const std::set<std::uint16_t> wanted = feature_lookups(table, feature_list, features);
  const std::uint16_t count = table.at(lookup_list).need_u16();
  std::vector<GlyphId> found;
  for (const std::uint16_t index : wanted) {
    if (index >= count)
      continue; // a feature naming a lookup that is not there
    Reader offset_field = table.at(lookup_list, 2 + 2 * std::size_t{index});
    LookupReader lookup(table, std::size_t{lookup_list} + offset_field.need_u16());
    if (lookup.type() != SINGLE_SUBSTITUTION && lookup.type() != EXTENSION)
      continue;
    const std::uint16_t subtables = lookup.subtable_count(table);
    for (std::uint16_t j = 0; j < subtables; ++j) {
      std::size_t subtable = lookup.next_subtable().target;
      if (lookup.type() == EXTENSION) {
        ExtensionReader extension(table, subtable);
        if (extension.type() != SINGLE_SUBSTITUTION)
          continue;
        subtable = extension.target(table).target;
      }
      if (auto substitute = substitute_in(table, subtable, glyph)) {
        if (*substitute != glyph &&
            std::find(found.begin(), found.end(), *substitute) == found.end())
          found.push_back(*substitute);
        break; // the first subtable that covers the glyph is the lookup's answer
      }
    }
  }
  return found;
}

} // namespace

std::vector<std::uint16_t> single_substitutes(std::span<const std::uint8_t> gsub,
                                              std::uint16_t glyph,
                                              std::span<const std::string_view> features) {
  try {
    return find_substitutes(gsub, glyph, features);
  } catch (const Error&) {
    return {};
  }
}

} // namespace sfnt
