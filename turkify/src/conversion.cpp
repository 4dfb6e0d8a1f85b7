#include "conversion.h"

#include <exception>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "derived_marks.h"
#include "dotless_i.h"
#include "font_placement.h"
#include "mark_placement.h"
#include "names.h"
#include "sfnt/error.h"
#include "sfnt/path_text.h"
#include "texts.h"
#include "variations.h"

namespace turkify {
namespace {

using Json = nlohmann::ordered_json;

Json entries_json(const std::vector<CreatedEntry>& entries) {
  Json list = Json::array();
  for (const CreatedEntry& e : entries) {
    list.push_back(Json{{"char", e.char_}, {"glyph", e.glyph}, {"how", e.how}});
  }
  return list;
}

template <typename Entry> Json reason_entries_json(const std::vector<Entry>& entries) {
  Json list = Json::array();
  for (const Entry& e : entries) {
    list.push_back(Json{{"char", e.char_}, {"reason", e.reason}});
  }
  return list;
}

// Maps a glyph that was just added; if that fails the glyph is taken out
// out of the outline table again.
void map_added_glyph(sfnt::Font& font, std::uint32_t cp, const std::string& name) {
  try {
    _set_cmap(font, cp, name);
  } catch (...) {
    _remove_added_glyph(font, name);
    throw;
  }
}

// Builds one letter into the font and the working map. Gives the created
// entry, or the failed entry's reason.
// Marks taken from the outlines in one conversion: read from the source's
// own map, so that letters built earlier lend nothing the analysis cannot
// see, and the names of the mark glyphs added.
struct Derivation {
  CodepointMap source_cmap;
  std::set<std::string> mark_glyphs;
};

// Builds a letter whose mark comes from the font's outlines: the mark as a
// glyph of its own, then the letter. None when no mark can be taken.
std::optional<CreatedEntry> build_derived_letter(sfnt::Font& font, CodepointMap& cmap,
                                                 Derivation& derivation, const Recipe& recipe,
                                                 const TurkishChar& letter) {
  const std::string base_name = cmap.at(recipe.base_cp);
  auto mark =
      derive_mark(font, derivation.source_cmap, *recipe.mark_kind, recipe.capital, base_name);
  if (!mark) {
    return std::nullopt;
  }
  const std::string mark_name = _unique_name(font, std::string(*recipe.mark_kind));
  sfnt::Glyph mark_glyph = _build_outline(mark->outline);
  const std::int16_t mark_side_bearing = mark_glyph.x_min;
  _add_glyph(font, mark_name, std::move(mark_glyph), mark->model, mark_side_bearing);
  const std::string glyph_name = _unique_name(font, std::string(letter.glyph_name));
  try {
    sfnt::Glyph glyph = _make_composite_glyph(
        {{base_name, 0, 0}, {mark_name, double(mark->offset.x), double(mark->offset.y)}});
    _add_glyph(font, glyph_name, std::move(glyph), base_name);
    _vary_derived_letter(font, derivation.source_cmap, recipe, base_name, mark_name, glyph_name,
                         mark->model);
    map_added_glyph(font, letter.cp, glyph_name);
  } catch (...) {
    _remove_added_glyph(font, mark_name);
    throw;
  }
  derivation.mark_glyphs.insert(mark_name);
  cmap[letter.cp] = glyph_name;
  return CreatedEntry{std::string(letter.letter), glyph_name,
                      texts::how_derived(texts::how_composite(base_name, mark_name, mark->offset.x,
                                                              mark->offset.y, ""),
                                         mark->text)};
}

std::variant<CreatedEntry, std::string> build_letter(sfnt::Font& font, CodepointMap& cmap,
                                                     const Recipe& recipe,
                                                     const TurkishChar& letter, Placement placement,
                                                     Derivation* derivation) {
  if (!recipe.mark_kind) {
    auto made = _create_dotless_i(font, cmap);
    if (!made) {
      return std::string(texts::DOTLESS_I_FAILED);
    }
    _vary_dotless_i(font, cmap, made->first, cmap.at(recipe.base_cp));
    map_added_glyph(font, letter.cp, made->first);
    cmap[letter.cp] = made->first;
    return CreatedEntry{std::string(letter.letter), made->first, made->second};
  }

  auto planned = plan_composite(font, cmap, recipe, letter, placement);
  if (derivation) {
    // A mark taken for an earlier letter counts as none found: each letter
    // takes its own, as the analysis of the source font says.
    const auto* plan = std::get_if<CompositePlan>(&planned);
    const bool taken_before = plan && derivation->mark_glyphs.contains(plan->mark.mark_name);
    const bool no_mark = !plan && std::get<std::string>(planned) != texts::NO_BASE;
    if (taken_before || no_mark) {
      if (auto created = build_derived_letter(font, cmap, *derivation, recipe, letter)) {
        return std::move(*created);
      }
      if (taken_before) {
        return texts::no_mark_reason(*recipe.mark_kind);
      }
    }
  }
  if (auto* reason = std::get_if<std::string>(&planned)) {
    return std::move(*reason);
  }
  const CompositePlan& plan = std::get<CompositePlan>(planned);
  sfnt::Glyph glyph =
      _make_composite_glyph({{plan.base_name, 0, 0},
                             {plan.mark.mark_name, double(plan.offset.x), double(plan.offset.y)}});
  _add_glyph(font, plan.glyph_name, std::move(glyph), plan.base_name);
  _vary_composite(font, cmap, recipe, letter, placement, plan);
  map_added_glyph(font, letter.cp, plan.glyph_name);
  cmap[letter.cp] = plan.glyph_name;
  std::string how = texts::how_composite(plan.base_name, plan.mark.mark_name, plan.offset.x,
                                         plan.offset.y, plan.mark.donor_base.value_or(""));
  if (plan.anchored) {
    how += texts::ANCHORED;
  }
  return CreatedEntry{std::string(letter.letter), plan.glyph_name, std::move(how)};
}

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

} // namespace

Json ConversionResult::to_json() const {
  switch (form) {
  case Form::refusal:
    return Json{{"success", false},
                {"error", any_outlines ? texts::REFUSAL_OUTLINES : texts::REFUSAL}};
  case Form::empty:
    return Json{{"success", false},
                {"error", texts::NOTHING_CREATED},
                {"failed", reason_entries_json(failed)},
                {"skipped", reason_entries_json(skipped)}};
  case Form::success:
    break;
  }
  const std::string file_name = sfnt::utf8_of(sfnt::path_from_utf8(output).filename());
  return Json{{"success", true},
              {"output", output},
              {"created", entries_json(created)},
              {"skipped", reason_entries_json(skipped)},
              {"failed", reason_entries_json(failed)},
              {"message", texts::created_message(created.size(), file_name)}};
}

PlacedMark place_mark(const sfnt::Font& font, const CodepointMap& cmap,
                      const std::string& base_name, MarkInfo mark, const Recipe& recipe,
                      Placement placement) {
  const std::string_view kind = *recipe.mark_kind;
  if (placement == Placement::rules) {
    const Offset offset =
        _position_mark(font, base_name, mark.mark_name, kind, std::pair{mark.dx, mark.dy},
                       recipe.capital, mark.donor_base, recipe.base_cp);
    return {std::move(mark), offset};
  }
  if (!recipe.capital) {
    if (auto small = _small_form(font, cmap, mark.mark_name, kind)) {
      mark = MarkInfo{std::move(*small), 0, 0, std::nullopt};
    }
  } else {
    if (auto capital = _capital_mark(font, cmap, base_name, mark.mark_name, kind)) {
      return {MarkInfo{std::move(capital->mark_name), 0, 0, std::nullopt}, capital->offset,
              capital->anchored};
    }
  }
  if (auto carried = _carried_mark(font, cmap, base_name, mark, kind)) {
    return {std::move(mark), carried->offset, true};
  }
  if (auto anchored = _anchored_mark(font, cmap, base_name, mark.mark_name, kind)) {
    if (anchored->mark_name != mark.mark_name) {
      mark = MarkInfo{anchored->mark_name, 0, 0, std::nullopt};
    }
    return {std::move(mark), anchored->offset, true};
  }
  const Offset offset = _position_mark_as_font(font, cmap, base_name, mark.mark_name, kind,
                                               std::pair{mark.dx, mark.dy}, recipe.capital,
                                               mark.donor_base, recipe.base_cp);
  return {std::move(mark), offset};
}

std::variant<CompositePlan, std::string>
plan_composite(const sfnt::Font& font, const CodepointMap& cmap, const Recipe& recipe,
               const TurkishChar& letter, Placement placement) {
  const auto base = cmap.find(recipe.base_cp);
  if (base == cmap.end() || base->second.empty() || _glyph_empty(font, base->second)) {
    return std::string(texts::NO_BASE);
  }
  auto mark = placement == Placement::font
                  ? _find_mark_same_case(font, cmap, *recipe.mark_kind, recipe.capital)
                  : _find_mark(font, cmap, *recipe.mark_kind, recipe.capital);
  if (!mark) {
    return texts::no_mark_reason(*recipe.mark_kind);
  }
  PlacedMark placed = place_mark(font, cmap, base->second, std::move(*mark), recipe, placement);
  return CompositePlan{base->second, std::move(placed.mark), placed.offset,
                       _unique_name(font, std::string(letter.glyph_name)), placed.anchored};
}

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

std::filesystem::path default_destination(const std::filesystem::path& source) {
  const std::string file_name = sfnt::utf8_of(source.filename());
  if (file_name.empty()) {
    throw std::runtime_error(texts::no_file_name(sfnt::utf8_of(source)));
  }
  return source.parent_path() / sfnt::path_from_utf8(tr_file_name(file_name));
}

std::string file_extension(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == file_name.size()) {
    return {};
  }
  return file_name.substr(dot);
}

std::string file_stem(const std::string& file_name) {
  return file_name.substr(0, file_name.size() - file_extension(file_name).size());
}

std::string tr_file_name(const std::string& file_name) {
  return file_stem(file_name) + "-TR" + file_extension(file_name);
}

namespace {

// Builds the letters into `font` and renames it; the result is complete but
// for the output path, and the font is left to be written by the caller when
// the result is the success form.
ConversionResult build_turkish_letters(sfnt::Font& font, bool only_missing, bool rename,
                                       const std::string& suffix, const Options& options) {
  ConversionResult result;
  result.any_outlines = options.outlines == Outlines::any;
  if (!_builds_letters(font, options.outlines)) {
    return result;
  }
  CodepointMap cmap = _cmap_best(font, engine_code_points());
  std::optional<Derivation> derivation;
  if (options.derive_marks) {
    derivation.emplace(Derivation{cmap, {}});
  }

  // Each new glyph kerns and takes marks as its base does (ı as the i).
  std::vector<std::pair<std::string, std::string>> layout_models;
  for (const TurkishChar& letter : TURKISH_CHARS) {
    if (only_missing && _has_usable(font, cmap, letter.cp)) {
      result.skipped.push_back({std::string(letter.letter), std::string(texts::ALREADY_THERE)});
      continue;
    }
    try {
      const Recipe recipe = find_recipe(letter.cp).value();
      const auto base = cmap.find(recipe.base_cp);
      const std::string base_name = base == cmap.end() ? std::string() : base->second;
      auto built = build_letter(font, cmap, recipe, letter, options.placement,
                                derivation ? &*derivation : nullptr);
      if (auto* created = std::get_if<CreatedEntry>(&built)) {
        layout_models.emplace_back(created->glyph, base_name);
        result.created.push_back(std::move(*created));
      } else {
        result.failed.push_back({std::string(letter.letter), std::get<std::string>(built)});
      }
    } catch (const std::exception& error) {
      result.failed.push_back({std::string(letter.letter), error.what()});
    }
  }

  if (result.created.empty()) {
    result.form = ConversionResult::Form::empty;
    return result;
  }
  _clone_layout(font, layout_models);
  if (rename) {
    _patch_names(font, suffix);
  }
  result.form = ConversionResult::Form::success;
  return result;
}

} // namespace

nlohmann::ordered_json convert(const std::filesystem::path& source,
                               const std::optional<std::filesystem::path>& destination,
                               bool only_missing, bool rename, const std::string& suffix,
                               const Options& options) {
  const std::filesystem::path target = destination ? *destination : default_destination(source);
  sfnt::Font font = _open_font(source);
  ConversionResult result = build_turkish_letters(font, only_missing, rename, suffix, options);
  if (result.form != ConversionResult::Form::success) {
    return result.to_json();
  }
  create_destination_folder(target);
  _save_font(font, target);
  result.output = sfnt::utf8_of(target);
  return result.to_json();
}

ConvertedFont convert(sfnt::Font font, const std::filesystem::path& output, bool only_missing,
                      bool rename, const std::string& suffix, const Options& options) {
  ConversionResult result = build_turkish_letters(font, only_missing, rename, suffix, options);
  ConvertedFont converted;
  if (result.form == ConversionResult::Form::success) {
    result.output = sfnt::utf8_of(output);
    converted.bytes = font.to_bytes();
  }
  converted.result = result.to_json();
  return converted;
}

} // namespace turkify
