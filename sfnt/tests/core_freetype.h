#pragma once

// FreeType as an independent reader of the fonts the library writes: the
// outline points and advance of a glyph in font units, unhinted.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_MULTIPLE_MASTERS_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sfnt::testing {

struct FreeTypeGlyph {
  std::vector<std::pair<long, long>> points;
  std::vector<short> contour_ends;
  long advance = 0;
};

class FreeTypeFace {
public:
  explicit FreeTypeFace(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {
    if (FT_Init_FreeType(&m_library) != 0)
      throw std::runtime_error("FT_Init_FreeType");
    if (FT_New_Memory_Face(m_library, m_bytes.data(), static_cast<FT_Long>(m_bytes.size()), 0,
                           &m_face) != 0) {
      FT_Done_FreeType(m_library);
      throw std::runtime_error("FreeType cannot open the font");
    }
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  ~FreeTypeFace() {
    FT_Done_Face(m_face);
    FT_Done_FreeType(m_library);
  }

  long glyph_count() const { return m_face->num_glyphs; }
  FT_Face face() const { return m_face; }

  // A variable font's instance at these design coordinates, one per axis.
  void set_design_coordinates(const std::vector<double>& coordinates) {
    std::vector<FT_Fixed> fixed;
    for (const double v : coordinates)
      fixed.push_back(static_cast<FT_Fixed>(v * 65536.0));
    if (FT_Set_Var_Design_Coordinates(m_face, static_cast<FT_UInt>(fixed.size()), fixed.data()) !=
        0)
      throw std::runtime_error("FreeType cannot set the design coordinates");
  }

  // None when FreeType cannot load the glyph.
  std::optional<FreeTypeGlyph> glyph(unsigned id) const {
    if (FT_Load_Glyph(m_face, id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
      return std::nullopt;
    const FT_GlyphSlot slot = m_face->glyph;
    FreeTypeGlyph g;
    g.advance = slot->advance.x;
    const FT_Outline& o = slot->outline;
    for (int i = 0; i < o.n_points; ++i)
      g.points.emplace_back(o.points[i].x, o.points[i].y);
    for (int i = 0; i < o.n_contours; ++i)
      g.contour_ends.push_back(o.contours[i]);
    return g;
  }

private:
  std::vector<std::uint8_t> m_bytes;
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

} // namespace sfnt::testing
