#include "layout/designer_layout.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "layout/dotless_anchors.h"
#include "layout/hinting.h"
#include "texts.h"

namespace turkify {

void join_layout_as_designer(sfnt::Font& font, const std::vector<NewGlyph>& new_glyphs,
                             std::vector<CreatedEntry>& created) {
  // A cut glyph lost the ink its model's marks were placed above.
  OwnAnchors own_anchors;
  const CodepointMap cmap = _cmap_best(font);
  for (const NewGlyph& glyph : new_glyphs) {
    if (!glyph.cut)
      continue;
    auto anchors = dotless_base_anchors(font, cmap, glyph.name, glyph.model);
    if (!anchors.empty())
      own_anchors.emplace(glyph.name, std::move(anchors));
  }
  const std::set<std::string> kerned = join_kerning_as_designer(font, new_glyphs, own_anchors);
  // Hinted last: ı may take i's points, its dot drawn as a line of no
  // width, which the outlines measured above must not see.
  std::map<std::string, std::string_view> hinted;
  for (const NewGlyph& glyph : new_glyphs) {
    if (glyph.cut) {
      const DotlessHinting made = hint_dotless_i(font, glyph.name, glyph.model);
      if (made != DotlessHinting::none) {
        hinted[glyph.name] =
            made == DotlessHinting::kept ? texts::HINTING_FROM_I : texts::HINTING_MADE;
      }
    } else if (hint_mark_gap(font, glyph.name)) {
      hinted[glyph.name] = texts::HINTING_MADE;
    }
  }
  for (CreatedEntry& entry : created) {
    if (kerned.contains(entry.glyph)) {
      entry.how = with_layout_note(entry.how, texts::KERNING_MADE);
    }
    if (const auto it = hinted.find(entry.glyph); it != hinted.end()) {
      entry.how = with_layout_note(entry.how, it->second);
    }
    if (own_anchors.contains(entry.glyph)) {
      entry.how = with_layout_note(entry.how, texts::ANCHORS_MADE);
    }
  }
}

} // namespace turkify
