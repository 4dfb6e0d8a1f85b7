#pragma once

// The new letters in the font's substitution features, as the designer
// would have set them: each takes a counterpart wherever its base is
// substituted, the contextual lookups name it as they name its base, Turkish
// text gets a Turkish i that forms no ligature, and lookups that turn
// Turkish letters into other letters are taken out of the Turkish language
// systems.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "conversion.h"
#include "sfnt/substitution_table.h"
#include "turkify/convert.h"

namespace turkify {

// A letter a conversion built.
struct BuiltLetter {
  std::uint32_t cp = 0;
  std::string glyph;
  std::string base;     // its base letter's glyph; i's for ı
  std::string replaced; // the glyph the font mapped the letter to before, if any
};

struct FeatureWork {
  // New glyphs that kern, take marks and classes as the glyph beside them.
  std::vector<std::pair<std::string, std::string>> layout_models;
  // The Turkish shaping mends, one entry per letter set right.
  std::vector<CreatedEntry> mended;
};

// Adds the built letters to the font's GSUB (the font keeps its GSUB as it
// was when it has none, or one that cannot be read or written back).
FeatureWork follow_features(sfnt::Font& font, const WorkingSet& working,
                            const std::vector<BuiltLetter>& letters, const Options& options);

} // namespace turkify
