/*
 * Finds the glyph a font can lend as a dieresis, breve, cedilla or other mark, and the offset at
 * which its source sets it. Composite letters that already carry the mark are tried in order of
 * preference; their inked components are sorted into base and mark by code point and glyph name.
 * When no composite lends one, a direct mark glyph is used, and for the dot accent the dot of a
 * composite i. The searches keep no state between calls and depend on the tables of candidates and
 * donors, whose code points are also gathered here into one list.
 */
#include "letters/mark_discovery.h"

#include <algorithm>

#include "layout/form_marks.h"
#include "letters/code_points.h"
#include "letters/derived_marks.h"

namespace turkify {
namespace {

constexpr std::uint32_t SMALL_I = 0x0069;
constexpr std::uint32_t DOTLESS_I = 0x0131;

// The arrays have room for three donors and count says how many are in use; the unused places hold
// zero and must not be read as code points.
struct PreferredRow {
  std::string_view mark_kind;
  std::array<std::uint32_t, 3> capital;
  std::array<std::uint32_t, 3> small;
  std::size_t count;
};

// The order within a row is the order of trial, the wanted case first where a row mixes both: a
// capital cedilla is sought in U+00C7 before U+00E7.
constexpr std::array<PreferredRow, 3> PREFERRED_DONORS{{
    {MARK_CEDILLA, {0x00C7, 0x00E7}, {0x00E7, 0x00C7}, 2},
    {MARK_BREVE, {0x0102, 0x0103}, {0x0103, 0x0102}, 2},
    {MARK_DIERESIS, {0x00C4, 0x00D6, 0x00DC}, {0x00E4, 0x00F6, 0x00FC}, 3},
}};

std::vector<std::uint32_t> collect_engine_code_points() {
  std::vector<std::uint32_t> cps{SMALL_I, DOTLESS_I};
  for (const TurkishChar& letter : TURKISH_CHARS) {
    cps.push_back(letter.cp);
  }
  for (const Recipe& recipe : RECIPES) {
    cps.push_back(recipe.base_cp);
  }
  for (const MarkCandidateRow& row : MARK_CANDIDATES) {
    for (const MarkCandidate& candidate : row.candidates) {
      // Candidates are either code points or glyph names; the names have no place in a list of
      // code points.
      if (const auto* cp = std::get_if<std::uint32_t>(&candidate)) {
        cps.push_back(*cp);
      }
    }
  }
  for (const DonorRow& row : COMPOSITE_DONORS) {
    cps.insert(cps.end(), row.donors.begin(), row.donors.end());
  }
  for (const PreferredRow& row : PREFERRED_DONORS) {
    // Stops at count, or the padding of the two-letter rows would add code point 0.
    cps.insert(cps.end(), row.capital.begin(), row.capital.begin() + row.count);
    cps.insert(cps.end(), row.small.begin(), row.small.begin() + row.count);
  }
  for (const DonorBase& donor : _DONOR_BASE_CP) {
    cps.push_back(donor.donor_cp);
    if (donor.base_cp) {
      cps.push_back(*donor.base_cp);
    }
  }
  const std::span<const std::uint32_t> derived = derivation_code_points();
  cps.insert(cps.end(), derived.begin(), derived.end());
  cps.insert(cps.end(), STEM_LETTERS.begin(), STEM_LETTERS.end());
  const std::span<const std::uint32_t> measured = letter_check_code_points();
  cps.insert(cps.end(), measured.begin(), measured.end());
  const std::span<const std::uint32_t> accented = form_mark_code_points();
  cps.insert(cps.end(), accented.begin(), accented.end());
  for (const WitnessLetter& witness : WITNESS_LETTERS) {
    cps.push_back(witness.cp);
  }
  // The tables overlap, so the list is sorted to bring repeats together before they are dropped.
  // The result is in ascending order.
  std::sort(cps.begin(), cps.end());
  cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
  return cps;
}

std::optional<std::string> mapped_name(const CodepointMap& cmap, std::uint32_t cp) {
  const auto entry = cmap.find(cp);
  // An entry with an empty name is treated like a missing one, so callers need to test for one
  // case.
  if (entry == cmap.end() || entry->second.empty()) {
    return std::nullopt;
  }
  return entry->second;
}

bool has_width_and_height(const Bounds& bounds) {
  return bounds.x_max > bounds.x_min && bounds.y_max > bounds.y_min;
}

// Whether a counted component is the donor's base letter.
bool is_donor_base(const CodepointMap& cmap, std::uint32_t donor_cp, const std::string& name) {
  const auto row = std::find_if(_DONOR_BASE_CP.begin(), _DONOR_BASE_CP.end(),
                                [&](const DonorBase& d) { return d.donor_cp == donor_cp; });
  if (row == _DONOR_BASE_CP.end() || !row->base_cp) {
    return false;
  }
  // Dotless i is also known by its glyph names, so it is recognised where the map lacks it.
  if (*row->base_cp == DOTLESS_I) {
    return _is_dotless_i(cmap, name);
  }
  // An unmapped base yields no value, which equals no glyph name, so the answer is then false.
  return mapped_name(cmap, *row->base_cp) == name;
}

std::optional<std::size_t> single_candidate(const CodepointMap& cmap, std::string_view mark_kind,
                                            const std::vector<PlacedComponent>& counted) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < counted.size(); ++i) {
    if (_is_mark_candidate(cmap, mark_kind, counted[i].glyph_name)) {
      // Two candidates leave it open which is the mark, so neither is chosen and the caller falls
      // back on its other rules.
      if (found) {
        return std::nullopt;
      }
      found = i;
    }
  }
  return found;
}

// The donor's base: its base letter's component, else the first other one.
std::size_t donor_base_index(const CodepointMap& cmap, std::uint32_t donor_cp,
                             const std::vector<PlacedComponent>& counted, std::size_t mark) {
  // Remembers the first component that is not the mark, used if the base letter is not recognised.
  // With components A, B and the mark at index 1, that is A at index 0.
  std::optional<std::size_t> other;
  for (std::size_t i = 0; i < counted.size(); ++i) {
    if (i == mark) {
      continue;
    }
    if (is_donor_base(cmap, donor_cp, counted[i].glyph_name)) {
      return i;
    }
    if (!other) {
      other = i;
    }
  }
  return *other; // counted holds at least two components
}

// The donor's glyph: a planned one, else the font's; none when it has none.
const sfnt::Glyph* donor_glyph(const sfnt::Font& font, const CodepointMap& cmap,
                               std::uint32_t donor_cp, const PlannedGlyphs* planned) {
  // A planned glyph takes precedence over the font's own for the same code point. The pointer
  // returned refers into the map or the font, so it must not outlive them.
  if (planned) {
    if (const auto entry = planned->find(donor_cp); entry != planned->end()) {
      return &entry->second;
    }
  }
  const auto name = mapped_name(cmap, donor_cp);
  if (!name || !_has_glyph(font, *name)) {
    return nullptr;
  }
  return &_get_glyph(font, *name);
}

std::optional<MarkInfo> mark_of_donor(const sfnt::Font& font, const CodepointMap& cmap,
                                      std::string_view mark_kind, std::uint32_t donor_cp,
                                      const PlannedGlyphs* planned) {
  const sfnt::Glyph* glyph = donor_glyph(font, cmap, donor_cp, planned);
  // A mark can be lifted out of a composite with a base and something beside it; a simple outline
  // or a lone component has no part to lend.
  if (!glyph || !glyph->is_composite() || glyph->components.size() < 2) {
    return std::nullopt;
  }
  // Copied: measuring the components must not hold a reference into the font.
  const sfnt::Glyph donor = *glyph;
  const std::vector<PlacedComponent> counted = _counted_components(font, donor);
  const auto mark = _donor_mark_index(cmap, mark_kind, donor_cp, counted);
  if (!mark) {
    return std::nullopt;
  }
  const PlacedComponent& base = counted[donor_base_index(cmap, donor_cp, counted, *mark)];
  // The offset is where the donor sets the mark on its own base, and that base's name goes along
  // so that a caller can relate the two.
  return MarkInfo{counted[*mark].glyph_name, counted[*mark].x, counted[*mark].y, base.glyph_name};
}

// The kind's direct candidate, else (dot accent only) the dot of i.
std::optional<MarkInfo> direct_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                    std::string_view mark_kind) {
  if (auto direct = _find_glyph_by_candidates(font, cmap, mark_candidates(mark_kind))) {
    // A glyph that stands on its own has no donor, hence a zero offset and no base. The dot taken
    // from i below keeps the offset it has there, though it names no base either.
    return MarkInfo{*direct, 0, 0, std::nullopt};
  }
  if (mark_kind == MARK_DOTACCENT) {
    if (auto dot = _dot_from_i(font, cmap)) {
      return MarkInfo{dot->glyph_name, dot->x, dot->y, std::nullopt};
    }
  }
  return std::nullopt;
}

// Whether a Ţ or ţ lends a comma below (as Romanian writes it) for a
// cedilla: its mark is none of the kind's direct candidates, and the font
// has one of those, its own cedilla.
bool comma_for_cedilla(const sfnt::Font& font, const CodepointMap& cmap, std::string_view mark_kind,
                       std::uint32_t donor_cp, const MarkInfo& mark) {
  // The last condition matters: in a font with no direct cedilla the comma is still accepted,
  // since refusing it could leave no mark at all.
  return mark_kind == MARK_CEDILLA && (donor_cp == 0x0162 || donor_cp == 0x0163) &&
         !_is_mark_candidate(cmap, mark_kind, mark.mark_name) &&
         _find_glyph_by_candidates(font, cmap, mark_candidates(mark_kind)).has_value();
}

} // namespace

std::span<const std::uint32_t> engine_code_points() {
  // Built on the first call and kept for the program's life, so the returned span stays valid.
  static const std::vector<std::uint32_t> cps = collect_engine_code_points();
  return cps;
}

std::vector<std::uint32_t> donor_order(std::span<const std::uint32_t> preferred,
                                       std::string_view mark_kind) {
  std::vector<std::uint32_t> order;
  const auto add = [&](std::span<const std::uint32_t> cps) {
    for (const std::uint32_t cp : cps) {
      // A donor named in both lists keeps its earlier, preferred place. For a capital dieresis the
      // order begins U+00C4, U+00D6, U+00DC, and the general donors follow without these three.
      if (std::find(order.begin(), order.end(), cp) == order.end()) {
        order.push_back(cp);
      }
    }
  };
  add(preferred);
  add(composite_donors(mark_kind));
  return order;
}

std::span<const MarkCandidate> mark_candidates(std::string_view mark_kind) {
  for (const MarkCandidateRow& row : MARK_CANDIDATES) {
    if (row.mark_kind == mark_kind) {
      return row.candidates;
    }
  }
  return {};
}

std::span<const std::uint32_t> composite_donors(std::string_view mark_kind) {
  for (const DonorRow& row : COMPOSITE_DONORS) {
    if (row.mark_kind == mark_kind) {
      return row.donors;
    }
  }
  return {};
}

std::vector<std::uint32_t> preferred_donors(std::string_view mark_kind, bool capital) {
  for (const PreferredRow& row : PREFERRED_DONORS) {
    if (row.mark_kind == mark_kind) {
      const auto& cps = capital ? row.capital : row.small;
      return {cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(row.count)};
    }
  }
  // A kind without a row, such as the dot accent, has no preference and goes by the general donor
  // order alone.
  return {};
}

std::optional<MarkInfo> _find_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                   std::string_view mark_kind, bool capital,
                                   const PlannedGlyphs* planned) {
  const std::vector<std::uint32_t> preferred = preferred_donors(mark_kind, capital);
  // Composites come first because they show where the font sets the mark; a direct glyph brings no
  // offset.
  if (auto donated = _extract_mark_from_composites(font, cmap, mark_kind, preferred, planned)) {
    return donated;
  }
  return direct_mark(font, cmap, mark_kind);
}

std::optional<MarkInfo> _find_mark_same_case(const sfnt::Font& font, const CodepointMap& cmap,
                                             std::string_view mark_kind, bool capital,
                                             const PlannedGlyphs* planned) {
  // Without a glyf table no composite can be searched, so _find_mark goes straight on to the
  // direct glyph.
  if (!_has_table(font, "glyf")) {
    return _find_mark(font, cmap, mark_kind, capital, planned);
  }
  const auto lent = [&](std::uint32_t cp) -> std::optional<MarkInfo> {
    auto mark = mark_of_donor(font, cmap, mark_kind, cp, planned);
    // A refused comma counts as no mark, so the search moves on to the next donor instead of
    // ending.
    if (mark && comma_for_cedilla(font, cmap, mark_kind, cp, *mark)) {
      return std::nullopt;
    }
    return mark;
  };
  const std::vector<std::uint32_t> order =
      donor_order(preferred_donors(mark_kind, capital), mark_kind);
  for (const std::uint32_t cp : order) {
    // The order is walked twice, first for donors of the wanted case and, further down, for the
    // others. The preference within a case is kept, but a less preferred donor of the right case
    // wins over a better placed one of the wrong case.
    if (_donor_is_capital(cp) == capital) {
      if (auto mark = lent(cp)) {
        return mark;
      }
    }
  }
  // The extra dot donors are asked before the other case gets its turn, and just for the wanted
  // case.
  if (mark_kind == MARK_DOTACCENT) {
    for (const std::uint32_t cp : FONT_DOT_DONORS) {
      if (_donor_is_capital(cp) == capital) {
        if (auto mark = lent(cp)) {
          return mark;
        }
      }
    }
  }
  for (const std::uint32_t cp : order) {
    if (_donor_is_capital(cp) != capital) {
      if (auto mark = lent(cp)) {
        return mark;
      }
    }
  }
  return direct_mark(font, cmap, mark_kind);
}

std::optional<bool> _donor_base_is_capital(const CodepointMap& cmap, const std::string& base_name) {
  for (const DonorBase& donor : _DONOR_BASE_CP) {
    if (!donor.base_cp) {
      continue;
    }
    // Dotless i goes through its own test because it may be known by name alone.
    const bool is_base = *donor.base_cp == DOTLESS_I
                             ? _is_dotless_i(cmap, base_name)
                             : mapped_name(cmap, *donor.base_cp) == base_name;
    if (is_base) {
      // The first row whose base matches decides. Dotless i lies outside A to Z and so counts as
      // small; no value, returned below, means the name is no known base.
      return *donor.base_cp >= 'A' && *donor.base_cp <= 'Z';
    }
  }
  return std::nullopt;
}

bool _donor_is_capital(std::uint32_t donor_cp) {
  const auto row = std::find_if(_DONOR_BASE_CP.begin(), _DONOR_BASE_CP.end(),
                                [&](const DonorBase& d) { return d.donor_cp == donor_cp; });
  // Judged by the base letter, not by the donor itself: U+00C7 counts as capital if its row gives
  // C as base. A donor with no row or no base counts as small, so the search by case still reaches
  // it in one of its two passes.
  return row != _DONOR_BASE_CP.end() && row->base_cp && *row->base_cp >= 'A' &&
         *row->base_cp <= 'Z';
}

std::optional<MarkInfo> _extract_mark_from_composites(const sfnt::Font& font,
                                                      const CodepointMap& cmap,
                                                      std::string_view mark_kind,
                                                      std::span<const std::uint32_t> preferred_cps,
                                                      const PlannedGlyphs* planned) {
  if (!_has_table(font, "glyf")) {
    return std::nullopt;
  }
  for (const std::uint32_t cp : donor_order(preferred_cps, mark_kind)) {
    // The first donor that yields a mark ends the search, so the order alone settles which one is
    // used.
    if (auto mark = mark_of_donor(font, cmap, mark_kind, cp, planned)) {
      return mark;
    }
  }
  return std::nullopt;
}

std::optional<std::string> _find_glyph_by_candidates(const sfnt::Font& font,
                                                     const CodepointMap& cmap,
                                                     std::span<const MarkCandidate> candidates) {
  // Earlier candidates win. One that exists but is empty is passed over, as a blank glyph would
  // make an invisible mark.
  for (const MarkCandidate& candidate : candidates) {
    if (const auto* cp = std::get_if<std::uint32_t>(&candidate)) {
      const auto name = mapped_name(cmap, *cp);
      if (name && _has_glyph(font, *name) && !_glyph_empty(font, *name)) {
        return name;
      }
    } else {
      const std::string name(std::get<std::string_view>(candidate));
      // A name, unlike a mapped code point, must also be in the glyph order.
      if (_has_glyph(font, name) && _in_glyph_order(font, name) && !_glyph_empty(font, name)) {
        return name;
      }
    }
  }
  return std::nullopt;
}

std::optional<PlacedComponent> _dot_from_i(const sfnt::Font& font, const CodepointMap& cmap) {
  if (!_has_table(font, "glyf")) {
    return std::nullopt;
  }
  const auto name = mapped_name(cmap, SMALL_I);
  if (!name || !_has_glyph(font, *name)) {
    return std::nullopt;
  }
  // Held as a copy, so measuring the components below does not depend on a reference into the
  // font.
  const sfnt::Glyph i = _get_glyph(font, *name);
  if (!i.is_composite()) {
    return std::nullopt;
  }
  const std::vector<PlacedComponent> counted = _counted_components(font, i);
  const auto dot = _dot_index(cmap, counted);
  if (!dot) {
    return std::nullopt;
  }
  return counted[*dot];
}

std::vector<PlacedComponent> _counted_components(const sfnt::Font& font, const sfnt::Glyph& glyph) {
  std::vector<PlacedComponent> counted;
  for (const sfnt::Component& component : glyph.components) {
    const auto bounds = _bounds_of_glyph(font, component.glyph_name);
    // Blank components and those without width or height are dropped, so they are taken for
    // neither base nor mark. Positions in the result can therefore differ from those in the glyph:
    // with a blank first component, the second one gets index 0.
    if (bounds && has_width_and_height(*bounds)) {
      const Offset offset = _component_xy(component);
      counted.push_back({component.glyph_name, offset.x, offset.y});
    }
  }
  return counted;
}

bool _is_mark_candidate(const CodepointMap& cmap, std::string_view mark_kind,
                        const std::string& glyph_name) {
  for (const MarkCandidate& candidate : mark_candidates(mark_kind)) {
    if (const auto* cp = std::get_if<std::uint32_t>(&candidate)) {
      // An unmapped candidate compares as no value and so matches no glyph.
      if (mapped_name(cmap, *cp) == glyph_name) {
        return true;
      }
    } else if (std::get<std::string_view>(candidate) == glyph_name) {
      return true;
    }
  }
  return false;
}

// Picks the mark in steps of falling certainty: a single known candidate, then the component that
// is not the donor's base, then the second of two. The index refers to the counted components, not
// to the glyph's own list.
std::optional<std::size_t> _donor_mark_index(const CodepointMap& cmap, std::string_view mark_kind,
                                             std::uint32_t donor_cp,
                                             const std::vector<PlacedComponent>& counted) {
  if (counted.size() < 2) {
    return std::nullopt;
  }
  if (auto candidate = single_candidate(cmap, mark_kind, counted)) {
    return candidate;
  }
  if (counted.size() != 2) {
    return std::nullopt; // a mark split over several components
  }
  const bool first_is_base = is_donor_base(cmap, donor_cp, counted[0].glyph_name);
  const bool second_is_base = is_donor_base(cmap, donor_cp, counted[1].glyph_name);
  // When exactly one of the two is the base, the other is the mark, whichever way round they
  // stand. If both or neither match, this tells nothing and the second is taken.
  if (first_is_base != second_is_base) {
    return first_is_base ? 1 : 0;
  }
  return 1;
}

std::optional<std::size_t> _dot_index(const CodepointMap& cmap,
                                      const std::vector<PlacedComponent>& counted) {
  if (counted.size() < 2) {
    return std::nullopt;
  }
  if (auto candidate = single_candidate(cmap, MARK_DOTACCENT, counted)) {
    return candidate;
  }
  // Without a clear candidate the search runs from the end, so of several components that are not
  // the stem the last one is the dot. The index is lowered after the test, so it covers size - 1
  // down to 0 without wrapping below zero.
  for (std::size_t i = counted.size(); i-- > 0;) {
    if (!_is_dotless_i(cmap, counted[i].glyph_name)) {
      return i;
    }
  }
  // Reached when the components are dotless i throughout; the last one then stands for the dot.
  return counted.size() - 1;
}

bool _is_dotless_i(const CodepointMap& cmap, const std::string& glyph_name) {
  return glyph_name == "dotlessi" || glyph_name == "uni0131" ||
         mapped_name(cmap, DOTLESS_I) == glyph_name;
}

} // namespace turkify
