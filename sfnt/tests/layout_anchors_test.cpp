// Reading one mark-to-base attachment, and the hhea caret slope: the values
// the engine places a mark by when it follows the font's own geometry.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "external_tools.h"
#include "font_builder.h"
#include "sfnt/font.h"
#include "sfnt/layout.h"

namespace sfnt::testing {
namespace {

const std::filesystem::path FIXTURES =
    std::filesystem::path(__FILE__).parent_path() / "data" / "layout";
const std::filesystem::path SHARED_FONTS = KETRILO_SHARED_FONTS_DIR;

std::vector<std::uint8_t> gpos_of(const Font& font) {
  const auto bytes = font.table_bytes("GPOS");
  return {bytes.begin(), bytes.end()};
}

std::optional<MarkAnchors> anchors(const Font& font, const std::string& base,
                                   const std::string& mark) {
  return mark_to_base_anchors(font.table_bytes("GPOS"), *font.glyph_id(base), *font.glyph_id(mark));
}

// The fixtures' mark lookup: acutecomb has its anchor at (0, 500) in class
// TOP; each base letter has one for TOP. Plain and behind Extension lookups.
TEST(MarkToBaseAnchors, ReadsTheAttachmentOfCoveredBaseAndMark) {
  for (const char* file : {"gpos_pairs_marks.ttf", "gpos_extension.ttf"}) {
    SCOPED_TRACE(file);
    const Font font = Font::open(FIXTURES / file);
    const struct {
      const char* base;
      const char* mark;
      std::optional<MarkAnchors> expected;
    } cases[] = {
        {"C", "acutecomb", MarkAnchors{300, 720, 0, 500}},
        {"U", "acutecomb", MarkAnchors{330, 724, 0, 500}},
        {"i", "acutecomb", MarkAnchors{120, 760, 0, 500}},
        {"A", "acutecomb", std::nullopt}, // no base record
        {"C", "G", std::nullopt},         // G is no mark
        {"acutecomb", "acutecomb", std::nullopt},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.base) + " + " + c.mark);
      EXPECT_EQ(anchors(font, c.base, c.mark), c.expected);
    }
  }
}

// A clone given a base anchor of its own takes the mark there; without one,
// or for a mark the subtable does not cover, it takes its model's.
TEST(MarkToBaseAnchors, CloneTakesMarksAtTheBaseAnchorItIsGiven) {
  for (const char* file : {"gpos_pairs_marks.ttf", "gpos_extension.ttf"}) {
    SCOPED_TRACE(file);
    const Font font = Font::open(FIXTURES / file);
    const std::uint16_t clone = *font.glyph_id("A"); // no base record of its own
    const std::uint16_t i = *font.glyph_id("i");
    const std::uint16_t acute = *font.glyph_id("acutecomb");
    const std::uint16_t not_a_mark = *font.glyph_id("G");
    const struct {
      std::vector<BaseAnchor> given;
      MarkAnchors expected;
    } cases[] = {
        {{}, MarkAnchors{120, 760, 0, 500}},
        {{{acute, 120, 520}}, MarkAnchors{120, 520, 0, 500}},
        {{{acute, -40, 480}, {acute, 120, 900}}, MarkAnchors{-40, 480, 0, 500}}, // the first
        {{{not_a_mark, 120, 520}}, MarkAnchors{120, 760, 0, 500}},
    };
    for (const auto& c : cases) {
      const std::vector<GlyphClone> clones{{clone, i, c.given}};
      const auto gpos = clone_in_gpos(font.table_bytes("GPOS"), clones);
      ASSERT_TRUE(gpos);
      EXPECT_EQ(mark_to_base_anchors(*gpos, clone, acute), c.expected);
      EXPECT_EQ(mark_to_base_anchors(*gpos, i, acute), (MarkAnchors{120, 760, 0, 500}));
    }
  }
}

// Cut or broken tables give none (or, cut past the records read, the same
// answer), never an error or a read past the end.
TEST(MarkToBaseAnchors, DamagedTablesGiveNoneOrTheSameAnswer) {
  const Font font = Font::open(FIXTURES / "gpos_extension.ttf");
  const std::vector<std::uint8_t> gpos = gpos_of(font);
  const std::uint16_t base = *font.glyph_id("C");
  const std::uint16_t mark = *font.glyph_id("acutecomb");
  const auto whole = mark_to_base_anchors(gpos, base, mark);
  ASSERT_TRUE(whole);
  for (std::size_t size = 0; size < gpos.size(); ++size) {
    const std::vector<std::uint8_t> cut(gpos.begin(), gpos.begin() + size);
    const auto found = mark_to_base_anchors(cut, base, mark);
    if (found) {
      EXPECT_EQ(*found, *whole) << "cut to " << size;
    }
  }
  for (std::size_t at = 0; at < gpos.size(); ++at) {
    std::vector<std::uint8_t> broken = gpos;
    broken[at] ^= 0xFF;
    EXPECT_NO_THROW((void)mark_to_base_anchors(broken, base, mark)) << "byte " << at;
  }
  EXPECT_FALSE(mark_to_base_anchors({}, base, mark));
}

// fontTools walks the same lookups over real fonts: for each
// base letter and each glyph of any mark coverage, the first attachment.
constexpr const char* FIRST_ATTACHMENTS = R"(
import json, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
if "GPOS" not in font or not font["GPOS"].table.LookupList:
    print("[]"); sys.exit()
cmap = font.getBestCmap() or {}
bases = sorted({cmap[cp] for cp in list(range(0x41, 0x5B)) + list(range(0x61, 0x7B)) if cp in cmap})
subtables = []
for lookup in font["GPOS"].table.LookupList.Lookup:
    for st in lookup.SubTable:
        if lookup.LookupType == 9:
            if st.ExtensionLookupType != 4: continue
            st = st.ExtSubTable
        elif lookup.LookupType != 4: continue
        subtables.append(st)
marks = sorted({g for st in subtables for g in st.MarkCoverage.glyphs})
out = []
for b in bases:
    for m in marks:
        found = None
        for st in subtables:
            if m not in st.MarkCoverage.glyphs or b not in st.BaseCoverage.glyphs: continue
            rec = st.MarkArray.MarkRecord[st.MarkCoverage.glyphs.index(m)]
            anchor = st.BaseArray.BaseRecord[st.BaseCoverage.glyphs.index(b)].BaseAnchor[rec.Class]
            if anchor is None: continue
            found = [anchor.XCoordinate, anchor.YCoordinate, rec.MarkAnchor.XCoordinate, rec.MarkAnchor.YCoordinate]
            break
        out.append([b, m, found])
print(json.dumps(out))
)";

// The test fonts with mark lookups, and the developers' set when it is there.
std::vector<std::filesystem::path> real_fonts() {
  const std::filesystem::path testdata = std::filesystem::path(KETRILO_TESTDATA_DIR) / "fonts";
  std::vector<std::filesystem::path> fonts{testdata / "DejaVuSans-latin-marks.ttf",
                                           testdata / "DejaVuSans-Oblique-latin-marks.ttf"};
  if (std::filesystem::is_directory(SHARED_FONTS)) {
    for (const auto& entry : std::filesystem::directory_iterator(SHARED_FONTS)) {
      if (entry.path().extension() == ".ttf") {
        fonts.push_back(entry.path());
      }
    }
  }
  return fonts;
}

TEST(MarkToBaseAnchors, AgreeWithFontToolsOnRealFonts) {
  if (!fonttools_available()) {
    GTEST_SKIP() << "fontTools is not installed";
  }
  int attached = 0;
  for (const std::filesystem::path& path : real_fonts()) {
    std::optional<Font> font;
    try {
      font = Font::open(path);
    } catch (const Error&) {
      continue; // the set's damaged files
    }
    if (!font->has_table("GPOS")) {
      continue;
    }
    SCOPED_TRACE(path.filename().string());
    const auto expected = run_fonttools_script(FIRST_ATTACHMENTS, {path.string()});
    for (const auto& row : expected) {
      const auto found = anchors(*font, row[0], row[1]);
      if (row[2].is_null()) {
        EXPECT_FALSE(found) << row[0] << " + " << row[1];
        continue;
      }
      ++attached;
      ASSERT_TRUE(found) << row[0] << " + " << row[1];
      EXPECT_EQ(*found, (MarkAnchors{row[2][0], row[2][1], row[2][2], row[2][3]}))
          << row[0] << " + " << row[1];
    }
  }
  EXPECT_GT(attached, 100);
}

TEST(CaretSlope, IsReadFromHhea) {
  EXPECT_EQ(caret_slope(FontBuilder().rect_glyph("a", 0, 0, 10, 10).open()), (CaretSlope{1, 0}));
  // The builder leans the caret as the angle does: run = tan(12°) x 1000.
  EXPECT_EQ(caret_slope(FontBuilder().rect_glyph("a", 0, 0, 10, 10).italic_angle(-12).open()),
            (CaretSlope{1000, 213}));
}

} // namespace
} // namespace sfnt::testing
