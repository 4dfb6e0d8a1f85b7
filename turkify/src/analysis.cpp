/*
 * Works out, letter by letter, what a conversion of a font would do, without changing the font.
 * The path form opens the file and runs the in-memory form on its font, or on each face of a
 * collection. That form makes one working set and hands it to each letter in turn; a letter that
 * can be built is entered there, so a later letter is planned as if the earlier one were already
 * in the font. The count of free glyph IDs is passed along by reference in the same way. The
 * statuses are then folded into can_convert and the message.
 */
#include "analysis.h"

#include <algorithm>
#include <exception>

#include "conversion.h"
#include "identity/names.h"
#include "layout/layout_forecast.h"
#include "layout/turkish_shaping.h"
#include "letters/circumflex.h"
#include "letters/mark_discovery.h"
#include "repertoire.h"
#include "sfnt/path_text.h"
#include "texts.h"
#include "turkify/convert.h"
#include "turkify/open.h"

namespace turkify {
namespace {

constexpr std::size_t MAX_GLYPHS = 65535; // as many as 16-bit glyph counts hold

// All but the path and message keep their defaults, so can_convert stays false and no letter has a
// status; the message alone says why.
Analysis unopened(const std::string& path, const std::exception& error) {
  Analysis analysis;
  analysis.path = path;
  analysis.message = texts::open_failed(error.what());
  return analysis;
}

// The glyphs a letter's plan adds: the letter, and a mark taken from the
// outlines.
std::size_t glyphs_added(const LetterPlan& plan) {
  // A derived plan counts two because its mark exists only as an outline and needs a glyph of its
  // own. A composite refers to a mark glyph by name and a dotless i is a single glyph.
  return std::holds_alternative<DerivedPlan>(plan) ? 2 : 1;
}

// What the designer layout will make for a planned letter; empty where a
// glyph it needs cannot be read (the conversion then says why).
std::string forecast_of(const sfnt::Font& font, LayoutForecast& forecast, const LetterPlan& plan) {
  try {
    if (const auto* dotless = std::get_if<DotlessIPlan>(&plan))
      return forecast.for_dotless(dotless->glyph, dotless->metrics_from);
    if (const auto* derived = std::get_if<DerivedPlan>(&plan)) {
      // Neither the letter nor its mark is in the font yet, so both are made here for the forecast
      // alone, from the same pieces and offsets that build_letter uses.
      return forecast.for_composite(
          _make_composite_glyph({{derived->base_name, 0, 0},
                                 {derived->mark_name, double(derived->mark.offset.x),
                                  double(derived->mark.offset.y)}}),
          _build_outline(derived->mark.outline));
    }
    if (const auto* composite = std::get_if<CompositePlan>(&plan)) {
      return forecast.for_composite(composite_glyph(*composite),
                                    _get_glyph(font, composite->mark.mark_name));
    }
  } catch (const std::exception&) {
  }
  // Reached after a swallowed exception, and for a plan that is a Lack. The forecast only adds a
  // text, so its failure does not change whether the letter will be built.
  return {};
}

// Turns the planner's answer into a status. Only a letter that will be built takes glyph room and
// enters the working set; a lacking one leaves both as they were for the letters after it.
CharStatus planned_status(const sfnt::Font& font, WorkingSet& working, const Recipe& recipe,
                          const TurkishChar& letter, const Options& options, CharStatus status,
                          std::size_t& glyph_room, LayoutForecast* forecast) {
  const LetterPlan plan = plan_letter(font, working, recipe, letter, options);
  // A font whose glyph IDs are all taken can take no letter: conversion
  // would fail each one.
  if (!std::holds_alternative<Lack>(plan) && glyphs_added(plan) > glyph_room) {
    // The room is not reduced here. With 65534 glyphs one ID is free: a derived letter needs two
    // and is refused, yet a later composite needing one still fits.
    status.status = LetterStatus::missing_deps;
    status.detail = std::string(texts::NO_GLYPH_ROOM);
    return status;
  }
  if (!std::holds_alternative<Lack>(plan)) {
    // The count is unsigned; the check above has already returned where the plan needs more than
    // is left, so this cannot wrap.
    glyph_room -= glyphs_added(plan);
  }
  // The branches that read the recipe's mark kind are reached only for letters that have one: for
  // ı, plan_letter answers with Lack::base or Lack::dotless_cut.
  if (const Lack* lack = std::get_if<Lack>(&plan)) {
    status.status = LetterStatus::missing_deps;
    if (*lack == Lack::base) {
      status.detail = texts::no_base_detail(recipe.base_cp);
    } else if (*lack == Lack::mark) {
      status.detail = texts::mark_not_found_detail(*recipe.mark_kind);
    } else if (*lack == Lack::unsound_mark) {
      status.detail = texts::unsound_mark_reason(*recipe.mark_kind);
    } else if (*lack == Lack::texture) {
      status.detail = texts::texture_reason(*recipe.mark_kind);
    } else {
      status.detail = texts::DOT_NOT_CUT;
    }
    return status;
  }
  status.status = LetterStatus::will_create;
  if (forecast) {
    status.layout = forecast_of(font, *forecast, plan);
  }
  if (const auto* dotless = std::get_if<DotlessIPlan>(&plan)) {
    status.detail = texts::FROM_I;
    status.how = dotless->how;
    enter_letter(working, letter.cp, *dotless);
    return status;
  }
  if (const auto* derived = std::get_if<DerivedPlan>(&plan)) {
    // This names a glyph the conversion will add, not one the font has, so the detail tells
    // instead where the mark is taken from.
    status.mark_name = derived->mark_name;
    status.detail = texts::mark_found_detail(derived->mark.text);
    status.how = derived_how(*derived);
    enter_letter(working, letter.cp, *derived);
    return status;
  }
  // The three other alternatives have returned above, so std::get cannot throw here.
  const CompositePlan& composite = std::get<CompositePlan>(plan);
  status.mark_name = composite.mark.mark_name;
  status.how = composite_how(composite);
  status.detail = texts::mark_found_detail(composite.mark.mark_name);
  enter_letter(working, letter.cp, composite);
  return status;
}

// Asks in a fixed order: outlines that are not converted, then a letter already there, then a
// plan. Only the last step can change the working set or the glyph room.
CharStatus status_of(const sfnt::Font& font, WorkingSet& working, bool builds,
                     const TurkishChar& letter, const Options& options, std::size_t& glyph_room,
                     LayoutForecast* forecast = nullptr) {
  // value() throws for a letter without a recipe, so an entry added to the letter tables needs a
  // recipe as well.
  const Recipe recipe = find_recipe(letter.cp).value();
  CharStatus status;
  status.cp = letter.cp;
  status.char_ = std::string(letter.letter);
  status.glyph_name = std::string(letter.glyph_name);
  if (recipe.mark_kind) {
    status.mark_kind = mark_kind_of(*recipe.mark_kind);
  }
  // Outlines the options leave out make every letter unsupported, those the
  // font has included.
  if (!builds) {
    status.status = LetterStatus::unsupported;
    status.detail = options.outlines == Outlines::truetype ? texts::ONLY_GLYF
                    : _has_only_bitmaps(font)              ? texts::BITMAPS_ONLY
                                                           : texts::ONLY_CFF1;
  } else if (_has_usable(font, working.cmap, letter.cp)) {
    // The font's own glyph name replaces the name a new letter would have been given.
    status.glyph_name = working.cmap.at(letter.cp);
    status.status = LetterStatus::present;
    status.detail = texts::PRESENT;
  } else {
    return planned_status(font, working, recipe, letter, options, std::move(status), glyph_room,
                          forecast);
  }
  return status;
}

// An empty text means that a letter will be built. Lack of glyph room is reported ahead of missing
// parts: with eleven letters present and one refused for room, the message is about room.
std::string summary_message(bool builds, const Options& options,
                            const std::vector<CharStatus>& chars) {
  if (!builds) {
    return std::string(options.outlines == Outlines::any ? texts::UNSUPPORTED_OUTLINES_MESSAGE
                                                         : texts::ONLY_TRUETYPE_MESSAGE);
  }
  bool any_will_create = false;
  bool all_present = true;
  bool no_room = false;
  for (const CharStatus& c : chars) {
    any_will_create = any_will_create || c.status == LetterStatus::will_create;
    all_present = all_present && c.status == LetterStatus::present;
    // A letter refused for room has the status missing_deps like any other lack, so it is told
    // apart by its detail text. planned_status must go on using this same constant.
    no_room = no_room || c.detail == texts::NO_GLYPH_ROOM;
  }
  if (any_will_create) {
    return {};
  }
  if (no_room) {
    return std::string(texts::NO_GLYPH_ROOM_MESSAGE);
  }
  return std::string(all_present ? texts::ALL_PRESENT_MESSAGE : texts::MISSING_DEPS_MESSAGE);
}

} // namespace

// Lets other sources reach status_of. A caller going through several letters must pass the same
// working set and glyph room each time, or the later letters are decided without the earlier ones.
CharStatus letter_status(const sfnt::Font& font, WorkingSet& working, bool builds,
                         const TurkishChar& letter, const Options& options, std::size_t& glyph_room,
                         LayoutForecast* forecast) {
  return status_of(font, working, builds, letter, options, glyph_room, forecast);
}

// "glyf" is looked for first, so a font with both kinds of table is called TrueType. The text is
// only a label: whether letters are built is decided by _builds_letters.
std::string outline_format(const sfnt::Font& font) {
  if (_has_table(font, "glyf")) {
    return std::string(texts::FORMAT_TRUETYPE);
  }
  if (_has_table(font, "CFF ") || _has_table(font, "CFF2")) {
    return std::string(texts::FORMAT_CFF);
  }
  return std::string(texts::FORMAT_OTHER);
}

Analysis analyze(const std::filesystem::path& path, const Options& options) {
  // Only the opening is guarded by the try. The optional lets the package outlive that block, so
  // errors of the analysis below reach the caller.
  std::optional<sfnt::FontPackage> package;
  try {
    package.emplace(open_fonts(path, options));
  } catch (const std::exception& error) {
    return unopened(sfnt::utf8_of(path), error);
  }
  if (!package->is_collection()) {
    Analysis analysis = analyze(package->face(0), path, options);
    analysis.container = container_name(*package);
    return analysis;
  }
  // Each face is analysed with a working set and glyph room of its own; nothing decided for one
  // face affects another.
  std::vector<Analysis> faces;
  std::size_t convertible = 0;
  for (std::size_t i = 0; i < package->face_count(); ++i) {
    Analysis face = analyze(package->face(i), path, options);
    face.face = FaceInfo{static_cast<std::uint32_t>(i), _face_style(package->face(i))};
    convertible += face.can_convert ? 1 : 0;
    faces.push_back(std::move(face));
  }
  // Copied before `faces` is moved into the record below. The copy carries the first face's index
  // and style, which are cleared because this record is about the whole file.
  Analysis analysis = faces.front();
  analysis.face.reset();
  analysis.container = container_name(*package);
  // With three faces of which only the second can be converted, this is true although the copied
  // first face said false.
  analysis.can_convert = convertible > 0;
  analysis.message = texts::collection_summary(faces.size(), convertible);
  analysis.faces = std::move(faces);
  return analysis;
}

Analysis analyze(const sfnt::Font& font, const std::filesystem::path& path,
                 const Options& options) {
  Analysis analysis;
  analysis.path = sfnt::utf8_of(path);
  analysis.family = _name_string(font, NAME_FAMILY);
  if (analysis.family.empty()) {
    analysis.family = file_stem(sfnt::utf8_of(path.filename()));
  }
  analysis.format = outline_format(font);
  const bool builds = _builds_letters(font, options.outlines);
  WorkingSet working = working_set(font);
  // The clamp keeps the unsigned subtraction from wrapping: 65000 glyphs leave room for 535, and
  // 65535 leave none.
  std::size_t glyph_room = MAX_GLYPHS - std::min<std::size_t>(font.glyph_count(), MAX_GLYPHS);
  std::optional<LayoutForecast> forecast;
  if (builds && options.layout == Layout::designer) {
    forecast.emplace(font);
  }
  // The twelve go first, so the circumflexed letters get only the glyph IDs left over and are
  // planned with the twelve already entered.
  for (const TurkishChar& letter : TURKISH_CHARS) {
    analysis.chars.push_back(status_of(font, working, builds, letter, options, glyph_room,
                                       forecast ? &*forecast : nullptr));
  }
  if (options.circumflex) {
    analysis.circumflex_chars = circumflex_statuses(font, working, builds, options, glyph_room);
  }

  analysis.glyph_count = static_cast<std::int64_t>(_cmap_best_size(font));
  if (builds && options.layout == Layout::designer) {
    // The faults are sought with the map as the font came, not the one that now also holds the
    // planned letters.
    if (std::string fault = shaping_fault_text(turkish_shaping_faults(font, working.source_cmap));
        !fault.empty()) {
      analysis.shaping.push_back(std::move(fault));
    }
  }
  std::vector<CharStatus> every = analysis.chars;
  every.insert(every.end(), analysis.circumflex_chars.begin(), analysis.circumflex_chars.end());
  const bool creates = builds && std::any_of(every.begin(), every.end(), [](const CharStatus& c) {
                         return c.status == LetterStatus::will_create;
                       });
  // A font whose own shaping breaks Turkish is convertible for the mend alone.
  analysis.can_convert = creates || (builds && !analysis.shaping.empty());
  // Whether the font is complete is the twelve's to say; any letter to be
  // built makes it convertible.
  analysis.message = summary_message(builds, options, analysis.chars);
  if (!builds && options.outlines == Outlines::any && _has_only_bitmaps(font)) {
    analysis.message = texts::BITMAPS_ONLY_MESSAGE;
  }
  // With all twelve present and only â to be built, the summary says the font is complete, so it
  // is dropped. Where the mend alone makes the font convertible the summary stays, and `shaping`
  // holds the reason.
  if (creates) {
    analysis.message.clear();
  }
  return analysis;
}

} // namespace turkify
