/*
 * Carries cloned glyphs into a font's kern, GPOS and GDEF tables, in that order, and returns the
 * tags of the tables it replaced. Both public overloads run the same loop and differ in whether a
 * KerningChooser reaches it, as a pointer that may be null. A table the font lacks, or whose
 * rewriter returns nothing, is passed over and stays as it was.
 */
#include <array>

#include "sfnt/font.h"
#include "sfnt/kerning.h"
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

namespace {

std::vector<std::string> rewrite_layout(Font& font, std::span<const GlyphClone> clones,
                                        const KerningChooser* chooser) {
  std::vector<std::string> replaced;
  for (const LayoutTable& table : LAYOUT_TABLES) {
    if (!font.has_table(table.tag))
      continue;
    const std::span<const std::uint8_t> bytes = font.table_bytes(table.tag);
    const std::string_view tag = table.tag;
    // GDEF takes the plain rewriter even with a chooser. A table added to LAYOUT_TABLES does the
    // same unless it gets a branch here.
    auto rewritten = !chooser        ? table.rewrite(bytes, clones)
                     : tag == "kern" ? clone_in_kern(bytes, clones, *chooser)
                     : tag == "GPOS" ? clone_in_gpos(bytes, clones, *chooser)
                                     : table.rewrite(bytes, clones);
    if (!rewritten)
      continue;
    font.set_table_bytes(table.tag, std::move(*rewritten));
    replaced.emplace_back(table.tag);
  }
  return replaced;
}

} // namespace

std::vector<std::string> clone_glyph_layout(Font& font, std::span<const GlyphClone> clones) {
  return rewrite_layout(font, clones, nullptr);
}

std::vector<std::string> clone_glyph_layout(Font& font, std::span<const GlyphClone> clones,
                                            const KerningChooser& chooser) {
  return rewrite_layout(font, clones, &chooser);
}

} // namespace sfnt
