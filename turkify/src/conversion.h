#pragma once

// Font conversion: each missing letter decided first (base, mark, offset,
// name), then added, mapped and entered in the working set, so a letter built
// earlier can lend its mark to a later one. Analysis decides the letters with
// the same planner on a working set of its own, without adding anything, so
// that it promises what a conversion builds.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "font_access.h"
#include "letters/derived_marks.h"
#include "letters/dotless_i.h"
#include "letters/font_facts.h"
#include "letters/font_placement.h"
#include "letters/mark_discovery.h"
#include "repertoire.h"
#include "turkify/convert.h"

namespace turkify {

// Where a letter's mark goes, and which mark: the font's anchors may put
// its combining mark in place of the one discovery found.
struct PlacedMark {
  MarkInfo mark;
  Offset offset;
  bool anchored = false; // placed by the font's mark-to-base anchors
};

// Why a letter cannot be built.
enum class Lack {
  base,         // no base letter with an outline
  mark,         // no mark of its kind
  dotless_cut,  // no dot could be cut from i
  unsound_mark, // the font's marks of its kind do not look like one
  texture,      // a mark made from another glyph would not match the font's marks
};

// The decision for one composite letter, made before anything is added.
struct CompositePlan {
  std::string base_name;
  MarkInfo mark;
  Offset offset;
  std::string glyph_name;
  bool anchored = false;
};

// The plan for a composite letter, or what it lacks; `slant` is the font's
// as it is at the moment.
std::variant<CompositePlan, Lack> plan_composite(const sfnt::Font& font, const CodepointMap& cmap,
                                                 const Recipe& recipe, const TurkishChar& letter,
                                                 const FontSlant& slant,
                                                 Placement placement = Placement::rules,
                                                 const PlannedGlyphs* planned = nullptr);
// Where the mark of a planned letter goes: the one placement decision.
PlacedMark place_mark(const sfnt::Font& font, const CodepointMap& cmap,
                      const std::string& base_name, MarkInfo mark, const Recipe& recipe,
                      Placement placement, const FontSlant& slant);

// The letters decided so far on top of the font: the map with each of them
// entered, the glyphs of those not in the font, and the names new glyphs
// take. Marks are taken from the outlines on the source's own map, and a
// letter built with such a mark lends it to no later letter: each takes its
// own. The font's slant and what the checks measure it by are measured
// once for the whole run, shared by the set's copies.
struct WorkingSet {
  CodepointMap cmap;
  PlannedGlyphs planned;
  CodepointMap source_cmap;
  std::set<std::string> derived_marks; // mark glyphs taken from the outlines
  std::set<std::string> names;         // of every glyph decided
  FontSlant slant;
  std::shared_ptr<FontFacts> facts; // of the font on the source's map
};
// The set a run of letters starts from: the font's map.
WorkingSet working_set(const sfnt::Font& font);

// A letter whose mark is taken from the font's own outlines: the mark
// becomes a glyph of its own, then the letter a composite of base and mark.
struct DerivedPlan {
  std::string base_name;
  DerivedMark mark;
  std::string mark_name;
  std::string glyph_name;
};

// The decision for one letter: a composite, the dotless i, or what it lacks.
using LetterPlan = std::variant<CompositePlan, DotlessIPlan, DerivedPlan, Lack>;

// Decides one letter on the working set; changes nothing. Throws what the
// font's damaged tables throw.
LetterPlan plan_letter(const sfnt::Font& font, const WorkingSet& working, const Recipe& recipe,
                       const TurkishChar& letter, const Options& options);
// How a composite is made, as its created entry says.
std::string composite_how(const CompositePlan& plan);
std::string derived_how(const DerivedPlan& plan);
// The composite glyph of a plan, not yet in the font.
sfnt::Glyph composite_glyph(const CompositePlan& plan);
// Enters a decided letter in the working set, as if it were built.
void enter_letter(WorkingSet& working, std::uint32_t cp, const CompositePlan& plan);
void enter_letter(WorkingSet& working, std::uint32_t cp, const DotlessIPlan& plan);
void enter_letter(WorkingSet& working, std::uint32_t cp, const DerivedPlan& plan);

// The destination when none is given: "{stem}-TR{extension}" beside the source.
std::filesystem::path default_destination(const std::filesystem::path& source);

} // namespace turkify
