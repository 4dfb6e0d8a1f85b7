#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace turkify {

// Where one Turkish letter stands in one font.
enum class LetterStatus {
  present,      // the font has it
  will_create,  // a conversion builds it
  missing_deps, // the font lacks what it is built from
  unsupported,  // the font's outlines are of a format not converted
};

// The marks the letters are built with.
enum class MarkKind { breve, cedilla, dieresis, dotaccent, circumflex };

// The status of one Turkish letter in one font.
struct CharStatus {
  std::uint32_t cp = 0;
  std::string char_; // the letter, one character, UTF-8
  std::string glyph_name;
  LetterStatus status = LetterStatus::missing_deps;
  std::string detail;
  // The letter's mark; none for ı.
  std::optional<MarkKind> mark_kind;
  // For a letter to be built: the mark glyph the conversion uses (none for
  // ı), and how it builds the letter, as its created entry will say.
  std::string mark_name;
  std::string how;
  // Under the designer layout, what will be made for the letter rather
  // than copied, as short texts (" (aralık ölçülecek)", " (ipucu
  // yazılacak)", " (i'nin ipucu)"); empty otherwise.
  std::string layout;

  bool operator==(const CharStatus&) const = default;
};

// Which face of a collection a record is about.
struct FaceInfo {
  std::uint32_t index = 0;
  std::string style; // the face's subfamily name
  bool operator==(const FaceInfo&) const = default;
};

// The analysis of one font file.
struct Analysis {
  std::string path;
  std::string family;
  std::string format;           // "TrueType", "CFF", "Diğer", or empty
  std::int64_t glyph_count = 0; // mapped code points, not glyphs
  std::vector<CharStatus> chars;
  bool can_convert = false;
  std::string message;
  // Where the font's own substitutions show other letters for Turkish
  // ones, and that a conversion mends it; empty when they do not.
  std::vector<std::string> shaping;
  // Â â Î î Û û, when the options ask for them; counted apart.
  std::vector<CharStatus> circumflex_chars;
  // The container the font came in: "" for a plain font, "woff", "woff2"
  // (a font or a collection) or "collection".
  std::string container;
  // A collection's own analysis is that of its first face, can_convert when
  // any face can, with every face's analysis in `faces`; a face's analysis
  // says which face it is.
  std::optional<FaceInfo> face;
  std::vector<Analysis> faces;

  // How many of the twelve letters have the status; how many circumflexed.
  std::int64_t count(LetterStatus status) const;
  std::int64_t circumflex_count(LetterStatus status) const;

  bool operator==(const Analysis&) const = default;
};

} // namespace turkify
