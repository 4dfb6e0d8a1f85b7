/*
 * Checks that the table of Turkish letters and the table of recipes that build them agree entry by
 * entry, and that an analysis tallies its letters by status. The two tables are matched by index,
 * so reordering one without the other fails here.
 */
#include <gtest/gtest.h>

#include <set>

#include "repertoire.h"
#include "turkify/records.h"

namespace turkify {
namespace {

TEST(Repertoire, ListsTheTwelveLettersGroupedByBaseCapitalFirst) {
  std::string letters;
  for (const TurkishChar& c : TURKISH_CHARS) {
    letters += c.letter;
  }
  EXPECT_EQ(letters, "ÇçĞğİıÖöŞşÜü");
}

TEST(Repertoire, RecipesFollowTheLetterOrderAndNameEachBase) {
  // One base per letter, at the letter's index. Capitals sit at even indexes: 2 is Ğ on G, 3 is ğ
  // on g.
  const std::uint32_t bases[] = {'C', 'c', 'G', 'g', 'I', 'i', 'O', 'o', 'S', 's', 'U', 'u'};
  for (std::size_t i = 0; i < RECIPES.size(); ++i) {
    SCOPED_TRACE(TURKISH_CHARS[i].glyph_name);
    EXPECT_EQ(RECIPES[i].cp, TURKISH_CHARS[i].cp);
    EXPECT_EQ(RECIPES[i].base_cp, bases[i]);
    EXPECT_EQ(RECIPES[i].capital, i % 2 == 0);
    // ı alone goes without a mark, being its base i less the dot.
    EXPECT_EQ(RECIPES[i].mark_kind.has_value(), TURKISH_CHARS[i].cp != 0x0131);
  }
  EXPECT_EQ(find_recipe(0x0130)->mark_kind, MARK_DOTACCENT);
  EXPECT_EQ(find_recipe(0x015F)->mark_kind, MARK_CEDILLA);
  EXPECT_FALSE(find_recipe('A').has_value());
}

TEST(AnalysisRecord, CountsEachStatus) {
  Analysis a;
  a.chars = {
      {0x011E, "Ğ", "Gbreve", LetterStatus::will_create, "işaret: breve", {}, {}, {}, {}},
      {0x00C7, "Ç", "C.alt", LetterStatus::present, "Zaten var", {}, {}, {}, {}},
      {0x0131, "ı", "dotlessi", LetterStatus::unsupported, "Yalnızca TTF (glyf)", {}, {}, {}, {}},
      {0x00E7, "ç", "ccedilla", LetterStatus::missing_deps, "Sedil bulunamadı", {}, {}, {}, {}},
      {0x00F6, "ö", "odieresis", LetterStatus::present, "Zaten var", {}, {}, {}, {}}};
  EXPECT_EQ(a.count(LetterStatus::present), 2);
  EXPECT_EQ(a.count(LetterStatus::will_create), 1);
  EXPECT_EQ(a.count(LetterStatus::missing_deps), 1);
  EXPECT_EQ(a.count(LetterStatus::unsupported), 1);
  // With no letters the count is zero.
  EXPECT_EQ(Analysis{}.count(LetterStatus::present), 0);
}

} // namespace
} // namespace turkify
