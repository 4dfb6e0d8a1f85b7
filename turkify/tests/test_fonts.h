#pragma once

// Fonts the engine tests share: a tiny Latin font from the sfnt builder, with
// knobs to add a mark, a donor or leave a piece out, and the real fonts of
// testdata/ and of the developers' set.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "font_builder.h"

namespace turkify::testing {

using sfnt::testing::FontBuilder;
using sfnt::testing::rect;

// Glyph heights of the tiny fonts: capitals 0..700, small letters 0..500
// (g and s reach below the baseline).
inline FontBuilder latin_font() {
  FontBuilder b;
  const struct {
    std::uint32_t cp;
    const char* name;
    int x0, y0, x1, y1;
  } letters[] = {
      {'C', "C", 40, -10, 600, 710},  {'c', "c", 40, -10, 440, 510}, {'G', "G", 40, -12, 640, 712},
      {'g', "g", 40, -200, 440, 500}, {'I', "I", 100, 0, 200, 700},  {'O', "O", 40, -10, 640, 710},
      {'o', "o", 40, -10, 460, 510},  {'S', "S", 50, -14, 550, 714}, {'s', "s", 50, -14, 450, 514},
      {'U', "U", 60, -10, 600, 700},  {'u', "u", 50, -10, 450, 500},
  };
  for (const auto& l : letters) {
    b.rect_glyph(l.name, l.x0, l.y0, l.x1, l.y1, 700);
    b.map(l.cp, l.name);
  }
  // i: a stem and a dot above it.
  b.simple_glyph("i", {rect(100, 0, 200, 500), rect(100, 600, 200, 700)}, 300);
  b.map('i', "i");
  return b;
}

// Adds the stand-alone spacing marks, mapped by code point.
inline FontBuilder& add_marks(FontBuilder& b) {
  b.rect_glyph("breve", 10, 520, 250, 700, 300).map(0x02D8, "breve");
  b.rect_glyph("cedilla", 100, -200, 200, 0, 300).map(0x00B8, "cedilla");
  b.simple_glyph("dieresis", {rect(20, 560, 110, 660), rect(190, 560, 280, 660)}, 300)
      .map(0x00A8, "dieresis");
  b.rect_glyph("dotaccent", 100, 560, 200, 660, 300).map(0x02D9, "dotaccent");
  return b;
}

inline std::filesystem::path testdata_font(const std::string& file) {
  return std::filesystem::path(KETRILO_TESTDATA_DIR) / "fonts" / file;
}

// A font of the developers' set, or none when the set is not beside the
// project.
inline std::optional<std::filesystem::path> shared_font(const std::string& file) {
  const std::filesystem::path path = std::filesystem::path(KETRILO_SHARED_FONTS_DIR) / file;
  if (!std::filesystem::exists(path)) {
    return std::nullopt;
  }
  return path;
}

// A path as it stands inside a JSON text (a Windows path's backslashes doubled).
inline std::string json_spelling(const std::filesystem::path& path) {
  const std::string quoted = nlohmann::ordered_json(path.string()).dump();
  return quoted.substr(1, quoted.size() - 2);
}

inline constexpr const char* NO_SHARED_FONTS =
    "the developers' font set (../shared/fonts) is not beside the project";

} // namespace turkify::testing
