#include "analysis.h"

#include <algorithm>
#include <exception>

#include "derived_marks.h"
#include "mark_discovery.h"
#include "names.h"
#include "repertoire.h"
#include "sfnt/path_text.h"
#include "texts.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

Analysis unopened(const std::string& path, const std::exception& error) {
  Analysis analysis;
  analysis.path = path;
  analysis.message = texts::open_failed(error.what());
  return analysis;
}

CharStatus status_of(const sfnt::Font& font, const CodepointMap& cmap, bool builds,
                     const Options& options, const TurkishChar& letter) {
  CharStatus status{letter.cp, std::string(letter.letter), std::string(letter.glyph_name), {}, {}};
  // Outlines the options leave out make every letter unsupported, those the
  // font has included.
  if (!builds) {
    status.status = STATUS_UNSUPPORTED;
    status.detail = options.outlines == Outlines::any ? texts::ONLY_CFF1 : texts::ONLY_GLYF;
  } else if (_has_usable(font, cmap, letter.cp)) {
    status.glyph_name = cmap.at(letter.cp);
    status.status = STATUS_PRESENT;
    status.detail = texts::PRESENT;
  } else {
    auto [buildable, detail] = _can_build(font, cmap, letter.cp, options.derive_marks);
    status.status = buildable ? STATUS_WILL_CREATE : STATUS_MISSING_DEPS;
    status.detail = std::move(detail);
  }
  return status;
}

std::string summary_message(bool builds, const Options& options,
                            const std::vector<CharStatus>& chars) {
  if (!builds) {
    return std::string(options.outlines == Outlines::any ? texts::UNSUPPORTED_OUTLINES_MESSAGE
                                                         : texts::ONLY_TRUETYPE_MESSAGE);
  }
  bool any_will_create = false;
  bool all_present = true;
  for (const CharStatus& c : chars) {
    any_will_create = any_will_create || c.status == STATUS_WILL_CREATE;
    all_present = all_present && c.status == STATUS_PRESENT;
  }
  if (any_will_create) {
    return {};
  }
  return std::string(all_present ? texts::ALL_PRESENT_MESSAGE : texts::MISSING_DEPS_MESSAGE);
}

} // namespace

std::pair<bool, std::string> _can_build(const sfnt::Font& font, const CodepointMap& cmap,
                                        std::uint32_t cp, bool derive_marks) {
  const Recipe recipe = find_recipe(cp).value();
  if (!_has_usable(font, cmap, recipe.base_cp)) {
    return {false, texts::no_base_detail(recipe.base_cp)};
  }
  if (!recipe.mark_kind) {
    return {true, std::string(texts::FROM_I)};
  }
  const auto mark = _find_mark(font, cmap, *recipe.mark_kind, recipe.capital);
  if (!mark && derive_marks) {
    if (auto derived =
            derive_mark(font, cmap, *recipe.mark_kind, recipe.capital, cmap.at(recipe.base_cp))) {
      return {true, texts::mark_found_detail(derived->text)};
    }
  }
  if (!mark) {
    return {false, texts::mark_not_found_detail(*recipe.mark_kind)};
  }
  return {true, texts::mark_found_detail(mark->mark_name)};
}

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
  std::optional<sfnt::Font> font;
  try {
    font.emplace(_open_font(path));
  } catch (const std::exception& error) {
    return unopened(sfnt::utf8_of(path), error);
  }
  return analyze(*font, path, options);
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
  const CodepointMap cmap = _cmap_best(font, engine_code_points());
  for (const TurkishChar& letter : TURKISH_CHARS) {
    analysis.chars.push_back(status_of(font, cmap, builds, options, letter));
  }

  analysis.glyph_count = static_cast<std::int64_t>(_cmap_best_size(font));
  analysis.can_convert =
      builds && std::any_of(analysis.chars.begin(), analysis.chars.end(),
                            [](const CharStatus& c) { return c.status == STATUS_WILL_CREATE; });
  analysis.message = summary_message(builds, options, analysis.chars);
  return analysis;
}

} // namespace turkify
