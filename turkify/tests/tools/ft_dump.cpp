// Loads glyphs with FreeType, as an oracle independent of the font library,
// and prints for each its advance and unscaled outline, and whether it
// renders. Usage: turkify_ft_dump FONT [--coords V,V,...] GID... (--coords:
// a variable font's design coordinates, one per axis). Prints
// {"GID": {"advance": n, "contours": [[[x, y, on], ...], ...], "rendered": b}}.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_MULTIPLE_MASTERS_H

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// FreeType stores in contours[c] the index of the contour's last point, inclusive, so the next
// contour starts one later: ends of 3 and 7 give points 0 to 3, then 4 to 7.
Json outline_of(const FT_Outline& outline) {
  Json contours = Json::array();
  int start = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    Json points = Json::array();
    for (int p = start; p <= outline.contours[c]; ++p) {
      // Quadratic and cubic control points both come out as false, so the output does not tell
      // them apart.
      const bool on = FT_CURVE_TAG(outline.tags[p]) == FT_CURVE_TAG_ON;
      points.push_back(Json::array({outline.points[p].x, outline.points[p].y, on}));
    }
    contours.push_back(points);
    start = outline.contours[c] + 1;
  }
  return contours;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: turkify_ft_dump FONT GID...\n";
    return 64;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
    std::cerr << "FreeType cannot open " << argv[1] << "\n";
    return 1;
  }
  int first_gid = 2;
  if (argc > 3 && std::string(argv[2]) == "--coords") {
    // FreeType takes design coordinates as 16.16 fixed point, in the font's axis order: "400,75.5"
    // becomes 26214400 and 4947968.
    std::vector<FT_Fixed> coords;
    std::stringstream list(argv[3]);
    for (std::string v; std::getline(list, v, ',');)
      coords.push_back(static_cast<FT_Fixed>(std::strtod(v.c_str(), nullptr) * 65536.0));
    if (FT_Set_Var_Design_Coordinates(face, static_cast<FT_UInt>(coords.size()), coords.data()) !=
        0) {
      std::cerr << "FreeType cannot set the coordinates " << argv[3] << "\n";
      return 1;
    }
    first_gid = 4;
  }
  Json result = Json::object();
  // A glyph that fails to load turns the exit code to 1, but the rest are still printed. A failed
  // render shows only as "rendered": false.
  int status = 0;
  for (int i = first_gid; i < argc; ++i) {
    const auto gid = static_cast<FT_UInt>(std::strtoul(argv[i], nullptr, 10));
    Json entry;
    // Without scaling, the advance and points stay in font units, whatever the pixel size.
    if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      entry["error"] = "load";
      status = 1;
    } else {
      entry["advance"] = face->glyph->metrics.horiAdvance;
      entry["contours"] = outline_of(face->glyph->outline);
      // This must come after the advance and outline are copied into the entry, because loading
      // again overwrites the face's single glyph slot. A width of 0 means the same as the height,
      // so the glyph is rendered at 64 by 64 pixels per em.
      const bool rendered = FT_Set_Pixel_Sizes(face, 0, 64) == 0 &&
                            FT_Load_Glyph(face, gid, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) == 0 &&
                            face->glyph->format == FT_GLYPH_FORMAT_BITMAP;
      entry["rendered"] = rendered;
    }
    result[std::to_string(gid)] = entry;
  }
  std::cout << result.dump() << "\n";
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return status;
}
