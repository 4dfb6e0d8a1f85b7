// Edits of the typed GSUB records that keep every index they hold valid.

#include <algorithm>

#include "sfnt/substitution_table.h"

namespace sfnt::gsub {

namespace {

// Indices at or above the insertion point move up by one: for an insertion at 2, index 2 becomes 3
// and index 1 stays.
void renumber_records(std::vector<LookupRecord>& records, std::size_t index) {
  for (LookupRecord& record : records)
    if (record.lookup_index >= index)
      ++record.lookup_index;
}

// Only context subtables refer to other lookups. Their records sit either directly in the subtable
// or inside its rules, and both places are walked.
void renumber_contexts(Subtable& subtable, std::size_t index) {
  auto* context = std::get_if<ContextSubst>(&subtable);
  if (!context)
    return;
  renumber_records(context->records, index);
  for (auto& rules : context->rules)
    for (ContextRule& rule : rules)
      renumber_records(rule.records, index);
}

// Keeps the coverage sorted and free of duplicates, which the binary searches rely on. Returns
// false when the model is not covered or the clone already is.
bool add_to_coverage(GlyphList& coverage, GlyphId clone, GlyphId model) {
  if (!std::binary_search(coverage.begin(), coverage.end(), model) ||
      std::binary_search(coverage.begin(), coverage.end(), clone))
    return false;
  coverage.insert(std::lower_bound(coverage.begin(), coverage.end(), clone), clone);
  return true;
}

bool add_to_coverages(std::vector<GlyphList>& coverages, GlyphId clone, GlyphId model) {
  bool changed = false;
  for (GlyphList& coverage : coverages)
    changed |= add_to_coverage(coverage, clone, model);
  return changed;
}

// A clone that already has a class keeps it, even if it differs from the model's.
bool add_to_classes(ClassDefinition& classes, GlyphId clone, GlyphId model) {
  const auto found = classes.find(model);
  if (found == classes.end() || classes.contains(clone))
    return false;
  classes.emplace(clone, found->second);
  return true;
}

// Copies of the rules that name `model`, with `clone` in each of its places.
std::vector<ContextRule> rules_with_clone(const std::vector<ContextRule>& rules, GlyphId clone,
                                          GlyphId model) {
  std::vector<ContextRule> added;
  for (const ContextRule& rule : rules) {
    ContextRule copy = rule;
    bool changed = false;
    // The pointers lead into the copy, so the rule being copied stays intact. All places change
    // together: for model 5 and clone 9, the sequence 5 5 gives 9 9 but no mixed form.
    for (auto* sequence : {&copy.backtrack, &copy.input, &copy.lookahead})
      for (std::uint16_t& g : *sequence)
        if (g == model) {
          g = clone;
          changed = true;
        }
    // A copy equal to an existing rule is dropped, so a second call with the same clone adds
    // nothing.
    if (changed && std::find(rules.begin(), rules.end(), copy) == rules.end())
      added.push_back(std::move(copy));
  }
  return added;
}

// Used for format 1, where rules[i] belongs to coverage[i]: both lists must grow at the same
// position.
bool add_to_glyph_rules(ContextSubst& context, GlyphId clone, GlyphId model) {
  bool changed = false;
  // The rule sets are extended before the clone gets its copy of the model's set, so that the copy
  // also holds the rules naming the clone in later places. If 5 is followed by 5 in a rule, clone
  // 9 ends up with a rule for a following 5 and one for a following 9.
  for (auto& rules : context.rules) {
    std::vector<ContextRule> added = rules_with_clone(rules, clone, model);
    changed |= !added.empty();
    rules.insert(rules.end(), added.begin(), added.end());
  }
  const auto first = std::lower_bound(context.coverage.begin(), context.coverage.end(), model);
  if (first != context.coverage.end() && *first == model &&
      !std::binary_search(context.coverage.begin(), context.coverage.end(), clone)) {
    const std::vector<ContextRule> rules =
        context.rules[static_cast<std::size_t>(first - context.coverage.begin())];
    const auto at = std::lower_bound(context.coverage.begin(), context.coverage.end(), clone);
    // The position is taken as a number because the insertion into the coverage invalidates the
    // iterator. With coverage 3, 8 and clone 5 it is 1 for both lists.
    const auto position = at - context.coverage.begin();
    context.coverage.insert(at, clone);
    context.rules.insert(context.rules.begin() + position, rules);
    changed = true;
  }
  return changed;
}

bool add_to_context(ContextSubst& context, GlyphId clone, GlyphId model) {
  if (context.format == 1)
    return add_to_glyph_rules(context, clone, model);
  // The other formats need no copies of rules, since the clone joins the model's classes and
  // coverages. Parts that are empty in a given format come through unchanged.
  bool changed = add_to_coverage(context.coverage, clone, model);
  changed |= add_to_classes(context.backtrack_classes, clone, model);
  changed |= add_to_classes(context.input_classes, clone, model);
  changed |= add_to_classes(context.lookahead_classes, clone, model);
  changed |= add_to_coverages(context.backtrack, clone, model);
  changed |= add_to_coverages(context.input, clone, model);
  changed |= add_to_coverages(context.lookahead, clone, model);
  return changed;
}

bool add_to_reverse_chain(ReverseChainSubst& reverse, GlyphId clone, GlyphId model) {
  bool changed = add_to_coverages(reverse.backtrack, clone, model);
  changed |= add_to_coverages(reverse.lookahead, clone, model);
  // The input glyph itself is substituted: the clone takes the model's form.
  const auto found = std::lower_bound(reverse.coverage.begin(), reverse.coverage.end(), model);
  if (found != reverse.coverage.end() && *found == model &&
      !std::binary_search(reverse.coverage.begin(), reverse.coverage.end(), clone)) {
    const GlyphId substitute =
        reverse.substitutes[static_cast<std::size_t>(found - reverse.coverage.begin())];
    const auto at = std::lower_bound(reverse.coverage.begin(), reverse.coverage.end(), clone);
    // Substitutes run parallel to the coverage and are inserted first, while the iterator that
    // gives their position is still valid.
    reverse.substitutes.insert(reverse.substitutes.begin() + (at - reverse.coverage.begin()),
                               substitute);
    reverse.coverage.insert(at, clone);
    changed = true;
  }
  return changed;
}

void renumber_lang_sys(LangSys& lang_sys, std::uint16_t index) {
  for (std::uint16_t& feature : lang_sys.features)
    if (feature >= index)
      ++feature;
  // The marker for no required feature is not an index and must not be shifted.
  if (lang_sys.required_feature != NO_REQUIRED_FEATURE && lang_sys.required_feature >= index)
    ++lang_sys.required_feature;
}

} // namespace

// Indices held by features and existing contexts are shifted before the insertion, so they still
// point at the same lookups. The new lookup's own records are not shifted and must already use the
// numbering that holds afterwards. An index past the end appends.
void insert_lookup(SubstitutionTable& table, std::size_t index, Lookup lookup) {
  index = std::min(index, table.lookups.size());
  for (Feature& feature : table.features)
    for (std::uint16_t& l : feature.lookups)
      if (l >= index)
        ++l;
  for (Lookup& existing : table.lookups)
    for (Subtable& subtable : existing.subtables)
      renumber_contexts(subtable, index);
  table.lookups.insert(table.lookups.begin() + static_cast<std::ptrdiff_t>(index),
                       std::move(lookup));
}

// Returns the new feature's index after shifting those in all language systems. No language system
// refers to the feature yet, so the caller has to add the index where it should apply.
std::uint16_t add_feature(SubstitutionTable& table, Feature feature) {
  // After the last record of a tag not greater than the new one's.
  std::size_t index = table.features.size();
  // The search by tag needs a sorted list; in an unsorted one the feature goes to the end. Among
  // calt, liga, liga, a new liga lands at 3 and a new kern at 1.
  const bool sorted =
      std::is_sorted(table.features.begin(), table.features.end(),
                     [](const Feature& a, const Feature& b) { return a.tag < b.tag; });
  if (sorted)
    index = static_cast<std::size_t>(
        std::upper_bound(table.features.begin(), table.features.end(), feature.tag,
                         [](const std::string& tag, const Feature& f) { return tag < f.tag; }) -
        table.features.begin());
  const auto at = static_cast<std::uint16_t>(index);
  for (Script& script : table.scripts) {
    if (script.default_lang_sys)
      renumber_lang_sys(*script.default_lang_sys, at);
    for (LanguageRecord& language : script.languages)
      renumber_lang_sys(language.lang_sys, at);
  }
  table.features.insert(table.features.begin() + static_cast<std::ptrdiff_t>(index),
                        std::move(feature));
  return at;
}

// Returns whether anything changed. Subtables of other kinds are left untouched and give false.
bool add_clone_to_context(Subtable& subtable, GlyphId clone, GlyphId model) {
  if (auto* context = std::get_if<ContextSubst>(&subtable))
    return add_to_context(*context, clone, model);
  if (auto* reverse = std::get_if<ReverseChainSubst>(&subtable))
    return add_to_reverse_chain(*reverse, clone, model);
  return false;
}

// The clone is tried on each subtable even after a first change, as |= does not stop early the way
// || would.
bool add_clone_to_contexts(SubstitutionTable& table, GlyphId clone, GlyphId model) {
  bool changed = false;
  for (Lookup& lookup : table.lookups)
    for (Subtable& subtable : lookup.subtables)
      changed |= add_clone_to_context(subtable, clone, model);
  return changed;
}

// Gives the indices in ascending order without repeats, and an empty list for a subtable that is
// not a context.
std::vector<std::uint16_t> context_lookups(const Subtable& subtable) {
  std::vector<std::uint16_t> lookups;
  const auto* context = std::get_if<ContextSubst>(&subtable);
  if (!context)
    return lookups;
  for (const LookupRecord& record : context->records)
    lookups.push_back(record.lookup_index);
  for (const auto& rules : context->rules)
    for (const ContextRule& rule : rules)
      for (const LookupRecord& record : rule.records)
        lookups.push_back(record.lookup_index);
  std::sort(lookups.begin(), lookups.end());
  lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
  return lookups;
}

// The pointer leads into the table's script list and stays valid only until that list is changed;
// it is null when no script has the tag.
Script* find_script(SubstitutionTable& table, const std::string& tag) {
  for (Script& script : table.scripts)
    if (script.tag == tag)
      return &script;
  return nullptr;
}

// Expects the languages sorted by tag and keeps them so. An existing record with the same tag is
// not replaced: the new one goes behind it. The returned reference holds only until the list
// changes again.
LangSys& add_language(Script& script, const std::string& tag, LangSys lang_sys) {
  const auto at = std::upper_bound(
      script.languages.begin(), script.languages.end(), tag,
      [](const std::string& t, const LanguageRecord& record) { return t < record.tag; });
  return script.languages.insert(at, LanguageRecord{tag, std::move(lang_sys)})->lang_sys;
}

std::vector<std::uint16_t> lookups_of(const SubstitutionTable& table, const LangSys& lang_sys,
                                      const std::string& feature_tag) {
  std::vector<std::uint16_t> lookups;
  for (std::uint16_t index : lang_sys.features) {
    // Indices beyond the feature list are passed over instead of being read.
    if (index >= table.features.size() || table.features[index].tag != feature_tag)
      continue;
    for (std::uint16_t l : table.features[index].lookups)
      lookups.push_back(l);
  }
  // Several features may carry the tag and share lookups, so the indices are merged: 4, 2 and 2, 7
  // give 2, 4, 7.
  std::sort(lookups.begin(), lookups.end());
  lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
  return lookups;
}

} // namespace sfnt::gsub
