/*
 * Plans Turkish letters, builds them into a font and writes the result. plan_letter decides on an
 * unchanged font what a letter is made of; build_letter carries that out and enters the letter in
 * the working set, which the plans of later letters read. build_turkish_letters runs this over the
 * letter tables, then extends the layout and the names. build_package repeats it for each face,
 * and convert_file opens the source and saves only a success. The planner and the enter_letter
 * functions are also what the analysis runs on, so a change to them changes the forecast and the
 * conversion together.
 */
#include "conversion.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "identity/names.h"
#include "layout/designer_layout.h"
#include "layout/features.h"
#include "letters/cedilla_foot.h"
#include "letters/derived_marks.h"
#include "letters/dotless_i.h"
#include "letters/font_placement.h"
#include "letters/mark_checks.h"
#include "letters/mark_placement.h"
#include "letters/mark_texture.h"
#include "letters/next_mark.h"
#include "letters/pixel_grid.h"
#include "sfnt/error.h"
#include "sfnt/path_text.h"
#include "texts.h"
#include "turkify/open.h"
#include "variations.h"

namespace turkify {
namespace {

// Maps a glyph that was just added; if that fails the glyph is taken out
// out of the outline table again.
void map_added_glyph(sfnt::Font& font, std::uint32_t cp, const std::string& name) {
  try {
    _set_cmap(font, cp, name);
  } catch (...) {
    // Otherwise the font would keep a glyph no code point leads to. The error goes on to
    // build_one, which makes it the letter's failed entry.
    _remove_added_glyph(font, name);
    throw;
  }
}

// The failed entry's reason for what a letter lacks.
std::string lack_reason(Lack lack, const Recipe& recipe) {
  // This test comes first because the branches below read the mark kind, which ı does not have.
  // For ı one text therefore covers each lack, a missing i included.
  if (!recipe.mark_kind || lack == Lack::dotless_cut) {
    return std::string(texts::DOTLESS_I_FAILED);
  }
  if (lack == Lack::unsound_mark) {
    return texts::unsound_mark_reason(*recipe.mark_kind);
  }
  if (lack == Lack::texture) {
    return texts::texture_reason(*recipe.mark_kind);
  }
  return lack == Lack::base ? std::string(texts::NO_BASE)
                            : texts::no_mark_reason(*recipe.mark_kind);
}

// Builds one letter into the font and the working set. Gives the created
// entry, or the failed entry's reason.
std::variant<CreatedEntry, std::string> build_letter(sfnt::Font& font, WorkingSet& working,
                                                     const Recipe& recipe,
                                                     const TurkishChar& letter,
                                                     const Options& options) {
  LetterPlan planned = plan_letter(font, working, recipe, letter, options);
  if (const Lack* lack = std::get_if<Lack>(&planned)) {
    return lack_reason(*lack, recipe);
  }
  if (auto* dotless = std::get_if<DotlessIPlan>(&planned)) {
    // The plan is moved into _add_dotless_i below, while enter_letter still needs it afterwards,
    // hence the copy.
    const DotlessIPlan entered = *dotless;
    auto made = _add_dotless_i(font, std::move(*dotless));
    if (!made) {
      return std::string(texts::DOTLESS_I_FAILED);
    }
    // The lookup of the base cannot throw: the planner answers Lack::base when the i is not
    // usable.
    _vary_dotless_i(font, working.cmap, made->first, working.cmap.at(recipe.base_cp));
    map_added_glyph(font, letter.cp, made->first);
    // Entered only once the font holds and maps the glyph. An exception on the way leaves the
    // working set as it was, so later letters do not count on a letter that was not made.
    enter_letter(working, letter.cp, entered);
    return CreatedEntry{std::string(letter.letter), made->first, made->second};
  }
  if (const auto* derived = std::get_if<DerivedPlan>(&planned)) {
    sfnt::Glyph mark_glyph = _build_outline(derived->mark.outline);
    // Read here because the next call moves the glyph away.
    const std::int16_t mark_side_bearing = mark_glyph.x_min;
    // The mark goes in before the letter, whose composite refers to it by name.
    _add_glyph(font, derived->mark_name, std::move(mark_glyph), derived->mark.model,
               mark_side_bearing);
    try {
      _add_glyph(font, derived->glyph_name,
                 _make_composite_glyph({{derived->base_name, 0, 0},
                                        {derived->mark_name, double(derived->mark.offset.x),
                                         double(derived->mark.offset.y)}}),
                 derived->base_name);
      // Uses the map as the font came, as derive_mark did when it took the mark, and not the map
      // with the new letters.
      _vary_derived_letter(font, working.source_cmap, recipe, derived->base_name,
                           derived->mark_name, derived->glyph_name, derived->mark.model);
      map_added_glyph(font, letter.cp, derived->glyph_name);
    } catch (...) {
      _remove_added_glyph(font, derived->mark_name);
      throw;
    }
    enter_letter(working, letter.cp, *derived);
    return CreatedEntry{std::string(letter.letter), derived->glyph_name, derived_how(*derived)};
  }
  const CompositePlan& plan = std::get<CompositePlan>(planned);
  // The composite refers to base and mark by name, so both must already be in the font. They are:
  // a mark derived for an earlier letter was added when that letter was built.
  _add_glyph(font, plan.glyph_name, composite_glyph(plan), plan.base_name);
  _vary_composite(font, working.cmap, recipe, letter, options.placement, plan);
  map_added_glyph(font, letter.cp, plan.glyph_name);
  enter_letter(working, letter.cp, plan);
  return CreatedEntry{std::string(letter.letter), plan.glyph_name, composite_how(plan)};
}

// A bare file name has no parent folder and needs none made. The error code is tested rather than
// the return value, because create_directories also gives false when the folder already exists.
void create_destination_folder(const std::filesystem::path& destination) {
  const std::filesystem::path folder = destination.parent_path();
  if (folder.empty()) {
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw std::runtime_error(
        texts::folder_not_created(sfnt::utf8_of(folder), sfnt::system_error_text(error)));
  }
}

// The font's own geometry: a capital form, a carried donor, the anchors,
// else the rules as the font would have them.
PlacedMark place_as_font(const sfnt::Font& font, const CodepointMap& cmap,
                         const std::string& base_name, MarkInfo mark, const Recipe& recipe,
                         int rise, const FontSlant& slant) {
  const std::string_view kind = *recipe.mark_kind;
  // A small letter may exchange its mark for the small form. The shift and donor are then reset,
  // since they described the glyph that was replaced.
  if (!recipe.capital) {
    if (auto small = _small_form(font, cmap, mark.mark_name, kind)) {
      mark = MarkInfo{std::move(*small), 0, 0, std::nullopt};
    }
  } else {
    // For a capital, a capital form found here ends the search: it comes with its own offset and
    // its own word on whether anchors set it.
    if (auto capital = _capital_mark(font, cmap, base_name, mark.mark_name, kind, slant)) {
      return {MarkInfo{std::move(capital->mark_name), 0, 0, std::nullopt}, capital->offset,
              capital->anchored};
    }
  }
  // A mark carried over from a donor counts as anchored, like one set by anchors below, so the
  // letter's text will say so.
  if (auto carried = _carried_mark(font, cmap, base_name, mark, kind)) {
    return {std::move(mark), carried->offset, true};
  }
  // Kept as a function because several paths never need it. It reads `mark` by reference, so each
  // use below calls it before `mark` is moved away.
  const auto by_rules = [&] {
    return _position_mark_as_font(font, cmap, base_name, mark.mark_name, kind,
                                  std::pair{mark.dx, mark.dy}, recipe.capital, mark.donor_base,
                                  slant, recipe.base_cp, rise);
  };
  if (auto anchored = _anchored_mark(font, cmap, base_name, mark.mark_name, kind)) {
    // The anchors are for the very glyph that was found, so their offset is taken whole, with no
    // need of the rules.
    if (anchored->mark_name == mark.mark_name) {
      return {std::move(mark), anchored->offset, true};
    }
    // Anchors for the combining mark only: the spacing mark the designer
    // drew keeps its own height and takes the combining mark's centre.
    if (const auto x = _x_of_combining(font, mark.mark_name, *anchored)) {
      // Two sources are mixed here: x from the combining mark's anchors, y from the rules.
      const int y = by_rules().y;
      return {std::move(mark), {*x, y}, true};
    }
    // No x could be carried over to the spacing mark, so the combining mark itself is used, at the
    // place its anchors give.
    return {MarkInfo{anchored->mark_name, 0, 0, std::nullopt}, anchored->offset, true};
  }
  const Offset offset = by_rules();
  return {std::move(mark), offset};
}

} // namespace

// Gives the mark finally used together with its offset; under font placement that may be another
// glyph than the one passed in, so callers must take the name from the result.
PlacedMark place_mark(const sfnt::Font& font, const CodepointMap& cmap,
                      const std::string& base_name, MarkInfo mark, const Recipe& recipe,
                      Placement placement, const FontSlant& slant) {
  const std::string_view kind = *recipe.mark_kind;
  // Worked out before the mark is moved, for both placements, since each hands it on to its
  // positioning rules.
  const int rise = cross_case_rise(font, cmap, base_name, mark.donor_base, kind, recipe.capital);
  if (placement == Placement::rules) {
    const Offset offset =
        _position_mark(font, base_name, mark.mark_name, kind, std::pair{mark.dx, mark.dy},
                       recipe.capital, mark.donor_base, recipe.base_cp, rise);
    return {std::move(mark), offset};
  }
  PlacedMark placed = place_as_font(font, cmap, base_name, std::move(mark), recipe, rise, slant);
  // The designer's own letters on the base say where its marks are centred.
  if (const auto x =
          _witnessed_x(font, cmap, base_name, placed.mark.mark_name, kind, placed.offset, slant)) {
    // Only the horizontal place is replaced; the height and the anchored flag stay as
    // place_as_font set them.
    placed.offset.x = *x;
  }
  return placed;
}

// Changes nothing in the font. `cmap` may already hold letters decided earlier, and `planned`
// gives the mark search their glyphs, so an earlier letter can be a source for this one.
std::variant<CompositePlan, Lack> plan_composite(const sfnt::Font& font, const CodepointMap& cmap,
                                                 const Recipe& recipe, const TurkishChar& letter,
                                                 const FontSlant& slant, Placement placement,
                                                 const PlannedGlyphs* planned) {
  const auto base = cmap.find(recipe.base_cp);
  // A code point mapped to a glyph without ink counts as no base: a mark over nothing would not be
  // a letter.
  if (base == cmap.end() || base->second.empty() || _glyph_empty(font, base->second)) {
    return Lack::base;
  }
  // Font placement uses the search that keeps to the letter's case; the fixed rules use the
  // general one.
  auto mark = placement == Placement::font
                  ? _find_mark_same_case(font, cmap, *recipe.mark_kind, recipe.capital, planned)
                  : _find_mark(font, cmap, *recipe.mark_kind, recipe.capital, planned);
  if (!mark) {
    return Lack::mark;
  }
  PlacedMark placed =
      place_mark(font, cmap, base->second, std::move(*mark), recipe, placement, slant);
  return CompositePlan{base->second, std::move(placed.mark), placed.offset,
                       _unique_name(font, std::string(letter.glyph_name)), placed.anchored};
}

namespace {

// `base` when no glyph of the font and none decided bears it, else
// "{base}.{n}" with the first free n.
std::string unique_name(const sfnt::Font& font, const WorkingSet& working,
                        const std::string& base) {
  // The font and the decided names are both asked, since during an analysis a decided glyph is not
  // in the font. With "breve" decided but free in the font, the loop goes on to "breve.1", then
  // "breve.2", until neither knows the name.
  std::string name = _unique_name(font, base);
  for (int n = 1; working.names.contains(name); ++n) {
    name = _unique_name(font, base + "." + std::to_string(n));
  }
  return name;
}

// The names of a letter's new mark glyph and of the letter, free in the
// font and among those decided.
void name_derived(const sfnt::Font& font, const WorkingSet& working, const Recipe& recipe,
                  const TurkishChar& letter, DerivedPlan& derived) {
  derived.mark_name = unique_name(font, working, std::string(*recipe.mark_kind));
  // A local copy, with the new mark's name added, keeps the letter from taking that same name. The
  // working set itself is filled only by enter_letter, once the plan is accepted.
  std::set<std::string> names = working.names;
  names.insert(derived.mark_name);
  std::string glyph = _unique_name(font, std::string(letter.glyph_name));
  for (int n = 1; names.contains(glyph); ++n) {
    glyph = _unique_name(font, std::string(letter.glyph_name) + "." + std::to_string(n));
  }
  derived.glyph_name = std::move(glyph);
}

// The letter with a mark from the font's outlines, where `planned` found no
// mark or only one taken from the outlines for an earlier letter.
std::optional<LetterPlan> derived_plan(const sfnt::Font& font, const WorkingSet& working,
                                       const Recipe& recipe, const TurkishChar& letter,
                                       const std::variant<CompositePlan, Lack>& planned) {
  // Has three answers: nothing, where the plan given stands; a lack of the mark; or a letter with
  // a newly derived mark.
  const auto* plan = std::get_if<CompositePlan>(&planned);
  // A mark derived for an earlier letter was taken with that letter's base and case in view, so it
  // is derived afresh for this one instead of being reused.
  const bool taken_before = plan && working.derived_marks.contains(plan->mark.mark_name);
  const bool no_mark = !plan && std::get<Lack>(planned) == Lack::mark;
  if (!taken_before && !no_mark) {
    return std::nullopt;
  }
  // The base is in the map: both cases that get this far come from a plan that had already found
  // it.
  const std::string base_name = working.cmap.at(recipe.base_cp);
  auto mark = derive_mark(font, working.source_cmap, *recipe.mark_kind, recipe.capital, base_name,
                          working.slant, working.facts->guides());
  if (!mark) {
    // When the earlier letter's mark cannot be derived again for this base, the letter lacks its
    // mark. Otherwise the plan given already says so and is left to stand.
    return taken_before ? std::optional<LetterPlan>(Lack::mark) : std::nullopt;
  }
  DerivedPlan derived{base_name, std::move(*mark), {}, {}};
  name_derived(font, working, recipe, letter, derived);
  return derived;
}

bool composite_mark_is_sound(const sfnt::Font& font, const WorkingSet& working,
                             const Recipe& recipe,
                             const std::variant<CompositePlan, Lack>& planned) {
  // A plan that is a lack counts as sound. plan_letter relies on this: an unsound answer means
  // there is a composite plan to read the refused mark from.
  const auto* plan = std::get_if<CompositePlan>(&planned);
  // A mark taken from the outlines for an earlier letter was checked then.
  if (!plan || working.derived_marks.contains(plan->mark.mark_name)) {
    return true;
  }
  return _glyph_mark_is_sound(font, working.source_cmap, working.facts->measures(),
                              *recipe.mark_kind, plan->base_name, plan->mark.mark_name,
                              plan->offset, Offset{plan->mark.dx, plan->mark.dy});
}

// A mark from the outlines is checked as any other; a plan that lacks
// something is left as it is.
bool derived_mark_is_sound(const sfnt::Font& font, const WorkingSet& working, const Recipe& recipe,
                           const LetterPlan& plan) {
  const auto* derived = std::get_if<DerivedPlan>(&plan);
  return !derived || _outline_mark_is_sound(font, working.facts->measures(), *recipe.mark_kind,
                                            derived->base_name, derived->mark.outline,
                                            derived->mark.offset, derived->mark.offset);
}

// A mark made from a glyph that is no mark (the ring, the full stop) must
// have the texture of the font's own marks.
bool derived_texture_fits(const WorkingSet& working, const DerivedPlan& derived) {
  const DerivedSource source = derived.mark.source;
  if (source != DerivedSource::ring && source != DerivedSource::period) {
    return true;
  }
  const auto& marks = working.facts->measures().marks_stroke;
  const auto stroke = mean_stroke(derived.mark.outline);
  // A stroke that could not be measured, on either side, lets the mark pass. Only two known
  // strokes that differ refuse it.
  return !marks || !stroke || same_texture(*stroke, *marks);
}

// A mark glyph taken without the guide lines it was drawn on is checked as
// the glyph would be, where its source sets it.
bool unruled_mark_is_sound(const sfnt::Font& font, const WorkingSet& working, const Recipe& recipe,
                           const DerivedPlan& unruled, const MarkInfo& found) {
  return _outline_mark_is_sound(font, working.facts->measures(), *recipe.mark_kind,
                                unruled.base_name, unruled.mark.outline, unruled.mark.offset,
                                Offset{found.dx, found.dy});
}

// Where the font's own cedilla letters attach theirs, a cedilla set by the
// box that hangs below or beside the base's foot is brought to meet it.
void meet_the_foot(const sfnt::Font& font, const WorkingSet& working, const Recipe& recipe,
                   std::variant<CompositePlan, Lack>& planned) {
  // Leaves the plan alone unless it is a composite with a cedilla, in a font whose own cedilla
  // letters are joined to their bases.
  auto* plan = std::get_if<CompositePlan>(&planned);
  if (!plan || *recipe.mark_kind != MARK_CEDILLA || !working.facts->own_cedillas_attached()) {
    return;
  }
  try {
    const auto foot = foot_of(_record_outline(font, plan->base_name), _units_per_em(font));
    const auto mark = _bounds_of_glyph(font, plan->mark.mark_name);
    if (foot && mark) {
      plan->offset = meeting_foot(*foot, *mark, plan->offset, _units_per_em(font));
    }
  } catch (...) {
    // A base or mark that cannot be drawn keeps the placement it had.
  }
}

// A composite in a font drawn on guide lines, placed on the letter's own
// ink; where its mark glyph carries the lines too, the plan of a letter
// with that mark taken without them, so that the letter has its lines once,
// from the base.
std::optional<DerivedPlan> within_guide_lines(const sfnt::Font& font, const WorkingSet& working,
                                              const Recipe& recipe, const TurkishChar& letter,
                                              Placement placement, CompositePlan& plan) {
  const std::set<ContourKey>& guides = working.facts->guides();
  const std::vector<sfnt::PenStep> outline = _record_outline(font, plan.mark.mark_name);
  const std::vector<sfnt::PenStep> ink = without_guides(outline, guides);
  // The offset is written into the caller's plan, so it holds even when no plan is returned and
  // the composite is used as it is.
  plan.offset =
      _placed_within_guides(font, guides, recipe, plan.base_name, plan.mark, ink, placement);
  // The new offset comes from the ink and not from anchors, so the letter's text must no longer
  // say it was anchored.
  plan.anchored = false;
  // Equal numbers of pen steps mean that no guide line was taken out, so the font's own mark glyph
  // can serve unchanged.
  if (ink.size() == outline.size()) {
    return std::nullopt;
  }
  DerivedPlan unruled{plan.base_name,
                      DerivedMark{*recipe.mark_kind, ink, plan.mark.mark_name, plan.offset,
                                  DerivedSource::unruled,
                                  texts::mark_without_guides(plan.mark.mark_name)},
                      {},
                      {}};
  name_derived(font, working, recipe, letter, unruled);
  return unruled;
}

// In a pixel font the mark keeps to the grid and a square clear of the base.
void keep_to_pixel_grid(const sfnt::Font& font, const WorkingSet& working, const Recipe& recipe,
                        LetterPlan& plan) {
  // A dotless i has no mark to move and a lack has nothing at all, so both are left as they are.
  const auto* composite = std::get_if<CompositePlan>(&plan);
  auto* derived = std::get_if<DerivedPlan>(&plan);
  if (!composite && !derived) {
    return;
  }
  const auto& grid = working.facts->pixel_grid();
  if (!grid) {
    return;
  }
  const std::string& base_name = composite ? composite->base_name : derived->base_name;
  const auto base = _bounds_of_glyph(font, base_name);
  const auto mark = composite ? _bounds_of_glyph(font, composite->mark.mark_name)
                              : _bounds_of_outline(font, _build_outline(derived->mark.outline));
  if (!base || !mark) {
    return;
  }
  // The cedilla is the one kind treated as hanging below the base.
  const bool above = *recipe.mark_kind != MARK_CEDILLA;
  // A reference into the plan itself, so the assignment below moves the mark in the caller's plan
  // whichever kind it is.
  Offset& offset = composite ? std::get<CompositePlan>(plan).offset : derived->mark.offset;
  offset = on_grid(*grid, offset, *mark, *base, above);
}

} // namespace

// Tries the sources of a mark in turn: a mark glyph, freed of guide lines where needed; the next
// glyph that looks right; then, if the options ask, the font's outlines. The first that passes its
// checks gives the plan, and the Lack returned otherwise tells how far the search got. The font
// and working set are only read, so the caller must enter an accepted plan before planning the
// next letter.
LetterPlan plan_letter(const sfnt::Font& font, const WorkingSet& working, const Recipe& recipe,
                       const TurkishChar& letter, const Options& options) {
  if (!recipe.mark_kind) {
    if (!_has_usable(font, working.cmap, recipe.base_cp)) {
      return Lack::base;
    }
    if (auto dotless = _plan_dotless_i(font, working.cmap)) {
      return std::move(*dotless);
    }
    return Lack::dotless_cut;
  }
  auto planned = plan_composite(font, working.cmap, recipe, letter, working.slant,
                                options.placement, &working.planned);
  std::optional<DerivedPlan> unruled;
  // Guide lines and the cedilla's foot exclude each other: in a font with guide lines the mark is
  // placed on the ink alone and meet_the_foot is not run.
  if (auto* plan = std::get_if<CompositePlan>(&planned); plan && !working.facts->guides().empty()) {
    unruled = within_guide_lines(font, working, recipe, letter, options.placement, *plan);
  } else {
    meet_the_foot(font, working, recipe, planned);
  }
  // A mark that does not look like its kind makes a wrong letter: the next
  // source is tried, and without one the letter is not built.
  bool unsound = !(unruled ? unruled_mark_is_sound(font, working, recipe, *unruled,
                                                   std::get<CompositePlan>(planned).mark)
                           : composite_mark_is_sound(font, working, recipe, planned));
  // A ruled mark that passed is used without its lines at once, ahead of the search in the
  // outlines.
  if (unruled && !unsound) {
    LetterPlan plan = std::move(*unruled);
    keep_to_pixel_grid(font, working, recipe, plan);
    return plan;
  }
  if (unsound) {
    // std::get cannot throw here, since both soundness checks call a mark unsound only where there
    // is a composite plan.
    const std::string refused = std::get<CompositePlan>(planned).mark.mark_name;
    if (auto next =
            _next_sound_candidate(font, working, recipe, letter, options.placement, refused)) {
      planned = std::move(*next);
      unsound = false;
    } else {
      // Posing as a missing mark lets derived_plan try the outlines. `unsound` stays true, so if
      // they are not tried or give nothing, the answer below is Lack::unsound_mark and not
      // Lack::mark.
      planned = Lack::mark;
    }
  }
  if (options.derive_marks) {
    if (auto derived = derived_plan(font, working, recipe, letter, planned)) {
      // The result may itself be a Lack: it passes this check and the texture check untouched, and
      // is returned as the letter's answer.
      if (!derived_mark_is_sound(font, working, recipe, *derived)) {
        return Lack::unsound_mark;
      }
      if (const auto* made = std::get_if<DerivedPlan>(&*derived);
          made && !derived_texture_fits(working, *made)) {
        return Lack::texture;
      }
      keep_to_pixel_grid(font, working, recipe, *derived);
      return std::move(*derived);
    }
  }
  // Must come before the test for a lack. With the only breve refused and derive_marks off,
  // `planned` holds Lack::mark by now, and the caller would be told that no mark was found.
  if (unsound) {
    return Lack::unsound_mark;
  }
  if (const Lack* lack = std::get_if<Lack>(&planned)) {
    return *lack;
  }
  LetterPlan plan = std::move(std::get<CompositePlan>(planned));
  keep_to_pixel_grid(font, working, recipe, plan);
  return plan;
}

// The map goes in twice: `cmap` grows with each letter entered, while `source_cmap` stays as the
// font has it. The facts are gathered from the same starting map and held by a shared pointer, so
// copies of the working set use one set of them.
WorkingSet working_set(const sfnt::Font& font) {
  CodepointMap cmap = _cmap_best(font, engine_code_points());
  auto facts = std::make_shared<FontFacts>(font, cmap);
  return WorkingSet{cmap, {}, cmap, {}, {}, {}, std::move(facts)};
}

// Serves both the analysis and the created entry, so a letter's forecast and its result read alike
// for the same plan. A mark without a donor passes an empty text for it.
std::string composite_how(const CompositePlan& plan) {
  std::string how = texts::how_composite(plan.base_name, plan.mark.mark_name, plan.offset.x,
                                         plan.offset.y, plan.mark.donor_base.value_or(""));
  if (plan.anchored) {
    how += texts::ANCHORED;
  }
  return how;
}

std::string derived_how(const DerivedPlan& plan) {
  return texts::how_derived(texts::how_composite(plan.base_name, plan.mark_name, plan.mark.offset.x,
                                                 plan.mark.offset.y, ""),
                            plan.mark.text);
}

// The base stays at the origin and only the mark is shifted, so the base's outline sits in the new
// letter as it does in its own glyph.
sfnt::Glyph composite_glyph(const CompositePlan& plan) {
  return _make_composite_glyph(
      {{plan.base_name, 0, 0},
       {plan.mark.mark_name, double(plan.offset.x), double(plan.offset.y)}});
}

// Afterwards later letters see this one as mapped, can take its composite as a source for a mark,
// and find its name in use.
void enter_letter(WorkingSet& working, std::uint32_t cp, const CompositePlan& plan) {
  working.cmap[cp] = plan.glyph_name;
  working.planned.insert_or_assign(cp, composite_glyph(plan));
  working.names.insert(plan.glyph_name);
}

void enter_letter(WorkingSet& working, std::uint32_t cp, const DotlessIPlan& plan) {
  working.cmap[cp] = plan.glyph_name;
  working.planned.insert_or_assign(cp, plan.glyph);
  working.names.insert(plan.glyph_name);
}

void enter_letter(WorkingSet& working, std::uint32_t cp, const DerivedPlan& plan) {
  working.cmap[cp] = plan.glyph_name;
  // An outline-less glyph: the letter lends its mark to no later letter.
  working.planned.insert_or_assign(cp, sfnt::Glyph{});
  // Remembered so that derived_plan does not reuse this mark as it is for a later letter, and
  // composite_mark_is_sound does not check it again.
  working.derived_marks.insert(plan.mark_name);
  working.names.insert(plan.mark_name);
  working.names.insert(plan.glyph_name);
}

// Names are compared exactly, so "Rules" or an empty name throws too. The three functions after
// this one work the same way.
Placement placement_from_name(std::string_view name) {
  if (name == "rules") {
    return Placement::rules;
  }
  if (name == "font") {
    return Placement::font;
  }
  throw std::invalid_argument(texts::invalid_placement(name));
}

Outlines outlines_from_name(std::string_view name) {
  if (name == "truetype") {
    return Outlines::truetype;
  }
  if (name == "any") {
    return Outlines::any;
  }
  throw std::invalid_argument(texts::invalid_outlines(name));
}

Layout layout_from_name(std::string_view name) {
  if (name == "base") {
    return Layout::base;
  }
  if (name == "designer") {
    return Layout::designer;
  }
  throw std::invalid_argument(texts::invalid_layout(name));
}

Containers containers_from_name(std::string_view name) {
  if (name == "sfnt") {
    return Containers::sfnt;
  }
  if (name == "all") {
    return Containers::all;
  }
  throw std::invalid_argument(texts::invalid_containers(name));
}

// "fonts/A.ttf" gives "fonts/A-TR.ttf". A path that ends in a separator has no file name to build
// on, so it throws.
std::filesystem::path default_destination(const std::filesystem::path& source) {
  const std::string file_name = sfnt::utf8_of(source.filename());
  if (file_name.empty()) {
    throw std::runtime_error(texts::no_file_name(sfnt::utf8_of(source)));
  }
  return source.parent_path() / sfnt::path_from_utf8(tr_file_name(file_name));
}

std::string file_extension(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  // The result keeps its dot: "a.b.ttf" gives ".ttf". Both ".ttf" and "Font." give an empty
  // extension, so the whole name is their stem.
  if (dot == std::string::npos || dot == 0 || dot + 1 == file_name.size()) {
    return {};
  }
  return file_name.substr(dot);
}

// Cut by the length of the extension, so stem and extension put together give back the name,
// whatever its dots.
std::string file_stem(const std::string& file_name) {
  return file_name.substr(0, file_name.size() - file_extension(file_name).size());
}

std::string tr_file_name(const std::string& file_name) {
  return file_stem(file_name) + "-TR" + file_extension(file_name);
}

std::string numbered_tr_file_name(const std::string& file_name, int n) {
  return file_stem(file_name) + "-TR-" + std::to_string(n) + file_extension(file_name);
}

// "Font-TR-2.ttf" has the stem "Font-TR-2": the mark is at 4, the rest is "-2", and the result is
// "Font.ttf".
std::optional<std::string> source_file_name_of(const std::string& copy_name) {
  const std::string stem = file_stem(copy_name);
  // The last mark is the one taken off, so a copy of a copy goes back one step: "A-TR-TR.ttf"
  // gives "A-TR.ttf". A mark at the very start leaves no source name and gives none.
  const auto mark = stem.rfind("-TR");
  if (mark == std::string::npos || mark == 0) {
    return std::nullopt;
  }
  const std::string_view rest = std::string_view(stem).substr(mark + 3);
  // What follows the mark must be nothing, or a hyphen with at least one digit: "Font-TR-.ttf" and
  // "Font-TRUE.ttf" both give none. The lambda takes unsigned char because isdigit is undefined
  // for negative values, which bytes of UTF-8 text can be.
  const bool numbered = rest.size() > 1 && rest[0] == '-' &&
                        std::all_of(rest.begin() + 1, rest.end(),
                                    [](unsigned char c) { return std::isdigit(c) != 0; });
  if (!rest.empty() && !numbered) {
    return std::nullopt;
  }
  return stem.substr(0, mark) + file_extension(copy_name);
}

namespace {

// Builds the letters into `font` and renames it; the result is complete but
// for the output path, and the font is left to be written by the caller when
// the result is the success form.
ConversionResult build_turkish_letters(sfnt::Font& font, bool only_missing, bool rename,
                                       const std::string& suffix, const Options& options) {
  // A new result has the refusal form, so the early return below needs only its message.
  ConversionResult result;
  if (!_builds_letters(font, options.outlines)) {
    result.message = options.outlines == Outlines::truetype ? texts::REFUSAL
                     : _has_only_bitmaps(font)              ? texts::REFUSAL_BITMAPS
                                                            : texts::REFUSAL_OUTLINES;
    return result;
  }
  WorkingSet working = working_set(font);

  // Each new glyph kerns and takes marks as its base does (ı as the i, î
  // as the i too).
  std::vector<std::pair<std::string, std::string>> layout_models;
  std::vector<NewGlyph> new_glyphs;
  std::vector<BuiltLetter> built_letters;
  const auto model_of = [&](const std::string& base_name) {
    // When the base is itself a letter built in this run, its model is given instead: a letter on
    // the new ı gets the i. Models are stored already resolved, so one step is enough and the
    // layout is copied from glyphs that have some.
    for (const auto& [glyph, model] : layout_models) {
      if (glyph == base_name) {
        return model;
      }
    }
    return base_name;
  };
  const auto build_one = [&](const TurkishChar& letter) {
    // With only_missing false this is passed over, and a letter the font already has is built
    // again as a new glyph.
    if (only_missing && _has_usable(font, working.cmap, letter.cp)) {
      result.skipped.push_back({std::string(letter.letter), std::string(texts::ALREADY_THERE)});
      return;
    }
    try {
      const Recipe recipe = find_recipe(letter.cp).value();
      const auto base = working.cmap.find(recipe.base_cp);
      // An unmapped base gives an empty name here instead of an exception; the planner then
      // answers Lack::base and the letter gets a failed entry.
      const std::string base_name = base == working.cmap.end() ? std::string() : base->second;
      auto built = build_letter(font, working, recipe, letter, options);
      if (auto* created = std::get_if<CreatedEntry>(&built)) {
        const std::string model = model_of(base_name);
        layout_models.emplace_back(created->glyph, model);
        new_glyphs.push_back({created->glyph, model, !recipe.mark_kind, recipe.capital});
        // When a letter is rebuilt, the glyph the font showed for it before goes along for the
        // feature work; it is empty where the font had none.
        const auto had = working.source_cmap.find(letter.cp);
        built_letters.push_back({letter.cp, created->glyph, base_name,
                                 had == working.source_cmap.end() ? "" : had->second});
        // Moved last, since the lists above read the glyph's name from the entry.
        result.created.push_back(std::move(*created));
      } else {
        result.failed.push_back({std::string(letter.letter), std::get<std::string>(built)});
      }
    } catch (const std::exception& error) {
      // One letter's failure is recorded and the loop goes on, so the rest of the letters still
      // get their turn.
      result.failed.push_back({std::string(letter.letter), error.what()});
    }
  };
  for (const TurkishChar& letter : TURKISH_CHARS) {
    build_one(letter);
  }
  // After the twelve, the order the analysis uses too, so these are planned on a working set that
  // already holds the letters just built.
  if (options.circumflex) {
    for (const TurkishChar& letter : CIRCUMFLEX_CHARS) {
      build_one(letter);
    }
  }

  FeatureWork features;
  if (options.layout == Layout::designer) {
    // Runs even when no letter was built, because it can mend the font's own substitutions. That
    // is why the test for an empty result comes after it.
    features = follow_features(font, working, built_letters, options);
  }
  if (result.created.empty() && features.mended.empty()) {
    result.form = ConversionResult::Form::empty;
    result.message = texts::NOTHING_CREATED;
    return result;
  }
  result.mended = std::move(features.mended);
  if (options.layout == Layout::designer) {
    // The letters' kerning is measured first, so that the features' glyphs
    // cloned after it (the Turkish i among them) copy their models' pairs
    // with the new letters too.
    join_layout_as_designer(font, new_glyphs, result.created);
    _clone_layout(font, features.layout_models);
  } else {
    // Under the base layout each new letter simply takes over its model's layout; no feature work
    // was done, so there are no further glyphs to clone.
    _clone_layout(font, layout_models);
  }
  if (rename) {
    // Reached only on the way to success, so a font with nothing built or mended keeps its names.
    _patch_names(font, suffix);
  }
  result.form = ConversionResult::Form::success;
  return result;
}

// Every face of a package built: a plain font's result as it is; a
// collection's with each face's result beside, the entries of all together.
FileConversion build_package(sfnt::FontPackage& package, bool only_missing, bool rename,
                             const std::string& suffix, const Options& options) {
  FileConversion conversion;
  if (!package.is_collection()) {
    conversion.result =
        build_turkish_letters(package.face(0), only_missing, rename, suffix, options);
    return conversion;
  }
  ConversionResult& whole = conversion.result;
  for (std::size_t i = 0; i < package.face_count(); ++i) {
    sfnt::Font& font = package.face(i);
    // The members are initialised from left to right, so the style and family are read before the
    // build, which may rename the font. Building first would record the suffixed family.
    FaceConversion face{FaceInfo{static_cast<std::uint32_t>(i), _face_style(font)},
                        _name_string(font, NAME_FAMILY),
                        build_turkish_letters(font, only_missing, rename, suffix, options)};
    const ConversionResult& result = face.result;
    // The whole starts as a refusal and one converted face is enough to make it a success: the
    // file is then written, with the other faces in it.
    if (result.form == ConversionResult::Form::success) {
      whole.form = ConversionResult::Form::success;
    }
    whole.created.insert(whole.created.end(), result.created.begin(), result.created.end());
    whole.skipped.insert(whole.skipped.end(), result.skipped.begin(), result.skipped.end());
    whole.failed.insert(whole.failed.end(), result.failed.begin(), result.failed.end());
    // Moved only after its entries were copied into the whole, since `result` refers into `face`.
    conversion.faces.push_back(std::move(face));
  }
  if (whole.form != ConversionResult::Form::success) {
    // No face was converted: the first face's reason stands for the file.
    whole = conversion.faces.front().result;
  }
  return conversion;
}

// The success form's output and message, once the font is written there.
void written_to(ConversionResult& result, const std::filesystem::path& output) {
  // Three letters built give the message that counts them. An empty list on this path means that
  // the font was written for the mend of its substitutions, which has a text of its own.
  result.output = sfnt::utf8_of(output);
  result.message =
      result.created.empty()
          ? texts::shaping_mended_message(sfnt::utf8_of(output.filename()))
          : texts::created_message(result.created.size(), sfnt::utf8_of(output.filename()));
}

} // namespace

FileConversion convert_file(const std::filesystem::path& source,
                            const std::optional<std::filesystem::path>& destination,
                            bool only_missing, bool rename, const std::string& suffix,
                            const Options& options) {
  // Settled before anything is opened, so a source without a file name fails here and not after
  // the work is done.
  const std::filesystem::path target = destination ? *destination : default_destination(source);
  sfnt::FontPackage package = open_fonts(source, options);
  FileConversion conversion = build_package(package, only_missing, rename, suffix, options);
  // Returns before the folder is made, so a refusal or an empty result leaves nothing on the disk.
  if (conversion.result.form != ConversionResult::Form::success) {
    return conversion;
  }
  create_destination_folder(target);
  // Output and message are filled in only after saving. If saving throws, no result claims a file
  // was written.
  save_package(package, target);
  written_to(conversion.result, target);
  // The converted faces share the one output file, but each message counts that face's own
  // letters. Faces without success keep an empty output and their own reason.
  for (FaceConversion& face : conversion.faces) {
    if (face.result.form == ConversionResult::Form::success) {
      written_to(face.result, target);
    }
  }
  return conversion;
}

// Gives only the result for the file as a whole; a caller who needs each face of a collection uses
// convert_file.
ConversionResult convert(const std::filesystem::path& source,
                         const std::optional<std::filesystem::path>& destination, bool only_missing,
                         bool rename, const std::string& suffix, const Options& options) {
  return convert_file(source, destination, only_missing, rename, suffix, options).result;
}

// The font is a parameter by value, so the letters are built in this function's own object.
// `output` serves only for the path and message in the result, and the bytes stay empty unless the
// conversion succeeded.
ConvertedFont convert(sfnt::Font font, const std::filesystem::path& output, bool only_missing,
                      bool rename, const std::string& suffix, const Options& options) {
  ConvertedFont converted;
  converted.result = build_turkish_letters(font, only_missing, rename, suffix, options);
  if (converted.result.form == ConversionResult::Form::success) {
    written_to(converted.result, output);
    converted.bytes = font.to_bytes();
  }
  return converted;
}

} // namespace turkify
