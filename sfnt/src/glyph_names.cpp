#include "glyph_names.h"

#include <algorithm>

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
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string digits;
  for (std::uint32_t v = code_point; v != 0; v >>= 4)
    digits.insert(digits.begin(), HEX[v & 0xF]);
  const bool bmp = code_point <= 0xFFFF;
  const std::size_t width = bmp ? 4 : 5;
  if (digits.size() < width)
    digits.insert(0, width - digits.size(), '0');
  return (bmp ? "uni" : "u") + digits;
}

} // namespace sfnt::detail
