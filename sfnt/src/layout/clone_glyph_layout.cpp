/*
 * Runs the kern, GPOS and GDEF rewriters in turn over a font, so that new glyphs take over the
 * layout data of their models, and returns the tags of the tables it replaced.
 */
#include <array>

#include "sfnt/font.h"
#include "sfnt/layout.h"

namespace sfnt {

namespace {

using TableRewriter = std::optional<std::vector<std::uint8_t>> (*)(std::span<const std::uint8_t>,
                                                                   std::span<const GlyphClone>);

struct LayoutTable {
  const char* tag;
  TableRewriter rewrite;
};

constexpr std::array<LayoutTable, 3> LAYOUT_TABLES{{
    {"kern", clone_in_kern},
    {"GPOS", clone_in_gpos},
    {"GDEF", clone_in_gdef},
}};

} // namespace

std::vector<std::string> clone_glyph_layout(Font& font, std::span<const GlyphClone> clones) {
  std::vector<std::string> replaced;
  for (const LayoutTable& table : LAYOUT_TABLES) {
    if (!font.has_table(table.tag))
      continue;
    auto rewritten = table.rewrite(font.table_bytes(table.tag), clones);
    // No result means the table stays as it is, and its tag is left out of the returned list.
    if (!rewritten)
      continue;
    font.set_table_bytes(table.tag, std::move(*rewritten));
    replaced.emplace_back(table.tag);
  }
  return replaced;
}

} // namespace sfnt
