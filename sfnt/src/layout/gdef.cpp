// GDEF: each clone takes its model's glyph class and mark attachment class.
// The two class definitions are rebuilt after the original bytes and the
// header repointed; the rest of the table keeps its bytes and place.

#include "layout/common.h"

namespace sfnt {

namespace {

using detail::Bytes;
using detail::ByteView;
using detail::Writer;
using detail::layout::ClassDef;
using detail::layout::CloneMap;
using detail::layout::TableReader;
using detail::layout::Unfit;
using detail::layout::write_class_def;

constexpr std::size_t GLYPH_CLASS_DEF_FIELD = 4;
constexpr std::size_t MARK_ATTACH_CLASS_DEF_FIELD = 10;

std::optional<Bytes> rewrite_gdef(ByteView gdef, const CloneMap& clones) {
  TableReader table(gdef, "GDEF tablosu");
  if (table.at(0).need_u16() != 1)
    table.damaged("sürüm");
  Writer out;
  out.bytes(gdef);
  bool changed = false;
  for (std::size_t field : {GLYPH_CLASS_DEF_FIELD, MARK_ATTACH_CLASS_DEF_FIELD}) {
    const std::uint16_t offset = table.at(field).need_u16();
    if (offset == 0)
      continue;
    ClassDef classes = read_class_def(table, offset);
    if (!add_clones_to_class_def(classes, clones))
      continue;
    out.pad_to(2);
    if (out.size() > UINT16_MAX)
      throw Unfit{};
    out.patch_u16(field, static_cast<std::uint16_t>(out.size()));
    out.bytes(write_class_def(classes));
    changed = true;
  }
  if (!changed)
    return std::nullopt;
  return out.take();
}

} // namespace

std::optional<std::vector<std::uint8_t>> clone_in_gdef(std::span<const std::uint8_t> gdef,
                                                       std::span<const GlyphClone> clones) {
  return detail::layout::rewrite_or_keep(
      clones, [&](const CloneMap& map) { return rewrite_gdef(gdef, map); });
}

} // namespace sfnt
