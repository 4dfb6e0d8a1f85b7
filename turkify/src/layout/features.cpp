#include "layout/features.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "layout/dotless_before_marks.h"
#include "layout/form_marks.h"
#include "layout/turkish_shaping.h"
#include "letters/dotless_i.h"
#include "repertoire.h"
#include "variations.h"

namespace turkify {
namespace {

namespace gsub = sfnt::gsub;

// Features whose forms are small capitals: the Turkish i's is dotted.
constexpr const char* SMALL_CAP_FEATURES[] = {"smcp", "c2sc", "pcap", "c2pc", "unic"};
// Features whose forms are smaller and raised or lowered: a full-size mark
// does not fit them, so a letter takes part only where the font has the
// mark's form for them.
constexpr const char* SCALED_FEATURES[] = {"sups", "sinf", "subs", "ordn", "numr", "dnom"};
// Ligature features: the Turkish i takes part in none, their contexts neither.
constexpr const char* LIGATURE_FEATURES[] = {"liga", "dlig", "hlig", "clig", "rlig"};
// Counterparts of counterparts are followed this deep (c → c.sc → c.sc.alt).
constexpr int MAX_DEPTH = 3;
constexpr std::uint32_t CAPITAL_I_DOT = 0x0130;
constexpr const char* TURKISH_I_NAME = "i.loclTRK";

// A glyph that takes the substitutions its model has.
struct Source {
  enum class Kind {
    letter,    // a composite of the model and the letter's mark
    dotless,   // ı: the model's form without its dot
    turkish_i, // the Turkish i: the model's form, dotted where small caps lose the dot
    replaced,  // a rebuilt letter: the old glyph's very substitutions
  };
  gsub::GlyphId glyph = 0;
  gsub::GlyphId model = 0;
  Kind kind = Kind::letter;
  const TurkishChar* letter = nullptr;
  int depth = 0;
};

const TurkishChar* turkish_char(std::uint32_t cp) {
  for (const TurkishChar& c : TURKISH_CHARS)
    if (c.cp == cp)
      return &c;
  return nullptr;
}

// The part of a substitute's name that tells its form: ".sc" of "c.sc",
// ".sc" of "c.sc" for C too; the whole name for one without a dot.
std::string form_suffix(const std::string& base, const std::string& substitute) {
  if (substitute.starts_with(base + "."))
    return substitute.substr(base.size());
  const auto dot = substitute.find('.');
  if (dot != std::string::npos && dot > 0)
    return substitute.substr(dot);
  return "." + substitute;
}

// Whether a glyph has a dot to cut; none that cannot be drawn has.
bool glyph_has_dot(const sfnt::Font& font, const std::string& name) {
  try {
    return has_dot(_record_outline(font, name), _units_per_em(font));
  } catch (const std::exception&) {
    return false;
  }
}

class FeatureBuilder {
public:
  FeatureBuilder(sfnt::Font& font, const WorkingSet& working, const Options& options,
                 gsub::SubstitutionTable& table)
      : m_font(font), m_working(working), m_options(options), m_table(table) {
    const auto named_by = [](const std::string& tag, const auto& tags) {
      return std::find(std::begin(tags), std::end(tags), tag) != std::end(tags);
    };
    for (const gsub::Feature& feature : table.features)
      for (std::uint16_t lookup : feature.lookups) {
        if (named_by(feature.tag, SMALL_CAP_FEATURES))
          m_small_caps.insert(lookup);
        if (named_by(feature.tag, SCALED_FEATURES))
          m_scaled.insert(lookup);
        if (named_by(feature.tag, LIGATURE_FEATURES))
          m_ligatures.insert(lookup);
        if (feature.tag == "locl")
          m_local.insert(lookup);
      }
  }

  void add(Source source) { m_sources.push_back(source); }

  // Each source, and each counterpart made, through every lookup.
  void follow() {
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
      const Source source = m_sources[s];
      for (std::size_t l = 0; l < m_table.lookups.size(); ++l)
        follow_lookup(source, l);
      for (std::size_t l = 0; l < m_table.lookups.size(); ++l) {
        const bool turkish_i = source.kind == Source::Kind::turkish_i;
        if (turkish_i && m_ligatures.contains(l))
          continue;
        for (gsub::Subtable& subtable : m_table.lookups[l].subtables)
          gsub::add_clone_to_context(subtable, source.glyph, source.model);
      }
    }
  }

  const std::vector<std::pair<std::string, std::string>>& made() const { return m_made; }

private:
  std::string name_of(gsub::GlyphId glyph) const { return m_font.glyph_order().at(glyph); }

  void follow_lookup(const Source& source, std::size_t index) {
    gsub::Lookup& lookup = m_table.lookups[index];
    if (source.kind == Source::Kind::replaced) {
      copy_substitutions(lookup, source);
      return;
    }
    if (lookup.type != gsub::SINGLE && lookup.type != gsub::ALTERNATE)
      return;
    for (gsub::Subtable& subtable : lookup.subtables) {
      if (auto* single = std::get_if<gsub::SingleSubst>(&subtable)) {
        if (single->mapping.contains(source.glyph))
          return;
        const auto found = single->mapping.find(source.model);
        if (found == single->mapping.end())
          continue;
        if (auto target = counterpart(source, found->second, index, 0))
          single->mapping.emplace(source.glyph, *target);
        return;
      }
      auto& alternates = std::get<gsub::SequenceSubst>(subtable).sequences;
      if (alternates.contains(source.glyph))
        return;
      const auto found = alternates.find(source.model);
      if (found == alternates.end())
        continue;
      std::vector<gsub::GlyphId> targets;
      for (std::size_t at = 0; at < found->second.size(); ++at) {
        const auto target = counterpart(source, found->second[at], index, at);
        if (!target)
          return; // every alternate or none: a choice is made by its place
        targets.push_back(*target);
      }
      alternates.emplace(source.glyph, std::move(targets));
      return;
    }
  }

  // A rebuilt letter keeps the old glyph's substitutions, ligatures too.
  void copy_substitutions(gsub::Lookup& lookup, const Source& source) {
    const auto copy_entry = [&](auto& map) {
      const auto found = map.find(source.model);
      if (found != map.end() && !map.contains(source.glyph)) {
        auto value = found->second;
        map.emplace(source.glyph, std::move(value));
      }
    };
    for (gsub::Subtable& subtable : lookup.subtables) {
      if (auto* single = std::get_if<gsub::SingleSubst>(&subtable))
        copy_entry(single->mapping);
      else if (auto* sequences = std::get_if<gsub::SequenceSubst>(&subtable))
        copy_entry(sequences->sequences);
      else if (auto* ligatures = std::get_if<gsub::LigatureSubst>(&subtable))
        copy_ligatures(*ligatures, source);
    }
  }

  static void copy_ligatures(gsub::LigatureSubst& subst, const Source& source) {
    for (auto& [first, ligatures] : subst.ligatures) {
      std::vector<gsub::Ligature> added;
      for (const gsub::Ligature& ligature : ligatures) {
        gsub::Ligature copy = ligature;
        std::replace(copy.components.begin(), copy.components.end(), source.model, source.glyph);
        if (copy != ligature)
          added.push_back(std::move(copy));
      }
      ligatures.insert(ligatures.end(), added.begin(), added.end());
    }
    const auto found = subst.ligatures.find(source.model);
    if (found != subst.ligatures.end() && !subst.ligatures.contains(source.glyph)) {
      auto copy = found->second;
      subst.ligatures.emplace(source.glyph, std::move(copy));
    }
  }

  // What the source becomes where its model becomes `substitute`: a glyph
  // made for it, or the substitute itself.
  std::optional<gsub::GlyphId> counterpart(const Source& source, gsub::GlyphId substitute,
                                           std::size_t lookup, std::size_t alternate) {
    if (substitute >= m_font.glyph_count())
      return std::nullopt;
    const std::string substitute_name = name_of(substitute);
    const std::string model_name = name_of(source.model);
    switch (source.kind) {
    case Source::Kind::dotless:
      // A language's own form of i (the Turkish i, say) is no form of ı.
      if (m_local.contains(lookup))
        return std::nullopt;
      if (!glyph_has_dot(m_font, substitute_name))
        return substitute; // a small capital I, say: already without a dot
      return made_glyph(source, substitute, cut_dotless(substitute_name, model_name));
    case Source::Kind::turkish_i:
      if (glyph_has_dot(m_font, substitute_name) || !m_small_caps.contains(lookup))
        return substitute;
      return made_glyph(source, substitute,
                        composite_on(*turkish_char(CAPITAL_I_DOT), substitute_name, model_name, "",
                                     TURKISH_I_NAME, {lookup, alternate, false}));
    case Source::Kind::letter: {
      const TurkishChar& letter = letter_for(source, lookup);
      const bool capital = find_recipe(source.letter->cp).value().capital;
      return made_glyph(source, substitute,
                        composite_on(letter, substitute_name, model_name, name_of(source.glyph),
                                     std::string(letter.glyph_name), {lookup, alternate, capital}));
    }
    case Source::Kind::replaced:
      break;
    }
    return std::nullopt;
  }

  // A capital letter set in small capitals takes its small letter's mark.
  const TurkishChar& letter_for(const Source& source, std::size_t lookup) const {
    const Recipe recipe = find_recipe(source.letter->cp).value();
    if (!recipe.capital || !m_small_caps.contains(lookup) || source.letter->cp == CAPITAL_I_DOT)
      return *source.letter;
    for (std::size_t i = 0; i + 1 < TURKISH_CHARS.size(); ++i)
      if (TURKISH_CHARS[i].cp == source.letter->cp)
        return TURKISH_CHARS[i + 1];
    return *source.letter;
  }

  struct Made {
    std::string name;
    sfnt::Glyph glyph;
    std::string metrics_from;
    std::tuple<std::string, std::string, int, int> key; // base, mark, offset
    // In a variable font: the glyphs it varies as, and how it is made again
    // at a location.
    std::vector<std::string> sources;
    Remake remake;
  };

  std::optional<Made> cut_dotless(const std::string& substitute, const std::string& model) {
    CodepointMap cmap = m_working.cmap;
    cmap['i'] = substitute;
    auto plan = _plan_dotless_i(m_font, cmap);
    if (!plan)
      return std::nullopt;
    const std::string name =
        _unique_name(m_font, std::string(DOTLESS_I_BASE_NAME) + form_suffix(model, substitute));
    Remake remake = [cmap](const sfnt::Font& at) -> std::optional<sfnt::Glyph> {
      auto again = _plan_dotless_i(at, cmap);
      if (!again)
        return std::nullopt;
      return std::move(again->glyph);
    };
    return Made{name,         std::move(plan->glyph), substitute, {substitute, "", 0, 0},
                {substitute}, std::move(remake)};
  }

  // One form: a lookup, the alternate's place in it, and the case of the
  // letters it takes there.
  struct Form {
    std::size_t lookup = 0;
    std::size_t alternate = 0;
    bool capital = false;
    auto operator<=>(const Form&) const = default;
  };

  // The glyph the form puts for `glyph`: the first subtable that takes it decides.
  std::optional<std::string> form_of(const Form& form, const std::string& glyph) const {
    const auto id = m_font.glyph_id(glyph);
    if (!id)
      return std::nullopt;
    const gsub::Lookup& lookup = m_table.lookups[form.lookup];
    for (const gsub::Subtable& subtable : lookup.subtables) {
      std::optional<gsub::GlyphId> put;
      if (const auto* single = std::get_if<gsub::SingleSubst>(&subtable)) {
        const auto found = single->mapping.find(*id);
        if (found == single->mapping.end())
          continue;
        put = found->second;
      } else if (const auto* alternates = std::get_if<gsub::SequenceSubst>(&subtable);
                 alternates && lookup.type == gsub::ALTERNATE) {
        const auto found = alternates->sequences.find(*id);
        if (found == alternates->sequences.end())
          continue;
        if (form.alternate < found->second.size())
          put = found->second[form.alternate];
      }
      if (put && *put < m_font.glyph_count())
        return name_of(*put);
      return std::nullopt;
    }
    return std::nullopt;
  }

  // The gaps of the font's own accented letters in the form, measured on the
  // font as it stands: once at the default, anew at each location.
  std::vector<FormGap> gaps_in(const sfnt::Font& font, const Form& form, bool at_default) {
    const FormOf of = [&](const std::string& glyph) { return form_of(form, glyph); };
    if (!at_default)
      return form_gaps(font, m_working.source_cmap, of, form.capital);
    auto gaps = m_form_gaps.find(form);
    if (gaps == m_form_gaps.end())
      gaps =
          m_form_gaps.emplace(form, form_gaps(font, m_working.source_cmap, of, form.capital)).first;
    return gaps->second;
  }

  // The mark above goes as far over the substitute's top as the font's own
  // accented letters in the form carry theirs, moved along the slant.
  void set_at_form_gap(const sfnt::Font& font, CompositePlan& plan, const std::string& substitute,
                       std::string_view mark_kind, double slant, const std::vector<FormGap>& gaps,
                       std::optional<double> letter_gap) {
    const auto gap = witnessed_gap(gaps, mark_kind, letter_gap);
    if (!gap)
      return;
    const auto base = _bounds_of_glyph(font, substitute);
    const auto mark = _bounds_of_glyph(font, plan.mark.mark_name);
    if (!base || !mark)
      return;
    const int y = truncate_toward_zero(base->y_max + *gap - mark->y_min);
    plan.offset.x += round_half_even(slant * (y - plan.offset.y));
    plan.offset.y = y;
  }

  // The letter's composite on the substitute, on the font as it stands (at
  // the default or at a location), its mark in the substitute's form where
  // the font has one. `source` is the glyph whose form it is (the letter
  // built on `model`), empty for the Turkish i.
  std::optional<CompositePlan> plan_on(const sfnt::Font& font, const TurkishChar& letter,
                                       const std::string& substitute, const std::string& model,
                                       const std::string& source, const Form& form,
                                       const FontSlant& slant, bool at_default) {
    const std::size_t lookup = form.lookup;
    Recipe recipe = find_recipe(letter.cp).value();
    // A small capital takes its mark as a small letter does, at its own height.
    recipe.capital = recipe.capital && !m_small_caps.contains(lookup);
    CodepointMap cmap = m_working.cmap;
    cmap[recipe.base_cp] = substitute;
    auto planned = plan_composite(font, cmap, recipe, letter, slant, m_options.placement, nullptr);
    auto* plan = std::get_if<CompositePlan>(&planned);
    if (!plan)
      return std::nullopt;
    const auto variant = mark_variant(plan->mark.mark_name, form_suffix(model, substitute), lookup);
    if (!variant && m_scaled.contains(lookup))
      return std::nullopt;
    if (variant) {
      const PlacedMark placed = place_mark(font, cmap, substitute, MarkInfo{*variant, 0, 0, {}},
                                           recipe, m_options.placement, slant);
      plan->mark = placed.mark;
      plan->offset = placed.offset;
    }
    if (m_options.placement == Placement::font && recipe.mark_kind != MARK_CEDILLA)
      set_at_form_gap(font, *plan, substitute, *recipe.mark_kind, slant.of(font, m_working.cmap),
                      gaps_in(font, form, at_default),
                      source.empty() ? std::nullopt : letter_mark_gap(font, source, model));
    return std::move(*plan);
  }

  std::optional<Made> composite_on(const TurkishChar& letter, const std::string& substitute,
                                   const std::string& model, const std::string& source,
                                   const std::string& letter_name, const Form& form) {
    auto plan = plan_on(m_font, letter, substitute, model, source, form, m_working.slant, true);
    if (!plan)
      return std::nullopt;
    std::vector<std::string> sources{substitute, plan->mark.mark_name};
    if (plan->mark.donor_base && !plan->mark.donor_base->empty())
      sources.push_back(*plan->mark.donor_base);
    // Measured anew at each location: the stems may lean otherwise there.
    Remake remake = [this, &letter, substitute, model, source, form, base = plan->base_name,
                     mark =
                         plan->mark.mark_name](const sfnt::Font& at) -> std::optional<sfnt::Glyph> {
      FontSlant slant;
      slant.of(at, m_working.cmap); // by the font's own l, I and H, not their forms
      const auto again = plan_on(at, letter, substitute, model, source, form, slant, false);
      if (!again || again->base_name != base || again->mark.mark_name != mark)
        return std::nullopt;
      return composite_glyph(*again);
    };
    const std::string name = _unique_name(m_font, letter_name + form_suffix(model, substitute));
    return Made{name,
                composite_glyph(*plan),
                substitute,
                {substitute, plan->mark.mark_name, plan->offset.x, plan->offset.y},
                std::move(sources),
                std::move(remake)};
  }

  // The mark's own form for the substitute's feature: what the same lookup
  // puts for it, else the mark's name with the form's suffix.
  std::optional<std::string> mark_variant(const std::string& mark, const std::string& suffix,
                                          std::size_t lookup) const {
    const auto id = m_font.glyph_id(mark);
    if (id && m_table.lookups[lookup].type == gsub::SINGLE)
      for (const gsub::Subtable& subtable : m_table.lookups[lookup].subtables) {
        const auto& mapping = std::get<gsub::SingleSubst>(subtable).mapping;
        if (const auto found = mapping.find(*id); found != mapping.end())
          return found->second < m_font.glyph_count() ? std::optional(name_of(found->second))
                                                      : std::nullopt;
      }
    const std::string named = mark + suffix;
    if (m_font.glyph_id(named) && _has_glyph(m_font, named))
      return named;
    return std::nullopt;
  }

  // Adds a made glyph once (an equal one made before is reused) and follows
  // it in turn.
  std::optional<gsub::GlyphId> made_glyph(const Source& source, gsub::GlyphId substitute,
                                          std::optional<Made> made) {
    if (!made)
      return std::nullopt;
    if (const auto found = m_by_key.find(made->key); found != m_by_key.end())
      return found->second;
    try {
      _add_glyph(m_font, made->name, std::move(made->glyph), made->metrics_from);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    try {
      _vary_new_glyph(m_font, made->name, made->sources, made->remake);
    } catch (const std::exception&) {
      _remove_added_glyph(m_font, made->name);
      return std::nullopt;
    }
    const gsub::GlyphId glyph = *m_font.glyph_id(made->name);
    m_by_key.emplace(made->key, glyph);
    m_made.emplace_back(made->name, made->metrics_from);
    if (source.depth + 1 < MAX_DEPTH)
      add({glyph, substitute, source.kind, source.letter, source.depth + 1});
    return glyph;
  }

  sfnt::Font& m_font;
  const WorkingSet& m_working;
  const Options& m_options;
  gsub::SubstitutionTable& m_table;
  std::set<std::size_t> m_small_caps; // lookups of small-capital features
  std::set<std::size_t> m_scaled;     // lookups of superior, inferior and ordinal forms
  std::set<std::size_t> m_ligatures;  // lookups of ligature features
  std::set<std::size_t> m_local;      // lookups of locl
  std::vector<Source> m_sources;
  std::map<Form, std::vector<FormGap>> m_form_gaps;
  std::map<std::tuple<std::string, std::string, int, int>, gsub::GlyphId> m_by_key;
  std::vector<std::pair<std::string, std::string>> m_made; // new glyph, its metrics' model
};

// Whether a language system's locl already puts a form of its own for i.
bool has_i_locl(const gsub::SubstitutionTable& table, const gsub::LangSys& lang_sys,
                gsub::GlyphId i) {
  for (std::uint16_t index : gsub::lookups_of(table, lang_sys, "locl")) {
    if (index >= table.lookups.size() || table.lookups[index].type != gsub::SINGLE)
      continue;
    for (const gsub::Subtable& subtable : table.lookups[index].subtables)
      if (std::get<gsub::SingleSubst>(subtable).mapping.contains(i))
        return true;
  }
  return false;
}

// Whether a ligature takes i as a component or a substitution puts another
// form for it: only then does Turkish text need an i of its own.
bool i_takes_part(const gsub::SubstitutionTable& table, gsub::GlyphId i) {
  for (const gsub::Lookup& lookup : table.lookups)
    for (const gsub::Subtable& subtable : lookup.subtables) {
      if (const auto* single = std::get_if<gsub::SingleSubst>(&subtable)) {
        if (single->mapping.contains(i))
          return true;
      } else if (const auto* alternates = std::get_if<gsub::SequenceSubst>(&subtable)) {
        if (lookup.type == gsub::ALTERNATE && alternates->sequences.contains(i))
          return true;
      } else if (const auto* ligatures = std::get_if<gsub::LigatureSubst>(&subtable)) {
        if (ligatures->ligatures.contains(i))
          return true;
        for (const auto& [first, list] : ligatures->ligatures)
          for (const gsub::Ligature& ligature : list)
            if (std::find(ligature.components.begin(), ligature.components.end(), i) !=
                ligature.components.end())
              return true;
      }
    }
  return false;
}

// The Turkish languages whose locl has no i of its own.
std::vector<std::string> languages_needing_i(gsub::SubstitutionTable& table, gsub::GlyphId i) {
  std::vector<std::string> tags;
  gsub::Script* script = turkish_script(table);
  if (!script || (!script->default_lang_sys && script->languages.empty()))
    return tags;
  for (const char* tag : TURKISH_LANGUAGES) {
    const gsub::LangSys* lang_sys = nullptr;
    for (const gsub::LanguageRecord& language : script->languages)
      if (language.tag == tag)
        lang_sys = &language.lang_sys;
    if (!lang_sys && script->default_lang_sys)
      lang_sys = &*script->default_lang_sys;
    if (!lang_sys || !has_i_locl(table, *lang_sys, i))
      tags.emplace_back(tag);
  }
  return tags;
}

// The lookup i → Turkish i, first of all lookups so that it comes before
// any ligature, under locl for each language: with the language's own
// locl lookups where it has them, in one feature record per set of lookups.
void add_turkish_locl(gsub::SubstitutionTable& table, const std::vector<std::string>& tags,
                      gsub::GlyphId i, gsub::GlyphId turkish_i) {
  gsub::Lookup lookup;
  lookup.type = gsub::SINGLE;
  gsub::SingleSubst single;
  single.mapping.emplace(i, turkish_i);
  lookup.subtables.push_back(std::move(single));
  gsub::insert_lookup(table, 0, std::move(lookup));
  const std::string script_tag = turkish_script(table)->tag;
  std::map<std::vector<std::uint16_t>, std::vector<std::string>> by_lookups;
  for (const std::string& tag : tags) {
    gsub::Script& script = *gsub::find_script(table, script_tag);
    std::vector<std::uint16_t> lookups =
        gsub::lookups_of(table, turkish_lang_sys(script, tag), "locl");
    lookups.insert(lookups.begin(), 0);
    by_lookups[lookups].push_back(tag);
  }
  for (const auto& [lookups, languages] : by_lookups) {
    const std::uint16_t feature = gsub::add_feature(table, gsub::Feature{"locl", {}, lookups});
    gsub::Script& script = *gsub::find_script(table, script_tag);
    for (const std::string& tag : languages) {
      gsub::LangSys& lang_sys = turkish_lang_sys(script, tag);
      std::erase_if(lang_sys.features, [&](std::uint16_t index) {
        return index < table.features.size() && index != feature &&
               table.features[index].tag == "locl";
      });
      lang_sys.features.push_back(feature);
      std::sort(lang_sys.features.begin(), lang_sys.features.end());
    }
  }
}

std::optional<gsub::GlyphId> turkish_i_glyph(sfnt::Font& font, const std::string& i_name) {
  const std::string name = _unique_name(font, TURKISH_I_NAME);
  try {
    _add_glyph(font, name, _make_composite_glyph({{i_name, 0, 0}}), i_name);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return font.glyph_id(name);
}

} // namespace

FeatureWork follow_features(sfnt::Font& font, const WorkingSet& working,
                            const std::vector<BuiltLetter>& letters, const Options& options) {
  FeatureWork work;
  if (!_has_table(font, "GSUB"))
    return work;
  auto table = gsub::read_substitution_table(font.table_bytes("GSUB"));
  if (!table)
    return work;

  const std::vector<ShapingFault> faults =
      turkish_shaping_faults(font, *table, working.source_cmap);
  mend_turkish_shaping(*table, faults);
  for (const ShapingFault& fault : faults) {
    const auto glyph = working.cmap.find(fault.letter);
    work.mended.push_back({std::string(turkish_char(fault.letter)->letter),
                           glyph == working.cmap.end() ? std::string() : glyph->second,
                           shaping_mend_how(fault)});
  }

  FeatureBuilder builder(font, working, options, *table);
  for (const BuiltLetter& letter : letters) {
    const auto glyph = font.glyph_id(letter.glyph);
    const auto old = letter.replaced.empty() ? std::nullopt : font.glyph_id(letter.replaced);
    const auto base = font.glyph_id(letter.base);
    if (!glyph)
      continue;
    if (old) {
      builder.add({*glyph, *old, Source::Kind::replaced, turkish_char(letter.cp)});
    } else if (base) {
      const bool dotless = !find_recipe(letter.cp).value().mark_kind;
      builder.add({*glyph, *base, dotless ? Source::Kind::dotless : Source::Kind::letter,
                   turkish_char(letter.cp)});
    }
  }

  const auto i_entry = working.source_cmap.find('i');
  std::optional<gsub::GlyphId> i;
  if (i_entry != working.source_cmap.end())
    i = font.glyph_id(i_entry->second);
  std::vector<std::string> languages =
      i && i_takes_part(*table, *i) ? languages_needing_i(*table, *i) : std::vector<std::string>{};
  std::optional<gsub::GlyphId> turkish_i;
  if (!languages.empty())
    turkish_i = turkish_i_glyph(font, i_entry->second);
  // Languages that need a Turkish i are found only where the font has i.
  if (i && turkish_i)
    builder.add({*turkish_i, *i, Source::Kind::turkish_i});
  builder.follow();
  // The font's own ı where it had one (its anchors are drawn for marks on it),
  // else the one built.
  std::optional<gsub::GlyphId> dotless_id;
  for (const CodepointMap* map : {&working.source_cmap, &working.cmap}) {
    if (const auto found = map->find(0x131); !dotless_id && found != map->end()) {
      dotless_id = font.glyph_id(found->second);
    }
  }
  if (i && dotless_id)
    add_dotless_before_marks(*table, font, *i, *dotless_id, turkish_i);
  if (i && turkish_i)
    add_turkish_locl(*table, languages, *i, *turkish_i);

  auto bytes = gsub::write_substitution_table(*table);
  if (!bytes) {
    work.mended.clear();
    return work;
  }
  font.set_table_bytes("GSUB", std::move(*bytes));
  work.layout_models = builder.made();
  if (turkish_i)
    work.layout_models.emplace_back(font.glyph_order()[*turkish_i], i_entry->second);
  return work;
}

} // namespace turkify
