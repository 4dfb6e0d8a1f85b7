// The test font builder, checked against fontTools and OTS and by reading its
// own bytes: nothing of the library's reader is used here.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "external_tools.h"
#include "font_builder.h"

namespace sfnt::testing {
namespace {

using Json = nlohmann::ordered_json;

// What fontTools reads from a font, with the derived values it recomputes
// beside the stored ones. The font is compiled again at the end.
constexpr const char* FACTS_SCRIPT = R"PY(
import io, json, sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1], checkChecksums=2)
order = font.getGlyphOrder()
facts = {"tables": sorted(t for t in font.keys() if t != "GlyphOrder"), "glyph_order": order}
if "cmap" in font:
    facts["cmap"] = [{"platform": t.platformID, "encoding": t.platEncID, "format": t.format,
                      "map": sorted([cp, font.getGlyphID(g)] for cp, g in t.cmap.items())}
                     for t in font["cmap"].tables]
if "name" in font:
    facts["names"] = [[r.platformID, r.platEncID, r.langID, r.nameID, r.toUnicode()]
                      for r in font["name"].names]
if "glyf" in font:
    glyf = font["glyf"]
    glyphs = []
    for name in order:
        g = glyf[name]
        entry = {"contours": g.numberOfContours}
        if g.numberOfContours != 0:
            entry["box"] = [g.xMin, g.yMin, g.xMax, g.yMax]
        if g.isComposite():
            comps = []
            for c in g.components:
                xy = [c.x, c.y] if hasattr(c, "x") else [c.firstPt, c.secondPt]
                t = [v for row in c.transform for v in row] if hasattr(c, "transform") else []
                comps.append([c.glyphName] + xy + [c.flags, t])
            entry["components"] = comps
        elif g.numberOfContours > 0:
            entry["points"] = [[x, y, f & 1] for (x, y), f in zip(g.coordinates, g.flags)]
            entry["end_points"] = list(g.endPtsOfContours)
        glyphs.append(entry)
    boxes = []
    for name, entry in zip(order, glyphs):
        g = glyf[name]
        if g.numberOfContours != 0:
            g.recalcBounds(glyf)
            entry["box_recalc"] = [g.xMin, g.yMin, g.xMax, g.yMax]
            boxes.append(entry["box_recalc"])
    facts["glyphs"] = glyphs
    head = font["head"]
    facts["head_box"] = [head.xMin, head.yMin, head.xMax, head.yMax]
    facts["head_box_recalc"] = ([min(b[0] for b in boxes), min(b[1] for b in boxes),
                                 max(b[2] for b in boxes), max(b[3] for b in boxes)]
                                if boxes else [0, 0, 0, 0])
    maxp = font["maxp"]
    fields = ["numGlyphs", "maxPoints", "maxContours", "maxCompositePoints",
              "maxCompositeContours", "maxComponentElements", "maxComponentDepth"]
    facts["maxp"] = [getattr(maxp, f) for f in fields]
    maxp.recalc(font)
    facts["maxp_recalc"] = [getattr(maxp, f) for f in fields]
hhea = font["hhea"]
fields = ["advanceWidthMax", "minLeftSideBearing", "minRightSideBearing", "xMaxExtent"]
facts["hhea"] = [getattr(hhea, f) for f in fields]
hhea.recalc(font)
facts["hhea_recalc"] = [getattr(hhea, f) for f in fields]
facts["hmtx"] = [list(font["hmtx"][n]) for n in order]
facts["post"] = [font["post"].formatType, font["post"].italicAngle]
os2 = font["OS/2"]
facts["os2"] = [os2.version, os2.xAvgCharWidth, os2.usFirstCharIndex, os2.usLastCharIndex]
facts["os2_avg_recalc"] = os2.recalcAvgCharWidth(font)
if "vmtx" in font:
    facts["vmtx"] = [list(font["vmtx"][n]) for n in order]
if "hdmx" in font:
    facts["hdmx"] = {str(ppem): [w[n] for n in order] for ppem, w in font["hdmx"].hdmx.items()}
font.save(io.BytesIO())
print(json.dumps(facts))
)PY";

// Reads a big-endian 32-bit number. Each byte is widened to an unsigned type before its shift,
// since a byte of 0x80 or more shifted by 24 would not fit an int. at() throws on a read past the
// end, so a short font fails the test instead of giving stray values.
std::uint32_t be32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return (std::uint32_t{d.at(at)} << 24) | (std::uint32_t{d.at(at + 1)} << 16) |
         (std::uint32_t{d.at(at + 2)} << 8) | d.at(at + 3);
}
// The bytes are promoted to int, so the shift by 8 cannot overflow; the cast only narrows a value
// that already fits 16 bits.
std::uint16_t be16(const std::vector<std::uint8_t>& d, std::size_t at) {
  return static_cast<std::uint16_t>((d.at(at) << 8) | d.at(at + 1));
}

// Sets every field that the short {"A", 0, 0} form leaves at its default. The transform holds no
// numbers, or 1, 2 or 4 of them. The flags decide what x and y mean: with bit 0x0002 they are an
// offset, without it they are point numbers.
Component component(const std::string& name, int x, int y, std::vector<double> transform,
                    std::uint16_t flags) {
  Component c;
  c.glyph_name = name;
  c.x = x;
  c.y = y;
  c.transform = std::move(transform);
  c.flags = flags;
  return c;
}

// Three letters, a space, a mark and two composites: the usual test font.
FontBuilder letters() {
  // The order of the calls fixes the glyph ids the tests rely on: .notdef is 0, then A 1, B 2,
  // space 3, acutecomb 4 and Aacute 5. Append new glyphs in the tests rather than here, or the
  // expected maps and indexes shift.
  FontBuilder b;
  b.rect_glyph("A", 10, 0, 490, 700)
      .rect_glyph("B", 60, 0, 460, 700, 520)
      .empty_glyph("space", 250)
      .rect_glyph("acutecomb", 200, 750, 300, 850, 0)
      .composite("Aacute", {{"A", 0, 0}, {"acutecomb", 35, 10}})
      .map(0x20, "space")
      .map(0x41, "A")
      .map(0x42, "B")
      .map(0xC1, "Aacute");
  return b;
}

// What one case should read back as. It is written by hand, so it does not depend on values the
// builder computes.
struct Expected {
  std::vector<std::string> glyph_order; // empty when post 3 stores none
  std::map<std::uint32_t, int> map;     // of every Unicode subtable
  // Platform, encoding, language, name id and text, in the order the font stores the records.
  std::vector<std::tuple<int, int, int, int, std::string>> names;
};

// One row of the table-driven test. The label also becomes the name of the font file, so it has to
// be unique and usable as a file name.
struct Case {
  const char* label;
  // A function rather than a finished builder, so that the font is only set up inside the loop,
  // where a failure is traced to its label.
  std::function<FontBuilder()> make;
  Expected expected;
};

// The script writes each subtable as [code point, glyph id] pairs, because keys of a JSON object
// would turn into strings.
std::map<std::uint32_t, int> map_of(const Json& subtable) {
  std::map<std::uint32_t, int> out;
  for (const auto& e : subtable["map"])
    out[e[0].get<std::uint32_t>()] = e[1].get<int>();
  return out;
}

// Compares the values the builder stored with those fontTools derives from the outlines and
// metrics. The facts are const, so a missing key is not created on access: the font must have the
// tables read here, glyf among them.
void expect_consistent(const Json& facts) {
  EXPECT_EQ(facts["maxp"], facts["maxp_recalc"]);
  EXPECT_EQ(facts["hhea"], facts["hhea_recalc"]);
  EXPECT_EQ(facts["head_box"], facts["head_box_recalc"]);
  for (const auto& g : facts["glyphs"]) {
    // Glyphs without contours, such as space, have no box in the facts, and then no recalculated
    // one either.
    if (g.contains("box")) {
      EXPECT_EQ(g["box"], g["box_recalc"]);
    }
  }
  // Index 1 of the os2 facts is xAvgCharWidth.
  EXPECT_EQ(facts["os2"][1], facts["os2_avg_recalc"]);
}

class FontBuilderOracles : public ::testing::Test {
protected:
  // A skip in SetUp also keeps the test body from running, so the tests below can count on both
  // tools.
  void SetUp() override {
    if (!fonttools_available() || !ots_available())
      GTEST_SKIP() << "fontTools (/usr/bin/python3) or ots-sanitize is not installed";
  }
  // Runs both checks on one font: OTS has to accept it, then the script reads it. A refusal by OTS
  // is an EXPECT, since ASSERT cannot be used in a function that returns a value; the script
  // therefore still runs and may tell more.
  Json facts_of(const std::vector<std::uint8_t>& font, const std::string& label) {
    const auto path = m_dir.write(label + ".ttf", font);
    std::string ots_output;
    EXPECT_TRUE(ots_accepts(path, &ots_output)) << label << ": " << ots_output;
    return run_fonttools_script(FACTS_SCRIPT, {path.string()});
  }
  TempDir m_dir;
};

TEST_F(FontBuilderOracles, FontsPassOtsAndReadBackInFontTools) {
  // The position in this list is the glyph id, which is what the map below refers to: 0x20 gives
  // 3, the place of "space".
  const std::vector<std::string> order{".notdef", "A", "B", "space", "acutecomb", "Aacute"};
  const std::map<std::uint32_t, int> map{{0x20, 3}, {0x41, 1}, {0x42, 2}, {0xC1, 5}};
  const std::vector<std::tuple<int, int, int, int, std::string>> default_names{
      {3, 1, 0x409, 1, "Test Sans"}, {3, 1, 0x409, 4, "Test Sans"}, {3, 1, 0x409, 6, "TestSans"}};
  // The same map with a code point above 0xFFFF, which format 4 cannot hold and format 12 can.
  auto high_map = map;
  high_map[0x1F600] = 2;

  const std::vector<Case> cases{
      {"default", [] { return FontBuilder(); }, {{".notdef"}, {}, default_names}},
      {"letters", letters, {order, map, default_names}},
      {"long_loca_post3",
       [] { return letters().long_loca().post_format(3).italic_angle(-12.5); },
       {{}, map, default_names}},
      {"vertical_hdmx",
       [] {
         // The expectations do not cover vmtx and hdmx; this case shows that a font with them
         // passes OTS and is read and compiled again by fontTools. The sizes are deliberately out
         // of order.
         return letters().vertical_metrics().hdmx({20, 9, 12});
       },
       {order, map, default_names}},
      {"cmap_formats",
       [] {
         // Each triple is platform, encoding and format. All five subtables come from one map, and
         // the loop below cuts the expected map down to what each format can hold.
         return letters()
             .map(0x1F600, "B")
             .cmap_subtables({{3, 10, 12}, {0, 3, 4}, {1, 0, 0}, {3, 1, 4}, {0, 4, 12}});
       },
       {order, high_map, default_names}},
      {"names",
       [] {
         // One name given by hand replaces the whole default set, which is why id 6 is not
         // expected below. Id 1 appears three times without clashing, as the platforms differ, and
         // the records are expected sorted by platform and not in the order of the calls.
         return letters()
             .name(1, "Deneme Şğİı")
             .name(4, "Deneme Şğİı Kalın")
             .name(1, "Deneme ı", 1, 0, 0)
             .name(1, "Emoji \U0001F600", 0, 4, 0);
       },
       {order,
        map,
        {{0, 4, 0, 1, "Emoji \U0001F600"},
         {1, 0, 0, 1, "Deneme ı"},
         {3, 1, 0x409, 1, "Deneme Şğİı"},
         {3, 1, 0x409, 4, "Deneme Şğİı Kalın"}}}},
      {"transforms_and_words",
       [] {
         // Point matching: point 2 of the first component meets point 0.
         const Component matched = component("acutecomb", 2, 0, {}, 0x0000);
         // Flag 0x0002 marks offsets, 0x0004 rounding to the grid and 0x0200 the component whose
         // metrics are used. The offsets 300 and 1000 do not fit a signed byte and need words,
         // while -5 and 3 fit bytes.
         return letters()
             .composite("scaled",
                        {component("A", 300, -200, {0.5}, 0x0002),
                         component("B", -5, 3, {1.5, 0.75}, 0x0002),
                         component("acutecomb", 1000, 0, {0, 1, -1, 0}, 0x0006)},
                        900)
             .composite("matched", {component("A", 0, 0, {}, 0x0202), matched})
             .units_per_em(2048);
       },
       {{".notdef", "A", "B", "space", "acutecomb", "Aacute", "scaled", "matched"},
        map,
        default_names}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const FontBuilder builder = c.make();
    const Json facts = facts_of(builder.build(), c.label);
    expect_consistent(facts);
    // Empty for post format 3, where fontTools has to make up the names and there is nothing to
    // compare.
    if (!c.expected.glyph_order.empty()) {
      EXPECT_EQ(facts["glyph_order"].get<std::vector<std::string>>(), c.expected.glyph_order);
    }
    // A font without a cmap gives an empty array here, so the loop is passed over.
    for (const auto& sub : facts.value("cmap", Json::array())) {
      const bool mac = sub["platform"] == 1;
      auto want = c.expected.map;
      // The cut goes by format, not platform. With 0x1F600 in the map, format 0 and format 4 lose
      // that entry and format 12 keeps it; 0xC1 stays in all three. The comparison is exact, so a
      // surplus mapping fails as well.
      std::erase_if(want, [&](const auto& e) {
        return (sub["format"] == 0 && e.first > 0xFF) || (sub["format"] == 4 && e.first > 0xFFFF);
      });
      EXPECT_EQ(map_of(sub), want) << "subtable " << sub["platform"] << "/" << sub["encoding"]
                                   << (mac ? " (Mac, code points < 256)" : "");
    }
    // Compared as a vector, so the order of the records is checked along with their contents.
    std::vector<std::tuple<int, int, int, int, std::string>> names;
    for (const auto& r : facts["names"])
      names.emplace_back(r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>(),
                         r[4].get<std::string>());
    EXPECT_EQ(names, c.expected.names);
  }
}

TEST_F(FontBuilderOracles, GlyphsReadBackAsGiven) {
  FontBuilder b = letters();
  // Becomes glyph 6, after the six of letters(). The control point at x = -400 lies off the curve
  // but still counts for the box, which is why xMin is -400.
  b.simple_glyph("curvy",
                 {{{0, 0, true}, {300, 0, false}, {300, 300, true}, {-400, 400, false}},
                  rect(1000, -300, 1200, 900)},
                 1300);
  // Becomes glyph 7. Its left side bearing comes from the transformed parts: A starts at 10 * 0.5
  // + 300 = 305, B at 60 * 1.5 - 5 = 85 and the turned acutecomb at 1000 - 850 = 150, so 85 is
  // expected.
  b.composite("scaled", {component("A", 300, -200, {0.5}, 2), component("B", -5, 3, {1.5, 0.75}, 2),
                         component("acutecomb", 1000, 0, {0, 1, -1, 0}, 6)});
  const Json facts = facts_of(b.build(), "glyphs");
  const auto& glyphs = facts["glyphs"];
  // Fatal, because the fixed indexes below would otherwise run past the end of the array.
  ASSERT_EQ(glyphs.size(), 8u);

  const auto& curvy = glyphs[6];
  EXPECT_EQ(curvy["contours"], 2);
  // Indexes of the last point of each contour: two contours of four points end at 3 and 7.
  EXPECT_EQ(curvy["end_points"], Json::parse("[3, 7]"));
  // The third number is 1 for a point on the curve and 0 for a control point.
  EXPECT_EQ(curvy["points"], Json::parse(R"([[0,0,1],[300,0,0],[300,300,1],[-400,400,0],
      [1000,-300,1],[1200,-300,1],[1200,900,1],[1000,900,1]])"));
  EXPECT_EQ(curvy["box"], Json::parse("[-400, -300, 1200, 900]"));

  EXPECT_EQ(glyphs[3]["contours"], 0); // space
  const auto& aacute = glyphs[5];
  // A contour count of -1 marks a composite glyph.
  EXPECT_EQ(aacute["contours"], -1);
  // ROUND_XY_TO_GRID, and USE_MY_METRICS on the first (fontTools keeps the
  // flags other than those that say how the record is laid out).
  EXPECT_EQ(aacute["components"], Json::parse(R"([["A",0,0,516,[]],["acutecomb",35,10,4,[]]])"));
  // A spans 10 to 490 and 0 to 700; the accent, moved by (35, 10), spans 235 to 335 and 760 to
  // 860. Only the top edge therefore grows, to 860.
  EXPECT_EQ(aacute["box"], Json::parse("[10, 0, 490, 860]"));

  // Transforms of 1, 2 and 4 numbers, a word-sized offset.
  EXPECT_EQ(glyphs[7]["components"], Json::parse(R"([["A",300,-200,0,[0.5,0,0,0.5]],
      ["B",-5,3,0,[1.5,0,0,0.75]],["acutecomb",1000,0,4,[0,1,-1,0]]])"));

  // Metrics: lsb defaults to xMin, 0 for the empty glyph.
  EXPECT_EQ(facts["hmtx"], Json::parse("[[500,50],[500,10],[520,60],[250,0],[0,200],[500,10],"
                                       "[1300,-400],[500,85]]"));
}

TEST_F(FontBuilderOracles, RemovedAndRawTablesAreWrittenAsAsked) {
  const std::vector<std::uint8_t> kern{0, 0, 0, 0}; // version 0, no subtables
  // hdmx is asked for first and then removed, so its absence shows that without_table wins over
  // the earlier call.
  const Json facts = facts_of(
      letters().vertical_metrics().hdmx({12}).without_table("hdmx").raw_table("kern", kern).build(),
      "raw");
  const auto tables = facts["tables"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(tables.begin(), tables.end(), "kern"), tables.end());
  EXPECT_NE(std::find(tables.begin(), tables.end(), "vmtx"), tables.end());
  EXPECT_EQ(std::find(tables.begin(), tables.end(), "hdmx"), tables.end());

  const auto no_name = letters().no_name_table().no_cmap().build();
  // Goes straight to the script, without facts_of, so OTS is not asked about a font lacking these
  // two tables. The script looks for both before reading them.
  const auto path = m_dir.write("bare.ttf", no_name);
  const Json bare = run_fonttools_script(FACTS_SCRIPT, {path.string()});
  const auto bare_tables = bare["tables"].get<std::vector<std::string>>();
  EXPECT_EQ(std::count(bare_tables.begin(), bare_tables.end(), "name"), 0);
  EXPECT_EQ(std::count(bare_tables.begin(), bare_tables.end(), "cmap"), 0);
}

// The directory and checksums, read from the bytes.
TEST(FontBuilder, WritesSortedDirectoryWithRightChecksums) {
  FontBuilder b = letters();
  // Five bytes are not a multiple of four, so TEST exercises both the padding and the unpadded
  // length in the directory.
  b.vertical_metrics().hdmx({12}).raw_table("TEST", {1, 2, 3, 4, 5});
  const auto font = b.build();
  const auto layout = b.table_layout();

  ASSERT_GE(font.size(), 12u);
  EXPECT_EQ(be32(font, 0), 0x00010000u);
  const std::uint16_t count = be16(font, 4);
  ASSERT_EQ(count, layout.size());
  EXPECT_EQ(count, 14);          // ten always, vhea, vmtx, hdmx and TEST
  // The search fields follow from the 14 tables: the largest power of two within 14 is 8, or 2 to
  // the 3rd, giving 128 and 3, and 14 * 16 - 128 = 96 remains.
  EXPECT_EQ(be16(font, 6), 128); // 16 * 8
  EXPECT_EQ(be16(font, 8), 3);
  EXPECT_EQ(be16(font, 10), count * 16 - 128);

  std::string previous;
  for (std::size_t i = 0; i < count; ++i) {
    // Records of 16 bytes follow the 12-byte header: tag at 0, checksum at 4, offset at 8 and
    // length at 12.
    const std::size_t rec = 12 + 16 * i;
    const std::string tag(font.begin() + static_cast<long>(rec),
                          font.begin() + static_cast<long>(rec) + 4);
    // Strictly less, so a repeated tag fails too. The empty string sorts before the first tag.
    EXPECT_LT(previous, tag);
    previous = tag;
    const std::uint32_t offset = be32(font, rec + 8), length = be32(font, rec + 12);
    ASSERT_TRUE(layout.contains(tag)) << tag;
    EXPECT_EQ(layout.at(tag), std::make_pair(offset, length)) << tag;
    EXPECT_EQ(offset % 4, 0u) << tag;
    ASSERT_LE(offset + length, font.size()) << tag;
    std::uint32_t sum = 0;
    // The length is rounded up to whole words and bytes beyond it count as zero. TEST gives
    // 0x01020304 + 0x05000000 = 0x06020304. The sum wraps at 32 bits, as the checksum is defined.
    for (std::size_t k = 0; k < (length + 3) / 4 * 4; k += 4) {
      std::uint32_t word = 0;
      for (std::size_t j = 0; j < 4; ++j)
        word = (word << 8) | (k + j < length ? font[offset + k + j] : 0);
      sum += word;
    }
    // The word at 8 in head is the adjustment for the whole file, which the table's own checksum
    // counts as zero.
    if (tag == "head")
      sum -= be32(font, offset + 8);
    EXPECT_EQ(be32(font, rec + 4), sum) << tag;
  }
  EXPECT_EQ(layout.at("TEST").second, 5u);
  const auto test_offset = layout.at("TEST").first;
  EXPECT_EQ(std::vector<std::uint8_t>(font.begin() + test_offset, font.begin() + test_offset + 5),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));

  // With the adjustment in head included, all words of the file must add up to this constant. be32
  // would throw if the file did not end on a word boundary.
  std::uint32_t whole = 0;
  for (std::size_t k = 0; k < font.size(); k += 4)
    whole += be32(font, k);
  EXPECT_EQ(whole, 0xB1B0AFBAu);
}

TEST(FontBuilder, SharesTrailingAdvancesInHmtx) {
  // Glyphs after the last change of advance keep only their side bearing.
  FontBuilder b;
  b.rect_glyph("a", 0, 0, 100, 100, 600).rect_glyph("b", 0, 0, 100, 100, 600);
  const auto font = b.build();
  const auto layout = b.table_layout();
  const auto hhea = layout.at("hhea").first;
  // The count of full metrics is at 34 in hhea. Two full entries of 4 bytes and one lone bearing
  // of 2 make the 10 bytes expected of hmtx.
  EXPECT_EQ(be16(font, hhea + 34), 2); // .notdef 500, then a and b at 600
  EXPECT_EQ(layout.at("hmtx").second, 2u * 4 + 2);
}

TEST(FontBuilder, RejectsWhatNoFontCanHold) {
  // A code point mapped to a glyph that was never added.
  EXPECT_THROW(FontBuilder().map(0x41, "missing").build(), std::invalid_argument);
  // A composite that contains itself has no finite outline.
  EXPECT_THROW(FontBuilder().composite("loop", {{"loop", 0, 0}}).build(), std::invalid_argument);
  // The two name cases have no build() call: name() itself has to refuse text it cannot encode for
  // the platform and encoding given.
  EXPECT_THROW(FontBuilder().name(1, "Ş", 1, 1, 0), std::invalid_argument);
  EXPECT_THROW(FontBuilder().name(1, "\u0416", 1, 0, 0), std::invalid_argument); // not Mac Roman
}

} // namespace
} // namespace sfnt::testing
