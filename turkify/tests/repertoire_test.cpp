#include <gtest/gtest.h>

#include <set>

#include "repertoire.h"
#include "result_json.h"
#include "turkify/records.h"

namespace turkify {
namespace {

using testing::json_of;

TEST(Repertoire, ListsTheTwelveLettersGroupedByBaseCapitalFirst) {
  std::string letters;
  for (const TurkishChar& c : TURKISH_CHARS) {
    letters += c.letter;
  }
  EXPECT_EQ(letters, "ÇçĞğİıÖöŞşÜü");
}

TEST(Repertoire, RecipesFollowTheLetterOrderAndNameEachBase) {
  const std::uint32_t bases[] = {'C', 'c', 'G', 'g', 'I', 'i', 'O', 'o', 'S', 's', 'U', 'u'};
  for (std::size_t i = 0; i < RECIPES.size(); ++i) {
    SCOPED_TRACE(TURKISH_CHARS[i].glyph_name);
    EXPECT_EQ(RECIPES[i].cp, TURKISH_CHARS[i].cp);
    EXPECT_EQ(RECIPES[i].base_cp, bases[i]);
    EXPECT_EQ(RECIPES[i].capital, i % 2 == 0);
    EXPECT_EQ(RECIPES[i].mark_kind.has_value(), TURKISH_CHARS[i].cp != 0x0131);
  }
  EXPECT_EQ(find_recipe(0x0130)->mark_kind, MARK_DOTACCENT);
  EXPECT_EQ(find_recipe(0x015F)->mark_kind, MARK_CEDILLA);
  EXPECT_FALSE(find_recipe('A').has_value());
}

TEST(AnalysisRecord, DictOfAnUnopenedFontHasEmptyCharsAndZeroCounts) {
  Analysis a;
  a.path = "/yok/Font.ttf";
  a.message = "Font açılamadı: x";
  EXPECT_EQ(json_of(a).dump(),
            R"j({"path":"/yok/Font.ttf","family":"","format":"","glyph_count":0,)j"
            R"j("can_convert":false,"message":"Font açılamadı: x","chars":[],)j"
            R"j("present":0,"will_create":0,"missing_deps":0})j");
}

TEST(AnalysisRecord, CountsEachStatusButUnsupported) {
  Analysis a;
  a.path = "f.ttf";
  a.family = "F";
  a.format = "TrueType";
  a.glyph_count = 250;
  a.can_convert = true;
  a.chars = {
      {0x011E, "Ğ", "Gbreve", LetterStatus::will_create, "işaret: breve", {}, {}, {}},
      {0x00C7, "Ç", "C.alt", LetterStatus::present, "Zaten var", {}, {}, {}},
      {0x0131, "ı", "dotlessi", LetterStatus::unsupported, "Yalnızca TTF (glyf)", {}, {}, {}},
      {0x00E7, "ç", "ccedilla", LetterStatus::missing_deps, "Sedil bulunamadı", {}, {}, {}}};
  EXPECT_EQ(
      json_of(a).dump(),
      R"j({"path":"f.ttf","family":"F","format":"TrueType","glyph_count":250,)j"
      R"j("can_convert":true,"message":"","chars":[)j"
      R"j({"cp":286,"char":"Ğ","glyph_name":"Gbreve","status":"will_create","detail":"işaret: breve"},)j"
      R"j({"cp":199,"char":"Ç","glyph_name":"C.alt","status":"present","detail":"Zaten var"},)j"
      R"j({"cp":305,"char":"ı","glyph_name":"dotlessi","status":"unsupported","detail":"Yalnızca TTF (glyf)"},)j"
      R"j({"cp":231,"char":"ç","glyph_name":"ccedilla","status":"missing_deps","detail":"Sedil bulunamadı"}],)j"
      R"j("present":1,"will_create":1,"missing_deps":1})j");
}

} // namespace
} // namespace turkify
