/*
 * Translates between glyph names, Macintosh glyph indices and code points by looking them up in
 * constant tables. Lookups by name or code point are binary searches, so the asserts below check
 * at compile time that those tables are sorted. Code points without a listed name fall back to a
 * hexadecimal name.
 */
#include "glyph_names.h"

#include <algorithm>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "data/glyph_lists.h"

namespace sfnt::detail {

static_assert(data::MAC_STANDARD_NAMES.size() == MAC_STANDARD_GLYPH_COUNT);
static_assert(std::ranges::is_sorted(data::AGLFN, {}, &data::AglfnEntry::code_point));
static_assert(std::ranges::is_sorted(data::MAC_STANDARD_NAMES_SORTED, {},
                                     &data::MacNameEntry::name));

std::string_view mac_standard_glyph_name(std::size_t index) {
  return index < data::MAC_STANDARD_NAMES.size() ? data::MAC_STANDARD_NAMES[index]
                                                 : std::string_view{};
}

std::optional<std::size_t> mac_standard_glyph_index(std::string_view name) {
  const auto& table = data::MAC_STANDARD_NAMES_SORTED;
  auto it = std::ranges::lower_bound(table, name, {}, &data::MacNameEntry::name);
  // lower_bound gives the first entry not less than the name, which may be a different one, so
  // equality must still be tested.
  if (it == table.end() || it->name != name)
    return std::nullopt;
  return it->index;
}

std::optional<std::string_view> aglfn_name(std::uint32_t code_point) {
  const auto& table = data::AGLFN;
  auto it = std::ranges::lower_bound(table, code_point, {}, &data::AglfnEntry::code_point);
  if (it == table.end() || it->code_point != code_point)
    return std::nullopt;
  return it->name;
}

std::string code_point_glyph_name(std::uint32_t code_point) {
  if (auto name = aglfn_name(code_point))
    return std::string(*name);
  // A font without stored names takes one such name for nearly every glyph:
  // formatted in place, the name fits the string without a heap block.
  char name[16];
  // 0x1F600 gives "u1F600". Even the largest 32-bit value needs just nine characters, and as
  // format_to adds no terminator, the length comes from `end`.
  char* end = code_point <= 0xFFFF ? fmt::format_to(name, FMT_COMPILE("uni{:04X}"), code_point)
                                   : fmt::format_to(name, FMT_COMPILE("u{:05X}"), code_point);
  return std::string(name, static_cast<std::size_t>(end - name));
}

} // namespace sfnt::detail
