#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sfnt/font.h"

namespace turkify {

// How a new letter's mark is placed: by the fixed rules ("rules"), or as
// the font itself would ("font"): by its mark-to-base anchors where it has
// them, else by the rules measured on the base's ink near the mark, along
// the italic slant, with gaps in proportion to the em.
enum class Placement { rules, font };

// The placement named "rules" or "font"; throws std::invalid_argument with
// a Turkish text ("Geçersiz yerleşim: ...") for any other name.
Placement placement_from_name(std::string_view name);

// Converts one TrueType font: builds the missing Turkish letters (or all of
// them when only_missing is false), maps them, appends `suffix` to the names
// when rename is set and writes the font to `destination` (by default
// "{stem}-TR{extension}" beside the source). Returns the conversion result in
// its refusal, empty or success form; errors of opening, renaming, creating
// the folder and saving are thrown.
nlohmann::ordered_json
convert(const std::filesystem::path& source,
        const std::optional<std::filesystem::path>& destination = std::nullopt,
        bool only_missing = true, bool rename = true, const std::string& suffix = " TR",
        Placement placement = Placement::rules);

// A conversion in memory: the result `convert` gives for a font written to
// `output`, and in its success form the converted font's bytes (empty
// otherwise). Nothing is read or written; errors of renaming are thrown.
struct ConvertedFont {
  nlohmann::ordered_json result;
  std::vector<std::uint8_t> bytes;
};
ConvertedFont convert(sfnt::Font font, const std::filesystem::path& output,
                      bool only_missing = true, bool rename = true,
                      const std::string& suffix = " TR", Placement placement = Placement::rules);

// "{stem}-TR{extension}" of a file name, by the stem/extension rule: the
// extension is the part from the last dot on, unless that dot is the first or
// the last character of the name.
std::string tr_file_name(const std::string& file_name);
// Stem and extension of a file name by that rule.
std::string file_stem(const std::string& file_name);
std::string file_extension(const std::string& file_name);

} // namespace turkify
