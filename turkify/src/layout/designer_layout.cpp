#include "layout/designer_layout.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "layout/hinting.h"
#include "texts.h"

namespace turkify {

void join_layout_as_designer(sfnt::Font& font, const std::vector<NewGlyph>& new_glyphs,
                             std::vector<CreatedEntry>& created) {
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
  const std::set<std::string> kerned = join_kerning_as_designer(font, new_glyphs);
  for (CreatedEntry& entry : created) {
    if (kerned.contains(entry.glyph)) {
      entry.how = with_layout_note(entry.how, texts::KERNING_MADE);
    }
    if (const auto it = hinted.find(entry.glyph); it != hinted.end()) {
      entry.how = with_layout_note(entry.how, it->second);
    }
  }
}

} // namespace turkify
