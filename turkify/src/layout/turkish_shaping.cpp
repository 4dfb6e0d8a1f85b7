/*
 * Finds Turkish letters that the font's own substitutions turn into a different letter, and edits
 * GSUB features to drop the lookups responsible. Detection runs each letter's glyph through the
 * single substitutions of a language system's default features, then identifies the result by its
 * code point or its outline. The lookups recorded in the faults are what the mend works from, so
 * detection comes first. The mend gives the Turkish language systems copies of the affected
 * features and leaves the originals to the other languages.
 */
#include "layout/turkish_shaping.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>

#include "repertoire.h"
#include "sfnt/font.h"
#include "texts.h"

namespace turkify {
namespace {

namespace gsub = sfnt::gsub;

// The features a shaper applies to Latin text unasked.
constexpr const char* DEFAULT_FEATURES[] = {"ccmp", "locl", "rlig", "rclt", "calt", "clig", "liga"};

// The lookups a language system applies unasked, in the order they apply.
std::set<std::uint16_t> default_lookups(const gsub::SubstitutionTable& table,
                                        const gsub::LangSys& lang_sys) {
  std::set<std::uint16_t> lookups;
  for (const char* tag : DEFAULT_FEATURES)
    for (std::uint16_t l : gsub::lookups_of(table, lang_sys, tag))
      lookups.insert(l);
  // A language system without a required feature holds 0xFFFF, which this bound check filters out
  // along with damaged indices.
  if (lang_sys.required_feature < table.features.size())
    for (std::uint16_t l : table.features[lang_sys.required_feature].lookups)
      lookups.insert(l);
  return lookups;
}

// What the single substitutions among `lookups` make of `glyph`, and the
// lookups that changed it.
std::pair<gsub::GlyphId, std::set<std::uint16_t>>
substituted(const gsub::SubstitutionTable& table, const std::set<std::uint16_t>& lookups,
            gsub::GlyphId glyph) {
  std::set<std::uint16_t> used;
  // The set runs in ascending lookup index, and each result feeds the next lookup: if lookup 3
  // maps A to B and lookup 7 maps B to C, the glyph ends as C with {3, 7} used. Other lookup types
  // are skipped, which the std::get below relies on.
  for (std::uint16_t index : lookups) {
    if (index >= table.lookups.size() || table.lookups[index].type != gsub::SINGLE)
      continue;
    for (const gsub::Subtable& subtable : table.lookups[index].subtables) {
      const auto& mapping = std::get<gsub::SingleSubst>(subtable).mapping;
      const auto found = mapping.find(glyph);
      if (found == mapping.end())
        continue;
      if (found->second != glyph) {
        glyph = found->second;
        used.insert(index);
      }
      // The first subtable that covers the glyph settles the lookup, even when it maps the glyph
      // to itself.
      break;
    }
  }
  return {glyph, used};
}

// The letter a glyph shows: the code point mapped to it, else that of a
// mapped Latin letter drawn the same. Each outline is drawn once.
class ShownLetters {
public:
  explicit ShownLetters(const sfnt::Font& font) : m_font(font), m_cmap(_cmap_best(font)) {}

  std::optional<std::uint32_t> of(const std::string& glyph) {
    for (const auto& [cp, name] : m_cmap)
      if (name == glyph)
        return cp;
    const std::vector<sfnt::PenStep>* outline = outline_of(glyph);
    if (!outline || outline->empty())
      return std::nullopt;
    for (const auto& [cp, name] : m_cmap) {
      // Outlines are compared only for U+00C0 to U+024F, the accented and extended Latin range, so
      // a plain ASCII letter is not matched by shape.
      if (cp < 0xC0 || cp > 0x24F)
        continue;
      if (const auto* drawn = outline_of(name); drawn && *drawn == *outline)
        return cp;
    }
    return std::nullopt;
  }

private:
  // None for a glyph that cannot be drawn.
  const std::vector<sfnt::PenStep>* outline_of(const std::string& glyph) {
    auto found = m_outlines.find(glyph);
    if (found == m_outlines.end()) {
      std::optional<std::vector<sfnt::PenStep>> drawn;
      try {
        drawn = _record_outline(m_font, glyph);
      } catch (const std::exception&) {
      }
      // A failed drawing is stored too, so it is not retried. Map nodes do not move on insertion,
      // so the pointer that of() holds to the first outline stays valid while others are added.
      found = m_outlines.emplace(glyph, std::move(drawn)).first;
    }
    return found->second ? &*found->second : nullptr;
  }

  const sfnt::Font& m_font;
  CodepointMap m_cmap;
  std::map<std::string, std::optional<std::vector<sfnt::PenStep>>> m_outlines;
};

const gsub::LangSys* language_of(const gsub::Script& script, const std::string& tag) {
  for (const gsub::LanguageRecord& language : script.languages)
    if (language.tag == tag)
      return &language.lang_sys;
  // A language the script does not list falls back to the script's default system, as in a shaper;
  // null when there is none either.
  return script.default_lang_sys ? &*script.default_lang_sys : nullptr;
}

} // namespace

gsub::Script* turkish_script(gsub::SubstitutionTable& table) {
  if (gsub::Script* latin = gsub::find_script(table, "latn"))
    return latin;
  return gsub::find_script(table, "DFLT");
}

const gsub::Script* turkish_script(const gsub::SubstitutionTable& table) {
  // The cast only serves to reuse the overload above; the result becomes const again on return.
  return turkish_script(const_cast<gsub::SubstitutionTable&>(table));
}

gsub::LangSys& turkish_lang_sys(gsub::Script& script, const std::string& tag) {
  for (gsub::LanguageRecord& language : script.languages)
    if (language.tag == tag)
      return language.lang_sys;
  return gsub::add_language(script, tag, script.default_lang_sys.value_or(gsub::LangSys{}));
}

std::vector<ShapingFault> turkish_shaping_faults(const sfnt::Font& font,
                                                 const gsub::SubstitutionTable& table,
                                                 const CodepointMap& letters) {
  const gsub::Script* script = turkish_script(table);
  if (!script)
    return {};
  ShownLetters shown_letters(font);
  // Keyed by letter, so the three languages add to one fault: lookups accumulate, while shown
  // keeps the letter from the last language that has the fault.
  std::map<std::uint32_t, ShapingFault> faults;
  for (const char* tag : TURKISH_LANGUAGES) {
    const gsub::LangSys* lang_sys = language_of(*script, tag);
    if (!lang_sys)
      continue;
    const std::set<std::uint16_t> lookups = default_lookups(table, *lang_sys);
    for (const TurkishChar& letter : TURKISH_CHARS) {
      const auto entry = letters.find(letter.cp);
      if (entry == letters.end())
        continue;
      const auto id = font.glyph_id(entry->second);
      if (!id)
        continue;
      const auto [glyph, used] = substituted(table, lookups, *id);
      if (glyph == *id || glyph >= font.glyph_count())
        continue;
      const auto shown = shown_letters.of(font.glyph_order()[glyph]);
      // A variant drawing of the same letter is no fault, and neither is a glyph whose letter
      // cannot be told.
      if (!shown || *shown == letter.cp)
        continue;
      ShapingFault& fault = faults[letter.cp];
      fault.letter = letter.cp;
      fault.shown = *shown;
      fault.lookups.insert(used.begin(), used.end());
    }
  }
  std::vector<ShapingFault> list;
  for (auto& [cp, fault] : faults)
    list.push_back(std::move(fault));
  return list;
}

std::vector<ShapingFault> turkish_shaping_faults(const sfnt::Font& font,
                                                 const CodepointMap& letters) {
  if (!_has_table(font, "GSUB"))
    return {};
  const auto table = gsub::read_substitution_table(font.table_bytes("GSUB"));
  if (!table)
    return {};
  return turkish_shaping_faults(font, *table, letters);
}

void mend_turkish_shaping(gsub::SubstitutionTable& table, const std::vector<ShapingFault>& faults) {
  std::set<std::uint16_t> taken;
  for (const ShapingFault& fault : faults)
    taken.insert(fault.lookups.begin(), fault.lookups.end());
  gsub::Script* script = turkish_script(table);
  if (taken.empty() || !script)
    return;
  // Copied because the script is looked up again by tag once features have been added, instead of
  // keeping the old pointer across those insertions.
  const std::string script_tag = script->tag;
  // Each feature a Turkish language names that holds a taken lookup, and its
  // copy without them.
  std::vector<std::pair<std::uint16_t, gsub::Feature>> copies;
  // Asking for a language the script lacks adds it from the default, so the renumbering at the end
  // changes the Turkish records and not the default one.
  for (const char* tag : TURKISH_LANGUAGES)
    for (std::uint16_t index : turkish_lang_sys(*script, tag).features) {
      if (index >= table.features.size() ||
          std::any_of(copies.begin(), copies.end(),
                      [&](const auto& c) { return c.first == index; }))
        continue;
      gsub::Feature copy = table.features[index];
      const auto kept = std::remove_if(copy.lookups.begin(), copy.lookups.end(),
                                       [&](std::uint16_t l) { return taken.contains(l); });
      // A feature holding none of the taken lookups stays shared and needs no copy.
      if (kept == copy.lookups.end())
        continue;
      copy.lookups.erase(kept, copy.lookups.end());
      copies.emplace_back(index, std::move(copy));
    }
  // Inserting a record moves every index at or past it up by one; the
  // language systems are renumbered by the insertion, the pairs here.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> replaced; // original, copy
  // With a copy inserted at 5, index 7 becomes 8 and 5 becomes 6, while 4 stays.
  const auto moved = [](std::uint16_t index, std::uint16_t added) {
    return static_cast<std::uint16_t>(index >= added ? index + 1 : index);
  };
  for (auto& [original, copy] : copies) {
    const std::uint16_t added = gsub::add_feature(table, std::move(copy));
    for (auto& [from, to] : replaced) {
      from = moved(from, added);
      to = moved(to, added);
    }
    // This includes the current entry, and `original` refers into it, so the pair recorded next
    // already holds the shifted index: an original at 4 whose copy lands at 4 is recorded as 5 and
    // 4.
    for (auto& pending : copies)
      pending.first = moved(pending.first, added);
    replaced.emplace_back(original, added);
  }
  script = gsub::find_script(table, script_tag);
  for (const char* tag : TURKISH_LANGUAGES)
    for (std::uint16_t& index : turkish_lang_sys(*script, tag).features)
      for (const auto& [from, to] : replaced)
        if (index == from) {
          index = to;
          break;
        }
}

std::string shaping_fault_text(const std::vector<ShapingFault>& faults) {
  if (faults.empty())
    return {};
  std::string letters, shown;
  for (const ShapingFault& fault : faults) {
    letters += (letters.empty() ? "" : " ") + sfnt::utf8_of(fault.letter);
    shown += (shown.empty() ? "" : " ") + sfnt::utf8_of(fault.shown);
  }
  return texts::shaping_fault(letters, shown);
}

std::string shaping_mend_how(const ShapingFault& fault) {
  return texts::shaping_mend_how(sfnt::utf8_of(fault.letter), sfnt::utf8_of(fault.shown));
}

} // namespace turkify
