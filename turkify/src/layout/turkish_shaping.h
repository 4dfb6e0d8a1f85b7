#pragma once

// Turkish letters a font's own GSUB turns into other letters in Turkish
// text (a lookup for Romanian, say, that puts Ș for Ş under the TRK
// language system), and the mend: that lookup taken out of the Turkish
// language systems only.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "font_access.h"
#include "sfnt/substitution_table.h"

namespace turkify {

// The Turkish language systems: Turkish, Azerbaijani, Crimean Tatar.
inline constexpr const char* TURKISH_LANGUAGES[] = {"TRK ", "AZE ", "CRT "};

struct ShapingFault {
  std::uint32_t letter = 0; // the Turkish letter
  std::uint32_t shown = 0;  // the letter the font shows for it
  std::set<std::uint16_t> lookups;
};

// The faults under latn (or DFLT) default, TRK, AZE and CRT, by letter; the
// Turkish letters as `letters` maps them (the font's own map, before any
// letter is built: a letter rebuilt keeps the old glyph's substitutions).
std::vector<ShapingFault> turkish_shaping_faults(const sfnt::Font& font,
                                                 const sfnt::gsub::SubstitutionTable& table,
                                                 const CodepointMap& letters);
// The same read from the font's GSUB; none without one.
std::vector<ShapingFault> turkish_shaping_faults(const sfnt::Font& font,
                                                 const CodepointMap& letters);

// The script Turkish text is shaped with: latn, else DFLT; none without either.
sfnt::gsub::Script* turkish_script(sfnt::gsub::SubstitutionTable& table);
const sfnt::gsub::Script* turkish_script(const sfnt::gsub::SubstitutionTable& table);
// The Turkish language system `tag` of the script, made from its default
// (or empty) when the script has none.
sfnt::gsub::LangSys& turkish_lang_sys(sfnt::gsub::Script& script, const std::string& tag);

// Takes the faults' lookups out of the features of the Turkish language
// systems, which get features of their own without them.
void mend_turkish_shaping(sfnt::gsub::SubstitutionTable& table,
                          const std::vector<ShapingFault>& faults);

// "Font Türkçe metinde Ş ş yerine Ș ș gösteriyor"; empty for no fault.
std::string shaping_fault_text(const std::vector<ShapingFault>& faults);
// The "how" of a mended letter.
std::string shaping_mend_how(const ShapingFault& fault);

} // namespace turkify
