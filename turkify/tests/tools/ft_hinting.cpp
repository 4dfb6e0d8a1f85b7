// Renders glyphs hinted by FreeType, as an oracle of their glyph programs.
// Usage: turkify_ft_hinting FONT FIRST_PPEM LAST_PPEM GID... Prints, for
// each glyph, size and mode (v35 or v40 interpreter, mono or gray), the
// error of a pedantic load (0: none) and the rendered ink (of the ordinary
// load after a pedantic error) as rows of '#' and '.' from the top, with the
// bitmap's left and top:
// {"GID": {"PPEM": {"v35 mono": {"error": e, "left": l, "top": t, "rows": [...]}}}}.
// A glyph given as GID-C,C... is drawn without those contours of its hinted
// outline (i without its dot, hinted as a whole), under the same key.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

Json rows_of(const FT_Bitmap& bitmap) {
  Json rows = Json::array();
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    std::string row;
    const unsigned char* line = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      const bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (line[x / 8] >> (7 - x % 8)) & 1
                                                               : line[x] >= 128;
      row += ink ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

// Takes the contours `dropped` out of a loaded outline.
void drop_contours(FT_Outline& outline, const std::set<int>& dropped) {
  int points = 0;
  int contours = 0;
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int last = outline.contours[c];
    if (!dropped.contains(c)) {
      for (int p = first; p <= last; ++p, ++points) {
        outline.points[points] = outline.points[p];
        outline.tags[points] = outline.tags[p];
      }
      outline.contours[contours++] =
          static_cast<std::remove_reference_t<decltype(outline.contours[0])>>(points - 1);
    }
    first = last + 1;
  }
  outline.n_points = static_cast<decltype(outline.n_points)>(points);
  outline.n_contours = static_cast<decltype(outline.n_contours)>(contours);
}

// The pedantic load's error from `checked`, and the glyph as FreeType shows
// it from `shown`: a pedantic error in the font's prep program stays with
// the size it ran for, so the two loads do not share a face.
Json render(FT_Face checked, FT_Face shown, FT_UInt gid, const std::set<int>& dropped, bool mono) {
  Json out;
  const FT_Int32 target = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
  out["error"] = FT_Load_Glyph(checked, gid, FT_LOAD_PEDANTIC | FT_LOAD_NO_BITMAP | target);
  if (FT_Load_Glyph(shown, gid, FT_LOAD_NO_BITMAP | target) != 0)
    return out;
  drop_contours(shown->glyph->outline, dropped);
  if (FT_Render_Glyph(shown->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
    return out;
  out["left"] = shown->glyph->bitmap_left;
  out["top"] = shown->glyph->bitmap_top;
  out["rows"] = rows_of(shown->glyph->bitmap);
  return out;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: turkify_ft_hinting FONT FIRST_PPEM LAST_PPEM GID...\n";
    return 64;
  }
  const int first = std::atoi(argv[2]);
  const int last = std::atoi(argv[3]);
  Json result = Json::object();
  for (FT_UInt version : {TT_INTERPRETER_VERSION_35, TT_INTERPRETER_VERSION_40}) {
    FT_Library library = nullptr;
    FT_Face checked = nullptr;
    FT_Face shown = nullptr;
    if (FT_Init_FreeType(&library) != 0)
      return 1;
    FT_Property_Set(library, "truetype", "interpreter-version", &version);
    if (FT_New_Face(library, argv[1], 0, &checked) != 0 ||
        FT_New_Face(library, argv[1], 0, &shown) != 0) {
      std::cerr << "FreeType cannot open " << argv[1] << "\n";
      return 1;
    }
    const std::string name = version == TT_INTERPRETER_VERSION_35 ? "v35" : "v40";
    for (int i = 4; i < argc; ++i) {
      char* rest = nullptr;
      const auto gid = static_cast<FT_UInt>(std::strtoul(argv[i], &rest, 10));
      std::set<int> dropped;
      if (*rest == '-') {
        std::istringstream list(rest + 1);
        for (std::string contour; std::getline(list, contour, ',');)
          dropped.insert(std::atoi(contour.c_str()));
      }
      for (int ppem = first; ppem <= last; ++ppem) {
        FT_Set_Pixel_Sizes(checked, 0, static_cast<FT_UInt>(ppem));
        FT_Set_Pixel_Sizes(shown, 0, static_cast<FT_UInt>(ppem));
        for (bool mono : {true, false})
          result[argv[i]][std::to_string(ppem)][name + (mono ? " mono" : " gray")] =
              render(checked, shown, gid, dropped, mono);
      }
    }
    FT_Done_Face(checked);
    FT_Done_Face(shown);
    FT_Done_FreeType(library);
  }
  std::cout << result.dump() << "\n";
  return 0;
}
