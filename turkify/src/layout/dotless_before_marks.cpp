#include "layout/dotless_before_marks.h"

#include <algorithm>

namespace turkify {
namespace {

namespace gsub = sfnt::gsub;

// Combining marks drawn above their base.
constexpr std::pair<std::uint32_t, std::uint32_t> MARKS_ABOVE[] = {
    {0x0300, 0x0314}, {0x033D, 0x0344}, {0x0346, 0x0346}, {0x034A, 0x034C},
    {0x0350, 0x0352}, {0x0357, 0x0357}, {0x035B, 0x035B}, {0x0363, 0x036F},
};

// Whether a ccmp context of the font already substitutes i: its own
// decomposition, which the new letters and the Turkish i join as i does.
bool ccmp_handles_i(const gsub::SubstitutionTable& table, gsub::GlyphId i) {
  for (const gsub::Feature& feature : table.features) {
    if (feature.tag != "ccmp")
      continue;
    for (std::uint16_t index : feature.lookups) {
      if (index >= table.lookups.size())
        continue;
      for (const gsub::Subtable& subtable : table.lookups[index].subtables)
        for (std::uint16_t nested : gsub::context_lookups(subtable)) {
          if (nested >= table.lookups.size() || table.lookups[nested].type != gsub::SINGLE)
            continue;
          for (const gsub::Subtable& single : table.lookups[nested].subtables)
            if (std::get<gsub::SingleSubst>(single).mapping.contains(i))
              return true;
        }
    }
  }
  return false;
}

// Adds `lookup` to every ccmp feature, and a ccmp feature to every language
// system without one.
void add_to_ccmp(gsub::SubstitutionTable& table, std::uint16_t lookup) {
  bool any = false;
  for (gsub::Feature& feature : table.features)
    if (feature.tag == "ccmp") {
      feature.lookups.push_back(lookup);
      std::sort(feature.lookups.begin(), feature.lookups.end());
      any = true;
    }
  const auto lacks_ccmp = [&](const gsub::LangSys& lang_sys) {
    return std::none_of(lang_sys.features.begin(), lang_sys.features.end(), [&](auto f) {
      return f < table.features.size() && table.features[f].tag == "ccmp";
    });
  };
  bool needed = !any;
  for (const gsub::Script& script : table.scripts) {
    needed = needed || (script.default_lang_sys && lacks_ccmp(*script.default_lang_sys));
    for (const gsub::LanguageRecord& language : script.languages)
      needed = needed || lacks_ccmp(language.lang_sys);
  }
  if (!needed)
    return;
  std::vector<std::pair<std::string, std::string>> without; // script, language ("" default)
  for (const gsub::Script& script : table.scripts) {
    if (script.default_lang_sys && lacks_ccmp(*script.default_lang_sys))
      without.emplace_back(script.tag, "");
    for (const gsub::LanguageRecord& language : script.languages)
      if (lacks_ccmp(language.lang_sys))
        without.emplace_back(script.tag, language.tag);
  }
  const std::uint16_t feature = gsub::add_feature(table, gsub::Feature{"ccmp", {}, {lookup}});
  for (const auto& [script_tag, language_tag] : without) {
    gsub::Script& script = *gsub::find_script(table, script_tag);
    gsub::LangSys* lang_sys = language_tag.empty() ? &*script.default_lang_sys : nullptr;
    for (gsub::LanguageRecord& language : script.languages)
      if (language.tag == language_tag)
        lang_sys = &language.lang_sys;
    lang_sys->features.push_back(feature);
    std::sort(lang_sys->features.begin(), lang_sys->features.end());
  }
}

} // namespace

gsub::GlyphList marks_above(const sfnt::Font& font) {
  // The font's whole character map: the conversion's own holds only the
  // code points it builds letters of.
  std::vector<std::uint32_t> code_points;
  for (const auto& [first, last] : MARKS_ABOVE)
    for (std::uint32_t cp = first; cp <= last; ++cp)
      code_points.push_back(cp);
  gsub::GlyphList marks;
  for (const auto& [cp, name] : _cmap_best(font, code_points))
    if (const auto id = font.glyph_id(name))
      marks.push_back(*id);
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  return marks;
}

bool add_dotless_before_marks(gsub::SubstitutionTable& table, const sfnt::Font& font,
                              gsub::GlyphId i, gsub::GlyphId dotless_i,
                              std::optional<gsub::GlyphId> turkish_i) {
  if (!_has_table(font, "GPOS") || table.scripts.empty() || ccmp_handles_i(table, i))
    return false;
  const gsub::GlyphList marks = marks_above(font);
  if (marks.empty())
    return false;
  gsub::SingleSubst dotless{{{i, dotless_i}}};
  gsub::GlyphList input{i};
  if (turkish_i) {
    dotless.mapping.emplace(*turkish_i, dotless_i);
    input.push_back(*turkish_i);
    std::sort(input.begin(), input.end());
  }
  // The context first, its single substitution after it: both before every
  // lookup of the font, as a decomposition comes first.
  gsub::insert_lookup(table, 0, gsub::Lookup{gsub::SINGLE, 0, std::nullopt, false, {dotless}});
  gsub::ContextSubst before_mark;
  before_mark.input = {input};
  before_mark.lookahead = {marks};
  before_mark.records = {{0, 1}};
  gsub::insert_lookup(table, 0,
                      gsub::Lookup{gsub::CHAINED_CONTEXT, 0, std::nullopt, false, {before_mark}});
  add_to_ccmp(table, 0);
  return true;
}

} // namespace turkify
