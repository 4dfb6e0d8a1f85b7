#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sfnt/font.h"
#include "turkify/options.h"
#include "turkify/records.h"

namespace turkify {

// A letter built: the letter (UTF-8), its new glyph and how it was made.
struct CreatedEntry {
  std::string char_;
  std::string glyph;
  std::string how;

  bool operator==(const CreatedEntry&) const = default;
};
// A letter left out or not built, with the reason.
struct SkippedEntry {
  std::string char_;
  std::string reason;

  bool operator==(const SkippedEntry&) const = default;
};
struct FailedEntry {
  std::string char_;
  std::string reason;

  bool operator==(const FailedEntry&) const = default;
};

// The outcome of one conversion, in one of three forms: refusal (the font's
// outlines are not converted), empty (no letter built, nothing written) or
// success (the font written to `output`).
struct ConversionResult {
  enum class Form { refusal, empty, success };
  Form form = Form::refusal;
  std::string output; // success only
  std::vector<CreatedEntry> created;
  std::vector<SkippedEntry> skipped;
  std::vector<FailedEntry> failed;
  // The refusal's or the empty form's error, or the success message.
  std::string message;
  // Letters the font's own substitutions turned into other letters in
  // Turkish text, and how that was set right (success only).
  std::vector<CreatedEntry> mended;

  bool operator==(const ConversionResult&) const = default;
};

// Converts one TrueType font: builds the missing Turkish letters (or all of
// them when only_missing is false), maps them, appends `suffix` to the names
// when rename is set and writes the font to `destination` (by default
// "{stem}-TR{extension}" beside the source). Returns the conversion result in
// its refusal, empty or success form; errors of opening, renaming, creating
// the folder and saving are thrown.
ConversionResult convert(const std::filesystem::path& source,
                         const std::optional<std::filesystem::path>& destination = std::nullopt,
                         bool only_missing = true, bool rename = true,
                         const std::string& suffix = " TR", const Options& options = {});

// One face of a collection converted: which face, its family, its result
// (the face is written as it was where that is not the success form).
struct FaceConversion {
  FaceInfo face;
  std::string family;
  ConversionResult result;
};
// The conversion of a file: for a collection, `result` holds the entries of
// all the faces together and is the success form when any face's is, and
// `faces` each face's own; empty for a single font.
struct FileConversion {
  ConversionResult result;
  std::vector<FaceConversion> faces;
};
// As convert, with each face's result of a collection.
FileConversion convert_file(const std::filesystem::path& source,
                            const std::optional<std::filesystem::path>& destination = std::nullopt,
                            bool only_missing = true, bool rename = true,
                            const std::string& suffix = " TR", const Options& options = {});

// A conversion in memory: the result `convert` gives for a font written to
// `output`, and in its success form the converted font's bytes (empty
// otherwise). Nothing is read or written; errors of renaming are thrown.
struct ConvertedFont {
  ConversionResult result;
  std::vector<std::uint8_t> bytes;
};
ConvertedFont convert(sfnt::Font font, const std::filesystem::path& output,
                      bool only_missing = true, bool rename = true,
                      const std::string& suffix = " TR", const Options& options = {});

// "{stem}-TR{extension}" of a file name, by the stem/extension rule: the
// extension is the part from the last dot on, unless that dot is the first or
// the last character of the name.
std::string tr_file_name(const std::string& file_name);
// "{stem}-TR-{n}{extension}": the name a copy takes when the usual one is in use.
std::string numbered_tr_file_name(const std::string& file_name, int n);
// The source's file name a copy's name says it was made from: the reverse of
// the two names above ("Font-TR-2.ttf" gives "Font.ttf"), else none.
std::optional<std::string> source_file_name_of(const std::string& copy_name);
// Stem and extension of a file name by that rule.
std::string file_stem(const std::string& file_name);
std::string file_extension(const std::string& file_name);

} // namespace turkify
