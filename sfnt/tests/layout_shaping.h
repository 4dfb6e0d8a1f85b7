#pragma once

// HarfBuzz (hb-shape) as the oracle of the layout tests: a text's glyphs with
// their positions, and the comparison of a text with new letters against the
// same text with their models.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "external_tools.h"

namespace sfnt::testing {

inline bool hb_shape_available() {
#ifdef _WIN32
  return false; // a Linux program, which a Windows test cannot start
#else
  return std::filesystem::exists("/usr/bin/hb-shape");
#endif
}

struct ShapedGlyph {
  int glyph = 0;
  int dx = 0;
  int dy = 0;
  int ax = 0;
  int ay = 0;
};

// Throws std::runtime_error when hb-shape fails.
inline std::vector<ShapedGlyph> shape(const std::filesystem::path& font, const std::string& text) {
  const CommandResult result =
      run_program("/usr/bin/hb-shape", {"--output-format=json", "--no-glyph-names", "--font-file",
                                        font.string(), "--text", text});
  if (result.exit_code != 0)
    throw std::runtime_error("hb-shape failed: " + result.errors);
  std::vector<ShapedGlyph> glyphs;
  for (const auto& g : nlohmann::json::parse(result.output))
    glyphs.push_back({g.at("g").get<int>(), g.at("dx").get<int>(), g.at("dy").get<int>(),
                      g.at("ax").get<int>(), g.at("ay").get<int>()});
  return glyphs;
}

// The positions of both runs as text, for a readable failure.
inline std::string positions_of(const std::vector<ShapedGlyph>& glyphs) {
  std::string out;
  for (const ShapedGlyph& g : glyphs)
    out += "[" + std::to_string(g.glyph) + " @" + std::to_string(g.dx) + "," +
           std::to_string(g.dy) + " +" + std::to_string(g.ax) + "," + std::to_string(g.ay) + "]";
  return out;
}

inline std::vector<int> glyphs_of(const std::vector<ShapedGlyph>& glyphs) {
  std::vector<int> ids;
  for (const ShapedGlyph& g : glyphs)
    ids.push_back(g.glyph);
  return ids;
}

inline bool same_positions(const std::vector<ShapedGlyph>& a, const std::vector<ShapedGlyph>& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].dx != b[i].dx || a[i].dy != b[i].dy || a[i].ax != b[i].ax || a[i].ay != b[i].ay)
      return false;
  return true;
}

} // namespace sfnt::testing
