#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace turkify {

// The status of one Turkish letter in one font.
struct CharStatus {
  std::uint32_t cp = 0;
  std::string char_; // the letter, one character, UTF-8
  std::string glyph_name;
  std::string status; // "present", "will_create", "missing_deps", "unsupported"
  std::string detail;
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

  // The JSON form handed to the page: path, family, format, glyph_count,
  // can_convert, message, chars, present, will_create, missing_deps.
  nlohmann::ordered_json to_dict() const;
};

} // namespace turkify
