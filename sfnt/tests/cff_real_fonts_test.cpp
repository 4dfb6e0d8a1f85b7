// Real PostScript-flavoured fonts: the project's Prociono, and the CFF fonts
// of Debian's font packages subset to Latin-1 by fontTools when they are
// installed (name-keyed with local and global subroutines, an italic, and a
// CID-keyed one). Every glyph draws as fontTools draws it; glyphs appended
// as base + mark at an offset are checked by OTS, fontTools, FreeType and
// HarfBuzz.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "core_freetype.h"
#include "external_tools.h"
#include "font_files.h"
#include "layout_shaping.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

// Runs the library's CFF reading and writing on real fonts and compares the results with
// independent programs. The suite set-up fills one list of fonts and one temporary directory,
// which the tests share; they loop over the list, draw or change the font, and save changed copies
// in that directory. Python scripts held as strings read the fonts with fontTools and print one
// JSON report, which the C++ side checks value by value. Two of the tests take their changed fonts
// from add_letters, whose records say which glyphs, offsets and code points to look for. Without
// fontTools the tests skip themselves.
const fs::path TESTDATA_FONTS = fs::path(KETRILO_TESTDATA_DIR) / "fonts";

// Debian's CFF fonts: (file, font number in a collection).
const std::vector<std::pair<fs::path, int>> DEBIAN_FONTS = {
    {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0},
    {"/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf", 0},
    {"/usr/share/fonts/opentype/linux-libertine/LinBiolinum_RI.otf", 0},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
};

// The list and the directory are static because subsetting starts a Python process per font. Built
// once for the suite, they serve all its tests, which must therefore leave the listed fonts as
// they are and write copies under other names.
class CffRealFonts : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_dir = new testing::TempDir;
    // Prociono goes in before the fontTools check, so the list is not empty even where nothing
    // else is installed. A Debian font that is missing, or whose subsetting fails, is left out
    // without failing the suite, so what is covered depends on the machine.
    s_fonts.push_back(TESTDATA_FONTS / "Prociono.otf");
    if (!testing::fonttools_available())
      return;
    for (const auto& [source, number] : DEBIAN_FONTS) {
      if (!fs::exists(source))
        continue;
      const fs::path out = s_dir->path() / (source.stem().string() + "-latin1.otf");
      // The two ranges must keep what add_letters combines: S, s, G and i from the first, and
      // U+00B8, U+00B4 and U+00A8 from the second. --notdef-outline keeps the drawing of glyph 0,
      // which would otherwise be emptied and test less.
      const auto run = testing::run_program(
          "/usr/bin/python3",
          {"-m", "fontTools.subset", source.string(), "--unicodes=U+0020-007E,U+00A0-00FF",
           "--font-number=" + std::to_string(number), "--glyph-names", "--notdef-outline",
           "--layout-features=*", "--output-file=" + out.string()});
      if (run.exit_code == 0)
        s_fonts.push_back(out);
    }
  }
  // Clearing the list matters when the suite is run again in one process, as with --gtest_repeat:
  // the set-up appends to it, and old paths would point into the directory of the previous run.
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
    s_fonts.clear();
  }
  static testing::TempDir* s_dir;
  static std::vector<fs::path> s_fonts;
};

testing::TempDir* CffRealFonts::s_dir = nullptr;
std::vector<fs::path> CffRealFonts::s_fonts;

// A macro and not a function, because GTEST_SKIP returns from the function it is expanded in:
// inside a helper it would leave the helper and let the test go on.
#define REQUIRE_FONTTOOLS()                                                                        \
  if (!testing::fonttools_available())                                                             \
  GTEST_SKIP() << "fontTools (Debian's python3-fonttools) is not installed"

// Boxes are stored per path in glyph order, so the position in a list is the glyph number.
// BoundsPen takes the true extremes of curves rather than their control points, and its bounds
// stay None for a glyph that draws nothing.
const std::string BOUNDS_SCRIPT = R"(
import json, sys
from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import BoundsPen
out = {}
for path in sys.argv[1:]:
    font = TTFont(path)
    glyphs = font.getGlyphSet()
    boxes = []
    for name in font.getGlyphOrder():
        pen = BoundsPen(glyphs)
        glyphs[name].draw(pen)
        boxes.append(list(pen.bounds) if pen.bounds else None)
    out[path] = boxes
print(json.dumps(out))
)";

TEST_F(CffRealFonts, EveryGlyphDrawsAsFontToolsDrawsIt) {
  REQUIRE_FONTTOOLS();
  std::vector<std::string> paths;
  for (const fs::path& p : s_fonts)
    paths.push_back(p.string());
  const Json oracle = testing::run_fonttools_script(BOUNDS_SCRIPT, paths);
  for (const fs::path& path : s_fonts) {
    SCOPED_TRACE(path.filename().string());
    const Font font = Font::open(path);
    ASSERT_TRUE(font.has_outlines());
    const Json& boxes = oracle.at(path.string());
    ASSERT_EQ(boxes.size(), font.glyph_count());
    for (std::size_t id = 0; id < boxes.size(); ++id) {
      const std::string& name = font.glyph_order()[id];
      BoundsPen pen;
      font.draw_glyph(name, pen);
      const auto ours = pen.bounds();
      ASSERT_EQ(ours.has_value(), !boxes[id].is_null()) << name;
      if (!ours)
        continue;
      for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR((*ours)[k], boxes[id][k].get<double>(), 1e-3) << name << " " << k;
    }
  }
}

// New glyphs: base + mark at an offset, mapped to private-use code points.
struct Added {
  std::string name, base, mark;
  int dx = 0, dy = 0;
  std::uint32_t code_point = 0;
};

std::vector<Added> add_letters(Font& font) {
  const auto cmap = font.best_unicode_map().value();
  // Base, mark and offset. The offsets take both signs on both axes and include a zero, so a lost
  // sign or swapped axes show up in the comparisons.
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, int, int>> pairs = {
      {'S', 0xB8, 12, -3}, {'s', 0xB8, -40, 0}, {'G', 0xB4, 25, 210}, {'i', 0xA8, -7, 5}};
  std::vector<Added> added;
  for (const auto& [base_cp, mark_cp, dx, dy] : pairs) {
    if (!cmap.contains(base_cp) || !cmap.contains(mark_cp))
      continue;
    Added a{"test.new" + std::to_string(added.size()),
            cmap.at(base_cp),
            cmap.at(mark_cp),
            dx,
            dy,
            0xE000 + static_cast<std::uint32_t>(added.size())};
    Glyph composite;
    // A negative contour count marks a composite, as in the glyf table; the flag on both
    // components makes their numbers an offset instead of a pair of point numbers.
    composite.number_of_contours = -1;
    composite.components = {{a.base, 0, 0, {}, component_flags::ARGS_ARE_XY_VALUES},
                            {a.mark, a.dx, a.dy, {}, component_flags::ARGS_ARE_XY_VALUES}};
    font.put_glyph(a.name, composite);
    font.set_metrics(a.name, font.metrics(a.base));
    // Naming the base as the model matters for a CID-keyed font: the new glyph then goes to the
    // base's font DICT, which the fds check in the next test compares.
    font.set_metrics_model(a.name, a.base);
    font.append_to_glyph_order(a.name);
    for (std::size_t i = 0; i < font.cmap_subtables().size(); ++i)
      if (font.cmap_subtables()[i].is_unicode)
        font.set_cmap_entry(i, a.code_point, a.name);
    added.push_back(a);
  }
  return added;
}

// Every charstring decompiles and draws; each new glyph is its base's
// outline and its mark's moved by the offset, with the base's width; the
// font's own charstrings and subroutines are the source's bytes.
const std::string CHECK_SCRIPT = R"(
import json, sys
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import RecordingPen
source, written = TTFont(sys.argv[1]), TTFont(sys.argv[2])
new = json.loads(sys.argv[3])
def top(font):
    return font["CFF "].cff.topDictIndex[0]
def privates(font):
    t = top(font)
    return [fd.Private for fd in t.FDArray] if hasattr(t, "FDArray") else [t.Private]
old_cs, new_cs = top(source).CharStrings, top(written).CharStrings
old_order, new_order = source.getGlyphOrder(), written.getGlyphOrder()
report = {"errors": [], "same_bytes": True, "subrs_same": True, "letters": []}
glyphs = written.getGlyphSet()
for i, name in enumerate(old_order):
    a, b = old_cs.charStringsIndex[i], new_cs.charStringsIndex[i]
    if a.bytecode != b.bytecode:
        report["same_bytes"] = False
for p, q in zip(privates(source), privates(written)):
    a = [s.bytecode for s in getattr(p, "Subrs", [])]
    b = [s.bytecode for s in getattr(q, "Subrs", [])]
    if a != b:
        report["subrs_same"] = False
a = [s.bytecode for s in top(source).GlobalSubrs]
b = [s.bytecode for s in top(written).GlobalSubrs]
report["subrs_same"] = report["subrs_same"] and a == b
for name in new_order:
    try:
        cs = new_cs[name]
        cs.decompile()
        glyphs[name].draw(RecordingPen())
    except Exception as e:
        report["errors"].append(name + ": " + repr(e))
def steps(name, dx=0, dy=0):
    pen = RecordingPen()
    glyphs[new_order[name]].draw(pen)
    return [(op, [(x + dx, y + dy) for x, y in pts]) for op, pts in pen.value]
for n in new:
    got = steps(n["gid"])
    want = steps(n["base"]) + steps(n["mark"], n["dx"], n["dy"])
    drop = lambda s: [(op, pts) for op, pts in s if op not in ("closePath", "endPath")]
    got, want = drop(got), drop(want)
    diff = 0.0 if len(got) == len(want) else 1e9
    for (o1, p1), (o2, p2) in zip(got, want):
        if o1 != o2 or len(p1) != len(p2):
            diff = 1e9
            break
        for (x1, y1), (x2, y2) in zip(p1, p2):
            diff = max(diff, abs(x1 - x2), abs(y1 - y2))
    cs = new_cs[new_order[n["gid"]]]
    cs.draw(RecordingPen())
    report["letters"].append({"diff": diff, "width": cs.width,
                              "advance": written["hmtx"][new_order[n["gid"]]][0],
                              "fd": cs.fdSelectIndex if hasattr(cs, "fdSelectIndex") else None})
if hasattr(top(written), "FDSelect"):
    sel = top(written).FDSelect
    report["fds"] = [[sel[n["gid"]], sel[n["base"]]] for n in new]
print(json.dumps(report))
)";

TEST_F(CffRealFonts, AppendedLettersAreBaseAndMarkToEveryOracle) {
  REQUIRE_FONTTOOLS();
  for (const fs::path& path : s_fonts) {
    SCOPED_TRACE(path.filename().string());
    Font font = Font::open(path);
    const std::vector<Added> added = add_letters(font);
    // With no letter added, the loops below would run over nothing and the test would pass without
    // checking a composite.
    ASSERT_FALSE(added.empty());
    const fs::path written = s_dir->path() / ("new-" + path.filename().string());
    font.save(written);
    // The written font reads back with its new glyphs (a CID-keyed font
    // keeps no names: its glyphs are reached by number).
    const Font reopened = Font::open(written);
    ASSERT_EQ(reopened.glyph_count(), font.glyph_count());

    if (testing::ots_available()) {
      std::string why;
      EXPECT_TRUE(testing::ots_accepts(written, &why)) << why;
    }

    Json letters = Json::array();
    // glyph_id is dereferenced directly: the names were either just appended or taken from the
    // character map. Numbers go to the script, not names, because it looks glyphs up by their
    // position in the written order.
    for (const Added& a : added)
      letters.push_back({{"gid", *font.glyph_id(a.name)},
                         {"base", *font.glyph_id(a.base)},
                         {"mark", *font.glyph_id(a.mark)},
                         {"dx", a.dx},
                         {"dy", a.dy}});
    const Json report = testing::run_fonttools_script(
        CHECK_SCRIPT, {path.string(), written.string(), letters.dump()});
    EXPECT_TRUE(report.at("errors").empty()) << report.at("errors").dump();
    EXPECT_TRUE(report.at("same_bytes").get<bool>());
    EXPECT_TRUE(report.at("subrs_same").get<bool>());
    for (const Json& letter : report.at("letters")) {
      // The script sets diff to 1e9 when the two drawings differ in operators or point counts, so
      // this bound also catches a different structure, not just moved points.
      EXPECT_LT(letter.at("diff").get<double>(), 1e-3);
      // The width coded in the charstring against the advance in hmtx: the two are stored apart
      // and could disagree.
      EXPECT_EQ(letter.at("width"), letter.at("advance"));
    }
    // Present for a CID-keyed font. The font DICT decides which local subroutines and nominal
    // width a charstring is read with, so new glyph and base must name the same one.
    if (report.contains("fds"))
      for (const Json& pair : report.at("fds"))
        EXPECT_EQ(pair[0], pair[1]);

    // FreeType: the new glyph's points are the base's and the mark's moved.
    const testing::FreeTypeFace face(testing::read_file(written));
    for (const Added& a : added) {
      SCOPED_TRACE(a.name);
      const auto glyph = face.glyph(*font.glyph_id(a.name));
      const auto base = face.glyph(*font.glyph_id(a.base));
      const auto mark = face.glyph(*font.glyph_id(a.mark));
      ASSERT_TRUE(glyph && base && mark);
      // Points are compared as one sequence without tolerance, so the order counts: base first,
      // mark after it, as the components were listed.
      auto expected = base->points;
      for (const auto& [x, y] : mark->points)
        expected.emplace_back(x + a.dx, y + a.dy);
      EXPECT_EQ(glyph->points, expected);
      EXPECT_EQ(glyph->advance, base->advance);
    }

    // HarfBuzz: each new letter shapes to its glyph with its base's advance.
    if (testing::hb_shape_available()) {
      for (const Added& a : added) {
        std::string text;
        const std::uint32_t cp = a.code_point; // U+E000..: three UTF-8 bytes
        // U+E001 gives 0xEE, 0x80, 0x81: the top four bits, then two groups of six.
        text += static_cast<char>(0xE0 | (cp >> 12));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
        const auto shaped = testing::shape(written, text);
        ASSERT_EQ(shaped.size(), 1u);
        EXPECT_EQ(shaped[0].glyph, *font.glyph_id(a.name));
        EXPECT_EQ(shaped[0].ax, font.metrics(a.base).advance_width);
      }
    }
  }
}

// The CFF's names as fontTools reads them, beside the naming table's.
const std::string NAMES_SCRIPT = R"(
import json, sys
from fontTools.ttLib import TTFont
out = {}
for path in sys.argv[1:]:
    font = TTFont(path)
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    def name(i):
        record = font["name"].getName(i, 3, 1, 0x409) or font["name"].getName(i, 1, 0, 0)
        return record.toUnicode() if record else None
    out[path] = {"font_names": cff.fontNames,
                 "full": getattr(top, "FullName", None),
                 "family": getattr(top, "FamilyName", None),
                 "fd_names": [getattr(fd, "FontName", None) for fd in top.FDArray]
                             if hasattr(top, "FDArray") else [],
                 "ids": {str(i): name(i) for i in (1, 4, 6)}}
print(json.dumps(out))
)";

// Takes the first Windows Unicode record in US English (0x409) with this name ID. Gives an empty
// string when there is none, and then a name built from it is the suffix alone.
std::string windows_name(const Font& font, std::uint16_t id) {
  for (const NameRecord& r : font.name_records())
    if (r.name_id == id && r.platform_id == 3 && r.encoding_id == 1 && r.language_id == 0x409)
      return r.decode();
  return {};
}

TEST_F(CffRealFonts, RenamedFontsNameTheirCffAsTheirNamingTable) {
  REQUIRE_FONTTOOLS();
  for (const fs::path& path : s_fonts) {
    SCOPED_TRACE(path.filename().string());
    // Letters added and the copy renamed as a converted one is, and letters
    // added alone.
    Font renamed = Font::open(path);
    add_letters(renamed);
    // Read before set_name replaces them. The PostScript name takes TR without a space, since a
    // PostScript name may not contain one.
    const std::string family = windows_name(renamed, 1) + " TR";
    const std::string full = windows_name(renamed, 4) + " TR";
    const std::string postscript = windows_name(renamed, 6) + "TR";
    for (const auto& [platform, encoding, language] :
         {std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>{3, 1, 0x409}, {1, 0, 0}}) {
      renamed.set_name(family, 1, platform, encoding, language);
      renamed.set_name(full, 4, platform, encoding, language);
      renamed.set_name(postscript, 6, platform, encoding, language);
    }
    const fs::path renamed_path = s_dir->path() / ("renamed-" + path.filename().string());
    renamed.save(renamed_path);
    Font kept = Font::open(path);
    add_letters(kept);
    const fs::path kept_path = s_dir->path() / ("kept-" + path.filename().string());
    kept.save(kept_path);
    if (testing::ots_available()) {
      std::string why;
      EXPECT_TRUE(testing::ots_accepts(renamed_path, &why)) << why;
    }

    const Json report = testing::run_fonttools_script(
        NAMES_SCRIPT, {path.string(), renamed_path.string(), kept_path.string()});
    const Json& source = report.at(path.string());
    const Json& out = report.at(renamed_path.string());
    EXPECT_EQ(out.at("ids").at("6"), postscript);
    EXPECT_EQ(out.at("font_names"), Json::array({out.at("ids").at("6")}));
    // An entry that the source's Top DICT lacks must stay absent, not be created: Json() is null,
    // the script's None.
    EXPECT_EQ(out.at("full"), source.at("full").is_null() ? Json() : out.at("ids").at("4"));
    EXPECT_EQ(out.at("family"), source.at("family").is_null() ? Json() : out.at("ids").at("1"));
    // A CID-keyed font's FDArray FontNames are not its PostScript name.
    EXPECT_EQ(out.at("fd_names"), source.at("fd_names"));

    const Json& unrenamed = report.at(kept_path.string());
    for (const char* key : {"font_names", "full", "family", "fd_names"})
      EXPECT_EQ(unrenamed.at(key), source.at(key)) << key;
  }
}

} // namespace
} // namespace sfnt
