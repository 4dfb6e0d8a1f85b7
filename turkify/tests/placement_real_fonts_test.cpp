// Placement as the font would, on real fonts whose letters it used to miss:
// each letter is taken out of the character map, built again, and its mark
// must lie within 2 % of the em of the designer's (box centres on both
// axes). Fonts of Debian packages and of the developers' set; a font that
// is not installed is skipped, and the test says so when none is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion.h"
#include "repertoire.h"
#include "result_print.h"
#include "sfnt/pen.h"
#include "test_fonts.h"

namespace turkify {
namespace {

using Json = nlohmann::ordered_json;

constexpr double TOLERANCE = 0.02; // of the em

// The letters taken out: all twelve.
const std::vector<std::uint32_t> TURKISH{0x00C7, 0x00E7, 0x011E, 0x011F, 0x0130, 0x0131,
                                         0x00D6, 0x00F6, 0x015E, 0x015F, 0x00DC, 0x00FC};

struct Centre {
  double x = 0;
  double y = 0;
};

// The centre of the box of a composite's components but its base, each at
// its offset.
std::optional<Centre> mark_centre(const sfnt::Font& font, const std::string& glyph,
                                  const std::string& base) {
  const sfnt::Glyph& composite = font.glyph(glyph);
  std::optional<std::array<double, 4>> box;
  bool base_seen = false;
  for (const sfnt::Component& component : composite.components) {
    if (component.glyph_name == base && !base_seen) {
      base_seen = true;
      continue;
    }
    sfnt::BoundsPen pen;
    font.draw_glyph(component.glyph_name, pen);
    const auto b = pen.bounds();
    if (!b || (*b)[2] <= (*b)[0] || (*b)[3] <= (*b)[1]) {
      continue; // an empty helper glyph
    }
    const std::array<double, 4> moved{(*b)[0] + component.x, (*b)[1] + component.y,
                                      (*b)[2] + component.x, (*b)[3] + component.y};
    if (!box) {
      box = moved;
    }
    box = std::array<double, 4>{std::min((*box)[0], moved[0]), std::min((*box)[1], moved[1]),
                                std::max((*box)[2], moved[2]), std::max((*box)[3], moved[3])};
  }
  if (!box) {
    return std::nullopt;
  }
  return Centre{((*box)[0] + (*box)[2]) / 2, ((*box)[1] + (*box)[3]) / 2};
}

// The font with the letters mapped to glyph 0, which the map leaves out.
sfnt::Font without_turkish(sfnt::Font font) {
  const std::string notdef = font.glyph_order().at(0);
  const auto subtables = font.cmap_subtables();
  for (std::size_t index = 0; index < subtables.size(); ++index) {
    if (!subtables[index].is_unicode) {
      continue;
    }
    for (const std::uint32_t cp : TURKISH) {
      if (font.cmap_subtable_map(index).contains(cp)) {
        font.set_cmap_entry(index, cp, notdef);
      }
    }
  }
  return font;
}

struct Case {
  std::filesystem::path font;
  std::string letter;
  std::string mark;   // the mark glyph expected, or empty
  bool across = true; // whether the centre's x is checked, not only its y
};

TEST(RealFontPlacement, PutsTheMarksTheFontUsedToMissWhereItsDesignerDid) {
  const std::filesystem::path debian = "/usr/share/fonts/truetype";
  const std::filesystem::path shared = KETRILO_SHARED_FONTS_DIR;
  const std::vector<Case> cases{
      // The capital form of the dot, from GSUB `case` and by its name.
      {debian / "crosextra/Caladea-Regular.ttf", "İ", "uni0307.case"},
      {debian / "dejavu/DejaVuSansMono.ttf", "İ", "uni0307.case"},
      {debian / "dejavu/DejaVuSans.ttf", "İ", "Dotaccent"},
      // ţ's cedilla lies off its own anchor: not carried to c and s.
      {debian / "dejavu/DejaVuSansMono.ttf", "ç", ""},
      {debian / "dejavu/DejaVuSansMono.ttf", "ş", ""},
      // g's ear.
      {debian / "lato/Lato-Regular.ttf", "ğ", ""},
      // An italic whose post and hhea say upright.
      {debian / "tuffy/Tuffy_Bold_Italic.ttf", "İ", ""},
      {debian / "tuffy/Tuffy_Bold_Italic.ttf", "Ü", ""},
      {debian / "tuffy/Tuffy_Bold_Italic.ttf", "ü", ""},
      // Ç's cedilla from ţ by its offset from t's foot; A taller than O
      // (Ö's height: its designer centres its dieresis 2 % left of the
      // marks of Ò Ó Ô Õ, where the placement now centres it).
      {shared / "GNUTypewriter.ttf", "Ç", ""},
      {shared / "GNUTypewriter.ttf", "Ö", "", false},
      // The dot at the height of Ė's, where the anchors of the combining
      // dot put it higher or lower than the designer.
      {debian / "liberation2/LiberationSerif-Regular.ttf", "İ", "dotaccent"},
      {debian / "freefont/FreeSerif.ttf", "İ", "dotaccent"},
      {debian / "freefont/FreeMono.ttf", "İ", "dotaccent"},
      // Ţ's comma below is no cedilla; the spacing cedilla keeps its height
      // where only the combining one has anchors.
      {debian / "liberation2/LiberationMono-Regular.ttf", "ç", "cedilla"},
      {debian / "liberation2/LiberationMono-Bold.ttf", "Ç", "cedilla"},
      {debian / "liberation2/LiberationMono-Italic.ttf", "Ş", "cedilla"},
      // u's anchor copied from U, at the capitals' height.
      {debian / "liberation2/LiberationSans-Bold.ttf", "ü", ""},
      // Centred where the designer's Ĝ Ġ, ĝ ġ or û ũ ū centre their marks.
      {debian / "open-sans/OpenSans-ExtraBold.ttf", "Ğ", ""},
      {debian / "freefont/FreeMonoOblique.ttf", "ğ", ""},
      {shared / "NotoSerif-Regular-latin1-spacing.ttf", "ü", ""},
      // No ă to lend its height: ò ó ô õ ù ú û set their marks at 0.
      {shared / "Vera.ttf", "ğ", ""},
  };
  int measured = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font.filename().string() + " " + c.letter);
    if (!std::filesystem::exists(c.font)) {
      continue;
    }
    const sfnt::Font source = sfnt::Font::open(c.font);
    const sfnt::CodepointMap cmap = *source.best_unicode_map();
    const auto letter = std::find_if(TURKISH_CHARS.begin(), TURKISH_CHARS.end(),
                                     [&](const TurkishChar& t) { return t.letter == c.letter; });
    ASSERT_NE(letter, TURKISH_CHARS.end());
    const std::uint32_t cp = letter->cp;
    const std::string base = cmap.at(find_recipe(cp).value().base_cp);
    const auto designer = mark_centre(source, cmap.at(cp), base);
    ASSERT_TRUE(designer);

    const ConvertedFont converted = convert(without_turkish(sfnt::Font::open(c.font)), "out.ttf",
                                            true, true, " TR", Placement::font);
    const sfnt::Font result = sfnt::Font::from_bytes(converted.bytes);
    // The created letter by the result's own map: a font whose post table
    // stores no names reads the new glyph under a name of its own.
    const auto result_map = result.best_unicode_map();
    ASSERT_TRUE(result_map && result_map->contains(cp))
        << ::testing::PrintToString(converted.result);
    const std::string glyph = result_map->at(cp);
    const std::string result_base = result_map->at(find_recipe(cp).value().base_cp);
    const auto ours = mark_centre(result, glyph, result_base);
    ASSERT_TRUE(ours);
    const double limit = TOLERANCE * source.units_per_em();
    if (c.across) {
      EXPECT_LE(std::abs(ours->x - designer->x), limit) << ours->x << " vs " << designer->x;
    }
    EXPECT_LE(std::abs(ours->y - designer->y), limit) << ours->y << " vs " << designer->y;
    if (!c.mark.empty()) {
      EXPECT_EQ(result.glyph(glyph).components.at(1).glyph_name, c.mark);
    }
    ++measured;
  }
  if (measured == 0) {
    GTEST_SKIP() << "none of the fonts is installed (fonts-crosextra-caladea, fonts-dejavu-core, "
                    "fonts-freefont-ttf, fonts-lato, fonts-liberation2, fonts-open-sans, "
                    "fonts-tuffy) and "
                 << testing::NO_SHARED_FONTS;
  }
}

} // namespace
} // namespace turkify
