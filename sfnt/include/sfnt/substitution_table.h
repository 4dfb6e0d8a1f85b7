#pragma once

// GSUB as typed records: the script, feature and lookup lists and every
// lookup type's subtables, read whole and written once. Writing lays the
// table out anew; a lookup whose subtables lie beyond the reach of its
// 16-bit offsets is promoted to an Extension lookup. Callers edit the
// records (add mappings, lookups, features, language systems) and write.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace sfnt::gsub {

using GlyphId = std::uint16_t;
// Glyph to class; glyphs of class 0 are left out.
using ClassDefinition = std::map<GlyphId, std::uint16_t>;
using GlyphList = std::vector<GlyphId>; // a coverage: sorted, each once

inline constexpr std::uint16_t NO_REQUIRED_FEATURE = 0xFFFF;

struct LangSys {
  std::uint16_t required_feature = NO_REQUIRED_FEATURE;
  std::vector<std::uint16_t> features;
  bool operator==(const LangSys&) const = default;
};
struct LanguageRecord {
  std::string tag; // four characters
  LangSys lang_sys;
  bool operator==(const LanguageRecord&) const = default;
};
struct Script {
  std::string tag;
  std::optional<LangSys> default_lang_sys;
  std::vector<LanguageRecord> languages; // sorted by tag
  bool operator==(const Script&) const = default;
};
struct Feature {
  std::string tag;
  std::vector<std::uint8_t> params; // the FeatureParams table, empty for none
  std::vector<std::uint16_t> lookups;
  bool operator==(const Feature&) const = default;
};

enum LookupType : std::uint16_t {
  SINGLE = 1,
  MULTIPLE = 2,
  ALTERNATE = 3,
  LIGATURE = 4,
  CONTEXT = 5,
  CHAINED_CONTEXT = 6,
  EXTENSION = 7,
  REVERSE_CHAINED = 8,
};

struct SingleSubst {
  std::map<GlyphId, GlyphId> mapping;
  bool operator==(const SingleSubst&) const = default;
};
// Multiple (a sequence for a glyph) and alternate (a choice of glyphs).
struct SequenceSubst {
  std::map<GlyphId, std::vector<GlyphId>> sequences;
  bool operator==(const SequenceSubst&) const = default;
};
struct Ligature {
  GlyphId glyph = 0;
  std::vector<GlyphId> components; // after the first
  bool operator==(const Ligature&) const = default;
};
struct LigatureSubst {
  std::map<GlyphId, std::vector<Ligature>> ligatures; // by first component
  bool operator==(const LigatureSubst&) const = default;
};

struct LookupRecord {
  std::uint16_t sequence_index = 0;
  std::uint16_t lookup_index = 0;
  bool operator==(const LookupRecord&) const = default;
};
// A rule of a format 1 (glyphs) or 2 (classes) context: the sequence after
// the first input glyph, and for chained contexts what comes before and after.
struct ContextRule {
  std::vector<std::uint16_t> backtrack;
  std::vector<std::uint16_t> input;
  std::vector<std::uint16_t> lookahead;
  std::vector<LookupRecord> records;
  bool operator==(const ContextRule&) const = default;
};
// Context (type 5) and chained context (type 6) substitution, formats 1 to 3.
struct ContextSubst {
  std::uint16_t format = 3;
  GlyphList coverage;                          // formats 1 and 2
  std::vector<std::vector<ContextRule>> rules; // format 1: per covered glyph; 2: per class
  ClassDefinition backtrack_classes, input_classes, lookahead_classes; // format 2
  std::vector<GlyphList> backtrack, input, lookahead;                  // format 3
  std::vector<LookupRecord> records;                                   // format 3
  bool operator==(const ContextSubst&) const = default;
};
struct ReverseChainSubst {
  GlyphList coverage;
  std::vector<GlyphList> backtrack, lookahead;
  std::vector<GlyphId> substitutes; // per covered glyph
  bool operator==(const ReverseChainSubst&) const = default;
};

using Subtable =
    std::variant<SingleSubst, SequenceSubst, LigatureSubst, ContextSubst, ReverseChainSubst>;

struct Lookup {
  std::uint16_t type = SINGLE; // never EXTENSION: see `extension`
  std::uint16_t flag = 0;
  std::optional<std::uint16_t> mark_filtering_set;
  bool extension = false; // written behind Extension subtables
  std::vector<Subtable> subtables;
  bool operator==(const Lookup&) const = default;
};

struct SubstitutionTable {
  std::uint16_t minor_version = 0;
  std::vector<Script> scripts; // sorted by tag
  std::vector<Feature> features;
  std::vector<Lookup> lookups;
  bool operator==(const SubstitutionTable&) const = default;
};

// None for a damaged table, one with feature variations, or feature
// parameters of a kind not known; never throws.
std::optional<SubstitutionTable> read_substitution_table(std::span<const std::uint8_t> gsub);
// None when the table cannot be laid out within the format's limits.
std::optional<std::vector<std::uint8_t>> write_substitution_table(const SubstitutionTable& table);

} // namespace sfnt::gsub

namespace sfnt::gsub {

// Edits that keep the table's references whole.

// Inserts `lookup` at `index`; every feature's and every contextual rule's
// reference to a later lookup is renumbered, so that the order in which the
// old lookups apply is kept.
void insert_lookup(SubstitutionTable& table, std::size_t index, Lookup lookup);
// Adds a feature record among those of its tag (the list stays sorted by
// tag where it was) and renumbers the language systems' references. Gives
// the new record's index.
std::uint16_t add_feature(SubstitutionTable& table, Feature feature);
// Every coverage and class of the contextual lookups (types 5, 6 and 8) that
// names `model` names `clone` the same way; a glyph-by-glyph rule (format 1)
// gains copies with the clone in the model's place. True when any changed.
bool add_clone_to_contexts(SubstitutionTable& table, GlyphId clone, GlyphId model);
// The same in one subtable; other lookup types are left as they are.
bool add_clone_to_context(Subtable& subtable, GlyphId clone, GlyphId model);
// The lookups a contextual subtable applies; none for other types.
std::vector<std::uint16_t> context_lookups(const Subtable& subtable);
// The script, or none.
Script* find_script(SubstitutionTable& table, const std::string& tag);
// Adds a language system to the script (the records stay sorted by tag).
LangSys& add_language(Script& script, const std::string& tag, LangSys lang_sys);
// The lookup indices of the features a language system names.
std::vector<std::uint16_t> lookups_of(const SubstitutionTable& table, const LangSys& lang_sys,
                                      const std::string& feature_tag);

} // namespace sfnt::gsub
