#include "bodies.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/records_json.h"
#include "sfnt/container.h"
#include "sfnt/error.h"
#include "sfnt/font.h"
#include "sfnt/layout.h"
#include "sfnt/pen.h"
#include "sfnt/substitution_table.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"
#include "turkify/open.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs one step of the library. Its own error (sfnt::Error) is an answer and
// gives none; any other exception is a broken promise.
template <typename F> auto library_step(std::string_view what, F&& step) {
  using Result = decltype(step());
  try {
    if constexpr (std::is_void_v<Result>) {
      step();
      return true;
    } else {
      return std::optional<Result>(step());
    }
  } catch (const sfnt::Error&) {
    if constexpr (std::is_void_v<Result>) {
      return false;
    } else {
      return std::optional<Result>();
    }
  } catch (const BrokenPromise&) {
    throw;
  } catch (const std::exception& error) {
    throw BrokenPromise(std::string(what) +
                        ": an error that is not the library's: " + error.what());
  }
}

void promise(bool holds, std::string_view what) {
  if (!holds) {
    throw BrokenPromise(std::string(what));
  }
}

// ---- open ----------------------------------------------------------------

void draw_every_glyph(const sfnt::Font& font) {
  for (const std::string& name : font.glyph_order()) {
    library_step("glyph", [&] { font.glyph(name); });
    library_step("draw", [&] {
      sfnt::BoundsPen bounds;
      font.draw_glyph(name, bounds);
      sfnt::RecordingPen recording;
      font.draw_glyph(name, recording);
      sfnt::GlyphBuilder builder;
      recording.replay(builder);
      builder.glyph();
    });
    library_step("metrics", [&] { font.metrics(name); });
  }
}

void read_character_maps(const sfnt::Font& font) {
  library_step("best_unicode_map", [&] { font.best_unicode_map(); });
  library_step("cmap subtables", [&] {
    const std::size_t count = font.cmap_subtables().size();
    for (std::size_t i = 0; i < count; ++i) {
      library_step("cmap_subtable_map", [&] { font.cmap_subtable_map(i); });
    }
  });
}

void read_names(const sfnt::Font& font) {
  library_step("name_records", [&] {
    for (const sfnt::NameRecord& record : font.name_records()) {
      library_step("decode", [&] { record.decode(); });
    }
  });
}

// GSUB as records: what is read and written back reads back the same.
void substitution_round_trip(std::span<const std::uint8_t> gsub) {
  const auto table = sfnt::gsub::read_substitution_table(gsub);
  if (!table) {
    return;
  }
  const auto written = sfnt::gsub::write_substitution_table(*table);
  if (written) {
    promise(sfnt::gsub::read_substitution_table(*written) == table,
            "a GSUB written from its records reads back otherwise");
  }
}

// The layout cloning of conversion, on the font's own tables: glyph 1 gains
// a clone one past the last glyph.
void clone_layout(const sfnt::Font& font) {
  if (font.glyph_count() < 2) {
    return;
  }
  const std::array clones{sfnt::GlyphClone{font.glyph_count(), 1}};
  const auto table = [&](std::string_view tag) { return font.table_bytes(tag); };
  if (font.has_table("kern")) {
    library_step("clone_in_kern", [&] { sfnt::clone_in_kern(table("kern"), clones); });
  }
  if (font.has_table("GPOS")) {
    library_step("clone_in_gpos", [&] { sfnt::clone_in_gpos(table("GPOS"), clones); });
  }
  if (font.has_table("GDEF")) {
    library_step("clone_in_gdef", [&] { sfnt::clone_in_gdef(table("GDEF"), clones); });
  }
  if (font.has_table("GSUB")) {
    library_step("substitution_table", [&] { substitution_round_trip(table("GSUB")); });
  }
}

void read_everything(const sfnt::Font& font) {
  font.units_per_em();
  library_step("italic_angle", [&] { font.italic_angle(); });
  for (const std::string& tag : font.table_tags()) {
    library_step("table_bytes", [&] { font.table_bytes(tag); });
  }
  read_character_maps(font);
  draw_every_glyph(font);
  read_names(font);
  clone_layout(font);
}

// A variable font's glyphs at its axes' ends, and the font at its default
// again afterwards.
void read_at_locations(sfnt::Font& font) {
  const std::size_t axes = font.variation_axis_count();
  if (axes == 0) {
    return;
  }
  for (const std::string& name : font.glyph_order()) {
    library_step("glyph_variation_regions", [&] { font.glyph_variation_regions(name); });
  }
  library_step("named_instance_locations", [&] { font.named_instance_locations(); });
  for (const double end : {-1.0, 1.0}) {
    if (library_step("set_location", [&] { font.set_location(std::vector<double>(axes, end)); })) {
      draw_every_glyph(font);
    }
  }
  font.set_location({});
  promise(font.location().empty(), "the font is not at its default again");
}

sfnt::Font reopen(const Bytes& written, std::string_view after) {
  try {
    return sfnt::Font::from_bytes(written);
  } catch (const sfnt::Error& error) {
    throw BrokenPromise(std::string("a font written ") + std::string(after) +
                        " does not reopen: " + error.what());
  }
}

std::string free_name(const sfnt::Font& font, std::string name) {
  while (font.glyph_id(name) || font.has_glyph(name)) {
    name += ".1";
  }
  return name;
}

// What conversion does to a font, on an arbitrary one: a composite of glyph
// 1 and glyph 0 is added, mapped and named. Whatever part of it succeeded,
// the font written afterwards reopens with every glyph of its order.
void edit_and_write(sfnt::Font& font) {
  const std::vector<std::string> order = font.glyph_order();
  if (order.empty() || !font.has_outlines()) {
    return;
  }
  const std::string added = free_name(font, "fuzz.added");
  library_step("edit", [&] {
    namespace flags = sfnt::component_flags;
    sfnt::Component base;
    base.glyph_name = order.size() > 1 ? order[1] : order[0];
    base.flags = flags::ARGS_ARE_XY_VALUES | flags::ROUND_XY_TO_GRID | flags::USE_MY_METRICS;
    sfnt::Component mark;
    mark.glyph_name = order[0];
    mark.x = 120;
    mark.y = -80;
    mark.flags = flags::ARGS_ARE_XY_VALUES | flags::ROUND_XY_TO_GRID;
    sfnt::Glyph glyph;
    glyph.number_of_contours = -1;
    glyph.components = {base, mark};
    font.put_glyph(added, glyph);
    font.set_metrics(added, font.metrics(base.glyph_name));
    font.set_metrics_model(added, base.glyph_name);
    std::vector<std::string> grown = order;
    grown.push_back(added);
    font.set_glyph_order(grown);
    const std::vector<sfnt::CmapSubtableInfo> subtables = font.cmap_subtables();
    for (std::size_t i = 0; i < subtables.size(); ++i) {
      if (subtables[i].is_unicode) {
        font.set_cmap_entry(i, 0x11E, added);
      }
    }
    font.set_name("Fuzz TR", 1, 3, 1, 0x409);
  });
  const auto written = library_step("to_bytes after an edit", [&] { return font.to_bytes(); });
  if (!written) {
    return;
  }
  const sfnt::Font again = reopen(*written, "after an edit");
  promise(again.glyph_count() == font.glyph_order().size(),
          "the written font has another number of glyphs than its glyph order");
}

// ---- analyze and convert, in memory --------------------------------------------

// The path a font converted in memory would be written to; nothing is.
const fs::path OUTPUT = "fuzz-TR.ttf";

std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The first face of a font, a WOFF, a WOFF2 or a collection, opened as
// the window opens them.
std::optional<sfnt::Font> opened(std::span<const std::uint8_t> bytes) {
  turkify::Options options;
  options.containers = turkify::Containers::all;
  try {
    sfnt::FontPackage package = turkify::open_fonts(Bytes(bytes.begin(), bytes.end()), options);
    return std::move(package.face(0));
  } catch (const sfnt::Error&) {
    return std::nullopt; // analyze(path) makes its unopened record of this
  }
}

// The analysis, or the library's error for a table read after opening.
// Analysis and conversion take every outline format the library builds in,
// as the window asks for them.
turkify::Options analysis_options() {
  turkify::Options options;
  options.outlines = turkify::Outlines::any;
  return options;
}

turkify::Analysis analysis_or_error(const sfnt::Font& font) {
  try {
    return turkify::analyze(font, OUTPUT, analysis_options());
  } catch (const sfnt::Error&) {
    throw;
  } catch (const std::exception& error) {
    throw BrokenPromise(std::string("analyze: an error that is not the library's: ") +
                        error.what());
  }
}

bool analyzes(std::span<const std::uint8_t> bytes) {
  try {
    analysis_or_error(*opened(bytes));
    return true;
  } catch (const sfnt::Error&) {
    return false;
  }
}

void check_analysis(const turkify::Analysis& analysis) {
  dump(app::analysis_json(analysis));
  promise(analysis.chars.size() == 12, "the analysis does not hold twelve letters");
  promise(!analysis.can_convert || analysis.format == "TrueType" || analysis.format == "CFF",
          "a font without glyf or CFF can be converted");
  promise(analysis.can_convert == analysis.message.empty(),
          "the message is empty exactly when the font can be converted");
}

// The twelve letters by their text in a conversion result.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 12> LETTERS{{
    {"Ç", 0xC7},
    {"ç", 0xE7},
    {"Ğ", 0x11E},
    {"ğ", 0x11F},
    {"İ", 0x130},
    {"ı", 0x131},
    {"Ö", 0xD6},
    {"ö", 0xF6},
    {"Ş", 0x15E},
    {"ş", 0x15F},
    {"Ü", 0xDC},
    {"ü", 0xFC},
}};

std::uint32_t code_point_of(const std::string& letter) {
  const auto found = std::find_if(LETTERS.begin(), LETTERS.end(),
                                  [&](const auto& entry) { return entry.first == letter; });
  promise(found != LETTERS.end(), "a created entry names no Turkish letter");
  return found->second;
}

// A converted font reopens, maps each created letter to a glyph that draws,
// and its analysis counts those letters as present.
void check_converted(const turkify::ConvertedFont& converted,
                     std::span<const std::uint8_t> source) {
  promise(converted.result.output == OUTPUT.string(), "the output is not the destination");
  std::optional<sfnt::Font> written;
  try {
    written.emplace(sfnt::Font::from_bytes(converted.bytes));
  } catch (const sfnt::Error& error) {
    throw BrokenPromise(std::string("a converted font does not reopen: ") + error.what());
  }
  const std::optional<sfnt::CodepointMap> map = written->best_unicode_map();
  promise(map.has_value(), "a converted font has no Unicode character map");
  // A damaged glyph that the conversion copied (say, a donor it could not
  // read) stops the analysis of the converted font as it stops the source's.
  std::optional<turkify::Analysis> again;
  try {
    again = analysis_or_error(*written);
  } catch (const sfnt::Error& error) {
    promise(!analyzes(source),
            std::string("a converted font cannot be analysed, its source can: ") + error.what());
  }
  for (const turkify::CreatedEntry& entry : converted.result.created) {
    const std::uint32_t cp = code_point_of(entry.char_);
    const auto mapped = map->find(cp);
    promise(mapped != map->end(), "a created letter is not mapped in the converted font");
    try {
      sfnt::BoundsPen pen;
      written->draw_glyph(mapped->second, pen);
    } catch (const sfnt::Error& error) {
      throw BrokenPromise(std::string("a created letter does not draw: ") + error.what());
    }
    if (!again) {
      continue;
    }
    const auto status = std::find_if(again->chars.begin(), again->chars.end(),
                                     [&](const turkify::CharStatus& c) { return c.cp == cp; });
    promise(status != again->chars.end() && status->status == turkify::LetterStatus::present,
            "a created letter is not present in the converted font's analysis");
  }
}

} // namespace

// A container written again opens as the same number of faces.
void rewrite_container(const sfnt::FontPackage& package) {
  if (package.compression() == sfnt::Compression::none && !package.is_collection()) {
    return;
  }
  const auto written = library_step("container to_bytes", [&] { return package.to_bytes(); });
  if (!written) {
    return;
  }
  try {
    const sfnt::FontPackage again = sfnt::FontPackage::from_bytes(*written);
    promise(again.face_count() == package.face_count(),
            "a container written again holds another number of faces");
  } catch (const sfnt::Error& error) {
    throw BrokenPromise(std::string("a container written again does not reopen: ") + error.what());
  }
}

void open_font(std::span<const std::uint8_t> bytes) {
  std::optional<sfnt::FontPackage> package;
  try {
    package.emplace(sfnt::FontPackage::from_bytes(Bytes(bytes.begin(), bytes.end())));
  } catch (const sfnt::Error&) {
    return;
  }
  for (std::size_t i = 0; i < package->face_count(); ++i) {
    sfnt::Font& font = package->face(i);
    read_everything(font);
    read_at_locations(font);
    if (const auto written = library_step("to_bytes", [&] { return font.to_bytes(); })) {
      const sfnt::Font again = reopen(*written, "unchanged");
      promise(again.to_bytes() == *written, "writing an unchanged font twice gives other bytes");
    }
  }
  // Written once, after the edits: a WOFF2 is compressed again at Brotli's
  // slowest quality, which would otherwise take most of the target's time.
  for (std::size_t i = 0; i < package->face_count(); ++i) {
    edit_and_write(package->face(i));
  }
  rewrite_container(*package);
}

void analyze_font(std::span<const std::uint8_t> bytes) {
  const std::optional<sfnt::Font> font = opened(bytes);
  if (!font) {
    return;
  }
  try {
    check_analysis(analysis_or_error(*font));
  } catch (const sfnt::Error&) {
    // An error after opening, with the library's Turkish text.
  }
}

void convert_font(std::span<const std::uint8_t> bytes) {
  std::optional<sfnt::Font> font = opened(bytes);
  if (!font) {
    return;
  }
  // The mode comes from the input's length, so each input has one.
  const bool only_missing = bytes.size() % 2 == 0;
  const bool rename = bytes.size() / 2 % 2 == 0;
  turkify::Options options(bytes.size() / 4 % 2 == 0 ? turkify::Placement::rules
                                                     : turkify::Placement::font);
  options.derive_marks = bytes.size() / 8 % 2 == 0;
  options.layout = bytes.size() / 16 % 2 == 0 ? turkify::Layout::designer : turkify::Layout::base;
  options.outlines = turkify::Outlines::any;
  std::optional<turkify::ConvertedFont> converted;
  try {
    converted = turkify::convert(std::move(*font), OUTPUT, only_missing, rename, " TR", options);
  } catch (const sfnt::Error&) {
    return; // renaming or writing failed, with the library's Turkish text
  } catch (const std::exception& error) {
    throw BrokenPromise(std::string("convert: an error that is not the library's: ") +
                        error.what());
  }
  dump(app::conversion_json(converted->result));
  if (converted->result.form == turkify::ConversionResult::Form::success) {
    check_converted(*converted, bytes);
  } else {
    promise(converted->bytes.empty(), "a result that is no success has a font");
  }
}

} // namespace fuzz
