// PostScript-flavoured fonts on small CFF tables written by the test
// builder: every charstring operator drawn as the format defines it, damage
// that must be an error, and glyphs appended as new charstrings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

#include "cff_builder.h"
#include "font_files.h"
#include "sfnt/error.h"
#include "sfnt/font.h"
#include "tables/cff.h"

namespace sfnt {
namespace {

using testing::CffSpec;
using testing::charstring;
using testing::FontBuilder;
using Item = testing::CharStringItem;
using Bytes = std::vector<std::uint8_t>;

// Checks reading, drawing, changing and writing of CFF tables on fonts of a few glyphs built in
// memory. fixture() gives a builder and a CFF description that a test may alter; open() makes a
// font of them, and drawn() records one glyph's pen calls for comparison with steps worked out by
// hand. Most writing and naming tests change the font through appended() or rename(), serialise it
// and read it back, so they check the table as written. Damage is put in as a bad charstring,
// which fails on drawing, or as altered table bytes, which cost the font its outlines.
const Bytes NOTDEF =
    charstring({0.0, 0.0, "rmoveto", 500.0, 0.0, 0.0, 700.0, -500.0, 0.0, "rlineto", "endchar"});

// A font of .notdef, "A" (a triangle), "acute" (a small quad) and `extra`
// glyphs, advances 500 / 600 / 300 / 500 ... and the given subroutines.
struct Fixture {
  // Holds the tables around the CFF one, such as the character map and metrics. A glyph has to be
  // added here and in cff alike, in the same order, since glyph numbers join the two.
  FontBuilder builder;
  CffSpec cff;
};

// A's charstring starts with 100, one operand more than rmoveto takes, so it is a width: 100 plus
// the nominal 500 set below gives the advance 600. Extra glyphs get numbers from 3 on, and their
// names and charstrings are added side by side so the two lists keep the same length.
Fixture fixture(std::vector<std::pair<std::string, Bytes>> extra = {}) {
  Fixture f;
  f.builder.empty_glyph("A", 600).empty_glyph("acute", 300).map('A', "A").map(0xB4, "acute");
  f.cff.names = {".notdef", "A", "acute"};
  f.cff.charstrings = {
      NOTDEF,
      charstring({100.0, 0.0, 0.0, "rmoveto", 400.0, 0.0, -200.0, 650.0, "rlineto", "endchar"}),
      charstring(
          {60.0, 700.0, "rmoveto", 80.0, 0.0, 40.0, 90.0, -120.0, 0.0, "rlineto", "endchar"}),
  };
  for (auto& [name, code] : extra) {
    f.builder.empty_glyph(name, 500);
    f.cff.names.push_back(name);
    f.cff.charstrings.push_back(std::move(code));
  }
  f.cff.default_width = 600;
  f.cff.nominal_width = 500;
  return f;
}

Font open(const Fixture& f) {
  return testing::cff_font(f.builder, f.cff).open();
}

std::vector<PenStep> drawn(const Font& font, const std::string& name) {
  RecordingPen pen;
  font.draw_glyph(name, pen);
  return pen.record();
}

PenStep step(std::string name, std::vector<Point> points = {}) {
  return {std::move(name), std::move(points), false};
}

std::vector<PenStep> translated(std::vector<PenStep> steps, double dx, double dy) {
  for (PenStep& s : steps)
    for (Point& p : s.points)
      p = {p.x + dx, p.y + dy};
  return steps;
}

TEST(CffOutlines, GlyphNamesComeFromTheCharsetAndGlyphsDraw) {
  const Font font = open(fixture());
  EXPECT_FALSE(font.has_glyf());
  ASSERT_TRUE(font.has_outlines());
  EXPECT_EQ(font.glyph_order(), (std::vector<std::string>{".notdef", "A", "acute"}));
  // Charstring offsets are relative, the pen's points absolute: after (0, 0) and (400, 0), the
  // step -200 650 lands on (200, 650). endchar closes the open contour, hence the closePath that
  // no operator asks for.
  EXPECT_EQ(drawn(font, "A"),
            (std::vector<PenStep>{step("moveTo", {{0, 0}}), step("lineTo", {{400, 0}}),
                                  step("lineTo", {{200, 650}}), step("closePath")}));
  // The glyph as a record: a simple glyph of its contours and box.
  const Glyph& a = font.glyph("A");
  EXPECT_EQ(a.number_of_contours, 1);
  EXPECT_EQ(a.x_max, 400);
  EXPECT_EQ(a.y_max, 650);
}

struct DrawCase {
  std::string what;
  std::vector<Item> code;
  std::vector<PenStep> expected;
  std::vector<Bytes> local_subrs = {};
  std::vector<Bytes> global_subrs = {};
};

TEST(CffOutlines, EveryOperatorDrawsAsTheFormatDefinesIt) {
  const auto m = [](double x, double y) { return step("moveTo", {{x, y}}); };
  const auto l = [](double x, double y) { return step("lineTo", {{x, y}}); };
  const auto c = [](Point a, Point b, Point e) { return step("curveTo", {a, b, e}); };
  const PenStep close = step("closePath");
  // Expected points are running sums of the operands. In the flex1 case the first five pairs add
  // up to (50, 1); x moved further, so the last operand, 10, extends x to 60 and y returns to its
  // start, 0. In the first case hmoveto takes one operand, so -50 is a width and the contour
  // starts at x = 10.
  const std::vector<DrawCase> cases = {
      {"width before hmoveto, then h/v lines alternate",
       {-50.0, 10.0, "hmoveto", 100.0, 50.0, -20.0, "hlineto", 30.0, "vlineto", "endchar"},
       {m(10, 0), l(110, 0), l(110, 50), l(90, 50), l(90, 80), close}},
      {"vmoveto and rrcurveto of two curves",
       {20.0, "vmoveto", 10.0, 0.0, 10.0, 10.0, 0.0, 10.0, 0.0, 10.0, -10.0, 10.0, -10.0, 0.0,
        "rrcurveto", "endchar"},
       {m(0, 20), c({10, 20}, {20, 30}, {20, 40}), c({20, 50}, {10, 60}, {0, 60}), close}},
      {"hvcurveto with the last curve's extra coordinate",
       {0.0, 0.0, "rmoveto", 10.0, 5.0, 5.0, 10.0, 10.0, 5.0, 5.0, 10.0, 3.0, "hvcurveto",
        "endchar"},
       {m(0, 0), c({10, 0}, {15, 5}, {15, 15}), c({15, 25}, {20, 30}, {30, 30 + 3}), close}},
      {"vhcurveto",
       {0.0, 0.0, "rmoveto", 10.0, 5.0, 5.0, 10.0, "vhcurveto", "endchar"},
       {m(0, 0), c({0, 10}, {5, 15}, {15, 15}), close}},
      {"hhcurveto with a leading dy, vvcurveto with a leading dx",
       {0.0, 0.0, "rmoveto", 2.0, 10.0, 5.0, 5.0, 10.0, "hhcurveto", 3.0, 10.0, 5.0, 5.0, 10.0,
        "vvcurveto", "endchar"},
       {m(0, 0), c({10, 2}, {15, 7}, {25, 7}), c({28, 17}, {33, 22}, {33, 32}), close}},
      {"rcurveline and rlinecurve",
       {0.0,          0.0, "rmoveto", 1.0, 1.0, 2.0, 2.0, 3.0, 3.0, 10.0,         0.0,
        "rcurveline", 0.0, 10.0,      1.0, 1.0, 2.0, 2.0, 3.0, 3.0, "rlinecurve", "endchar"},
       {m(0, 0), c({1, 1}, {3, 3}, {6, 6}), l(16, 6), l(16, 16), c({17, 17}, {19, 19}, {22, 22}),
        close}},
      {"flex",
       {0.0, 0.0, "rmoveto", 10.0, 1.0, 10.0, 1.0, 10.0, 0.0, 10.0, -1.0, 10.0, -1.0, 10.0, 0.0,
        50.0, "flex", "endchar"},
       {m(0, 0), c({10, 1}, {20, 2}, {30, 2}), c({40, 1}, {50, 0}, {60, 0}), close}},
      {"hflex ends at its starting height",
       {0.0, 100.0, "rmoveto", 10.0, 10.0, 5.0, 10.0, 10.0, 10.0, 10.0, "hflex", "endchar"},
       {m(0, 100), c({10, 100}, {20, 105}, {30, 105}), c({40, 105}, {50, 100}, {60, 100}), close}},
      {"hflex1",
       {0.0, 0.0, "rmoveto", 10.0, 1.0, 10.0, 2.0, 10.0, 10.0, 10.0, -1.0, 10.0, "hflex1",
        "endchar"},
       {m(0, 0), c({10, 1}, {20, 3}, {30, 3}), c({40, 3}, {50, 2}, {60, 0}), close}},
      {"flex1, mostly horizontal: the last coordinate is dx",
       {0.0, 0.0, "rmoveto", 10.0, 1.0, 10.0, 1.0, 10.0, 0.0, 10.0, -1.0, 10.0, 0.0, 10.0, "flex1",
        "endchar"},
       {m(0, 0), c({10, 1}, {20, 2}, {30, 2}), c({40, 1}, {50, 1}, {60, 0}), close}},
      {"stems, hintmask with implicit vstems and its mask bytes skipped",
       {10.0, 20.0, "hstemhm", 30.0, 40.0, 50.0, 60.0, "hintmask", testing::raw(0xff), 5.0, 5.0,
        "rmoveto", 7.0, "hlineto", "endchar"},
       {m(5, 5), l(12, 5), close}},
      {"local and global subroutines with their bias",
       {0.0, 0.0, "rmoveto", -107.0, "callsubr", -107.0, "callgsubr", "endchar"},
       {m(0, 0), l(5, 0), l(5, 5), close},
       {charstring({5.0, 0.0, "rlineto", "return"})},
       {charstring({0.0, 5.0, "rlineto", "return"})}},
      {"endchar inside a subroutine; two contours",
       {0.0, 0.0, "rmoveto", 5.0, "hlineto", 10.0, 10.0, "rmoveto", 5.0, "vlineto", -107.0,
        "callsubr"},
       {m(0, 0), l(5, 0), close, m(15, 10), l(15, 15), close},
       {charstring({"endchar"})}},
      {"fractional operands",
       {0.5, 0.25, "rmoveto", 100.125, 0.0, "rlineto", "endchar"},
       {m(0.5, 0.25), l(100.625, 0.25), close}},
  };
  for (const DrawCase& k : cases) {
    SCOPED_TRACE(k.what);
    // The hintmask case depends on counting stems: one from hstemhm's two operands and two implied
    // by the four before hintmask make three, which fit in one mask byte. A wrong count would read
    // the mask as an operator or swallow operands.
    Fixture f = fixture({{"probe", charstring(k.code)}});
    // Below 1240 subroutines the bias is 107, so the number -107 in the charstrings means the
    // first one.
    f.cff.local_subrs = k.local_subrs;
    f.cff.global_subrs = k.global_subrs;
    EXPECT_EQ(drawn(open(f), "probe"), k.expected);
  }
}

TEST(CffOutlines, EndcharWithAccentDrawsBaseAndAccentByStandardCode) {
  // Standard Encoding: 'A' is 65, acute 194.
  const Font font = open(fixture({{"Aacute", charstring({50.0, -30.0, 65.0, 194.0, "endchar"})}}));
  std::vector<PenStep> expected = drawn(font, "A");
  // The acute by itself starts at (60, 700) and so must start at (110, 670) here. Its steps follow
  // the base's because the base is drawn first.
  for (const PenStep& s : translated(drawn(font, "acute"), 50, -30))
    expected.push_back(s);
  EXPECT_EQ(drawn(font, "Aacute"), expected);
}

TEST(CffOutlines, DamagedCharstringsAreErrors) {
  // Number -107 is subroutine 0, the one that contains the call. The list is installed for all
  // cases, so that 5, which the bias turns into 112, lies far outside a list of one.
  std::vector<Bytes> recursive{charstring({-107.0, "callsubr", "return"})};
  std::vector<Item> deep_stack;
  for (int i = 0; i < 49; ++i)
    deep_stack.push_back(1.0);
  deep_stack.push_back("rlineto");
  const std::vector<std::pair<std::string, std::vector<Item>>> cases = {
      {"subroutine calling itself", {0.0, 0.0, "rmoveto", -107.0, "callsubr", "endchar"}},
      {"operand stack past 48", deep_stack},
      {"subroutine number out of range", {0.0, 0.0, "rmoveto", 5.0, "callsubr", "endchar"}},
      {"global subroutine without any", {-107.0, "callgsubr", "endchar"}},
      {"no endchar", {0.0, 0.0, "rmoveto", 5.0, "hlineto"}},
      {"line before any moveto", {5.0, 5.0, "rlineto", "endchar"}},
      {"too few operands", {5.0, "rlineto", "endchar"}},
      {"reserved operator", {"reserved", "endchar"}},
      {"unknown escape", {1.0, "bad-escape", "endchar"}},
      {"hintmask cut off", {1.0, 2.0, "hstem", "hintmask"}},
      {"accent of a code without glyph", {0.0, 0.0, 65.0, 200.0, "endchar"}},
      {"accent of an accent", {0.0, 0.0, 65.0, 65.0, "endchar"}},
  };
  for (const auto& [what, code] : cases) {
    SCOPED_TRACE(what);
    Fixture f = fixture(
        {{"probe", charstring(code)}, {"Aa", charstring({0.0, 0.0, 65.0, 65.0, "endchar"})}});
    // Chosen by the text of the description, so renaming the case in the table means renaming it
    // here. Without the replaced A, probe would be a plain A with A as its accent and would draw
    // without an error.
    if (what == "accent of an accent")
      f.cff.charstrings[1] = charstring({0.0, 0.0, 65.0, 194.0, "endchar"}); // A itself an accent
    f.cff.local_subrs = recursive;
    const Font font = open(f);
    RecordingPen pen;
    EXPECT_THROW(font.draw_glyph("probe", pen), Error);
  }
}

TEST(CffOutlines, SubroutinesFanningOutAreBoundedInDepthAndWork) {
  // Subroutine k calls k + 1 `fan` times; the last draws 20 lines.
  const auto nested = [](int levels, int fan) {
    Fixture f =
        fixture({{"probe", charstring({0.0, 0.0, "rmoveto", -107.0, "callsubr", "endchar"})}});
    for (int level = 0; level < levels; ++level) {
      std::vector<Item> calls;
      for (int i = 0; i < fan; ++i) {
        // Biased number of the next subroutine: level 0 calls -106, which is index 1.
        calls.push_back(double(-107 + level + 1));
        calls.push_back("callsubr");
      }
      calls.push_back("return");
      f.cff.local_subrs.push_back(charstring(calls));
    }
    std::vector<Item> lines;
    for (int i = 0; i < 20; ++i)
      lines.insert(lines.end(), {1.0, 1.0});
    lines.push_back("rlineto");
    lines.push_back("return");
    f.cff.local_subrs.push_back(charstring(lines));
    return open(f);
  };
  RecordingPen ten_deep, eleven_deep, fanned_out;
  EXPECT_NO_THROW(nested(9, 2).draw_glyph("probe", ten_deep));
  // Nine calling levels of two calls run the last subroutine 2^9 = 512 times with 20 lines each;
  // the 2 are the moveTo and the closePath. Subroutines 0 to 9 make ten nested calls, the deepest
  // the format allows.
  EXPECT_EQ(ten_deep.record().size(), 2 + 512 * 20);
  // One more level makes eleven nested calls and must fail by depth. The case after it keeps to
  // ten, so the depth limit cannot stop it: 20^9 is 512 billion runs of the last subroutine, and a
  // limit on the work done has to.
  EXPECT_THROW(nested(10, 2).draw_glyph("probe", eleven_deep), Error);
  // 20 calls at each of 9 levels would never end.
  EXPECT_THROW(nested(9, 20).draw_glyph("probe", fanned_out), Error);
}

TEST(CffOutlines, DamagedStructureLeavesTheFontWithoutOutlines) {
  const Bytes good = testing::build_cff(fixture().cff);
  // Damages a copy of the good table and puts it under the CFF tag of an otherwise whole font, so
  // that a difference in behaviour comes from the CFF bytes.
  const auto with = [&](const std::function<void(Bytes&)>& damage) {
    Fixture f = fixture();
    Bytes cff = good;
    damage(cff);
    FontBuilder b = testing::cff_font(f.builder, f.cff);
    b.raw_table("CFF ", cff);
    return b.build();
  };
  // Byte 0 is the major version. The header takes 4 bytes and the Name INDEX's count 2, so byte 6
  // is its offset size, which may be 1 to 4.
  const std::vector<std::pair<std::string, std::function<void(Bytes&)>>> cases = {
      {"cut in the Name INDEX", [](Bytes& c) { c.resize(8); }},
      {"cut in the CharStrings", [](Bytes& c) { c.resize(c.size() - 40); }},
      {"version 2 header", [](Bytes& c) { c[0] = 2; }},
      {"INDEX offset size 5", [](Bytes& c) { c[6] = 5; }},
      {"INDEX offsets running backwards", [](Bytes& c) { c[4 + 3 + 7] = 0; }},
      {"glyph count other than maxp's", [](Bytes& c) { c.resize(c.size() - 20); }},
  };
  for (const auto& [what, damage] : cases) {
    SCOPED_TRACE(what);
    // Opening is no worse than before: the font opens, without outlines.
    const Font font = Font::from_bytes(with(damage));
    EXPECT_FALSE(font.has_outlines());
    EXPECT_FALSE(font.has_glyph("A"));
    try {
      (void)font.glyph("A");
      ADD_FAILURE() << "a glyph of a font without outlines";
    } catch (const Error& e) {
      // The message is compared word for word; changing its wording in the library means changing
      // it here.
      EXPECT_STREQ(e.what(), "Fontta okunabilir bir glyf ya da CFF tablosu yok");
    }
  }
  // Every cut of the table is an error or reads without harm.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    // Outside the try block: opening must not throw at whatever length the table is cut, while
    // drawing may throw Error and nothing else.
    const Font font = Font::from_bytes(with([&](Bytes& c) { c.resize(cut); }));
    for (const std::string& name : font.glyph_order()) {
      RecordingPen pen;
      try {
        font.draw_glyph(name, pen);
      } catch (const Error&) {
      }
    }
  }
}

// Appends "Aacute" as A + acute at an offset, and "o" as a cubic simple glyph.
Font appended(Font font) {
  // Works on its own copy of the font and hands it back. The acute's outline will start at (60 +
  // 150, 700 + 20) = (210, 720), while the width and the metrics model come from A.
  Glyph composite;
  composite.number_of_contours = -1;
  composite.components = {{"A", 0, 0, {}, component_flags::ARGS_ARE_XY_VALUES},
                          {"acute", 150, 20, {}, component_flags::ARGS_ARE_XY_VALUES}};
  font.put_glyph("Aacute", composite);
  font.set_metrics("Aacute", font.metrics("A"));
  font.set_metrics_model("Aacute", "A");
  font.append_to_glyph_order("Aacute");

  GlyphBuilder cubic;
  cubic.move_to({0, 0});
  cubic.curve_to({0, 100}, {100, 100}, {100, 0});
  cubic.close_path();
  font.put_glyph("bump", cubic.glyph());
  // bump gets no metrics model, unlike Aacute; the test of font DICTs below relies on that
  // difference.
  font.set_metrics("bump", {500, 0});
  font.append_to_glyph_order("bump");
  return font;
}

TEST(CffWriting, AppendedGlyphsAreNewCharstringsOfTheirOutlines) {
  const Fixture f = fixture();
  const Bytes source = testing::cff_font(f.builder, f.cff).build();
  const Font edited = appended(Font::from_bytes(source));
  // The checks are made on the font read back from bytes, so they see the charstrings as written
  // rather than the glyphs as put in.
  const Font font = Font::from_bytes(edited.to_bytes());
  ASSERT_TRUE(font.has_outlines());
  EXPECT_EQ(font.glyph_order(),
            (std::vector<std::string>{".notdef", "A", "acute", "Aacute", "bump"}));
  std::vector<PenStep> expected = drawn(font, "A");
  for (const PenStep& s : translated(drawn(font, "acute"), 150, 20))
    expected.push_back(s);
  EXPECT_EQ(drawn(font, "Aacute"), expected);
  // The cubic curve has to come back as one curveTo with the same control points, neither split
  // nor turned into quadratics.
  EXPECT_EQ(
      drawn(font, "bump"),
      (std::vector<PenStep>{step("moveTo", {{0, 0}}),
                            step("curveTo", {{0, 100}, {100, 100}, {100, 0}}), step("closePath")}));
  EXPECT_EQ(font.metrics("Aacute").advance_width, 600);
  // The font's own charstrings and subroutines are kept byte for byte.
  const Bytes before = *testing::table_of(source, "CFF ");
  const Bytes after(font.table_bytes("CFF ").begin(), font.table_bytes("CFF ").end());
  const std::uint16_t maxp_glyphs = 3;
  const detail::CffTable old_table(before, maxp_glyphs);
  const detail::CffTable new_table(after, 5);
  EXPECT_EQ(new_table.glyph_names(), font.glyph_order());
  for (std::uint16_t gid = 0; gid < 3; ++gid) {
    RecordingPen old_pen, new_pen;
    old_table.draw(gid, old_pen);
    new_table.draw(gid, new_pen);
    EXPECT_EQ(old_pen.record(), new_pen.record());
  }
  const auto contains = [&](const Bytes& piece) {
    return std::search(after.begin(), after.end(), piece.begin(), piece.end()) != after.end();
  };
  for (const Bytes& code : f.cff.charstrings)
    EXPECT_TRUE(contains(code));
}

TEST(CffWriting, CidKeyedFontGivesANewGlyphTheFontDictOfItsBase) {
  Fixture f = fixture();
  f.cff.cid = true;
  f.cff.fd_count = 2;
  // A, glyph 1, is alone in font DICT 1, so the new Aacute cannot land there by a default of 0.
  f.cff.fd_select = {0, 1, 0};
  const Font font = Font::from_bytes(appended(open(f)).to_bytes());
  const Bytes cff(font.table_bytes("CFF ").begin(), font.table_bytes("CFF ").end());
  const detail::CffTable table(cff, 5);
  ASSERT_TRUE(table.is_cid());
  EXPECT_EQ(table.font_dict_of(3), 1); // Aacute, from A
  EXPECT_EQ(table.font_dict_of(4), 0); // bump, without a model
  std::vector<PenStep> expected = drawn(font, "A");
  for (const PenStep& s : translated(drawn(font, "acute"), 150, 20))
    expected.push_back(s);
  // Reached by position, since a CID-keyed font does not store the name Aacute.
  EXPECT_EQ(drawn(font, font.glyph_order()[3]), expected);
}

TEST(CffWriting, NewGlyphsOfACidFontWhoseLastCidIsTakenGetFreeOnes) {
  Fixture f = fixture();
  f.cff.cid = true;
  f.cff.fd_select = {0, 0, 0};
  // Counting on from the highest CID would give the two new glyphs 65535 and 65536, and the second
  // does not fit in 16 bits. 0, 1 and 65534 are taken, which leaves 2 as the first free number.
  f.cff.cids = {1, 65534};
  const Font font = Font::from_bytes(appended(open(f)).to_bytes());
  const Bytes cff(font.table_bytes("CFF ").begin(), font.table_bytes("CFF ").end());
  const detail::CffTable table(cff, 5);
  RecordingPen pen;
  table.draw(3, pen);
  EXPECT_FALSE(pen.record().empty());
  // The charset as written: CIDs 2 and 3, the first free ones.
  const auto written = testing::table_of(font.to_bytes(), "CFF ").value();
  // One charset range: first CID 2, then 1 more after it, both numbers in two bytes.
  const Bytes cids_tail{0x00, 0x02, 0x00, 0x01};
  EXPECT_NE(std::search(written.begin(), written.end(), cids_tail.begin(), cids_tail.end()),
            written.end());
}

TEST(CffWriting, AFontWithoutChangesIsWrittenAsItWasAndCff2HasNoOutlines) {
  const Fixture f = fixture();
  const Bytes source = testing::cff_font(f.builder, f.cff).build();
  EXPECT_EQ(Font::from_bytes(source).to_bytes(), source);

  FontBuilder b = testing::cff_font(f.builder, f.cff);
  b.without_table("CFF ").raw_table("CFF2", {2, 0, 5, 0, 0});
  Font cff2 = b.open();
  EXPECT_FALSE(cff2.has_outlines());
  EXPECT_THROW(cff2.put_glyph("x", Glyph{}), Error);
}

TEST(CffWriting, ChangedMetricsOfAFontGlyphCountInTheExtremesOfEveryGlyph) {
  Font font = appended(open(fixture()));
  // Set after appended() copied A's metrics to Aacute, so A alone carries -50; extremes taken from
  // the new glyphs would miss it.
  font.set_metrics("A", {600, -50}); // A's outline spans 0..400
  const Font written = Font::from_bytes(font.to_bytes());
  const auto hhea = written.table_bytes("hhea");
  // Big-endian, and the cast restores the sign: 0xFFCE becomes -50.
  const auto i16 = [&](std::size_t at) { return std::int16_t(hhea[at] << 8 | hhea[at + 1]); };
  // minLeftSideBearing: A's, which the new glyphs alone would not give.
  EXPECT_EQ(i16(12), -50);
}

// A new glyph keeps its model's vertical origin: its mark reaching above the
// model's top, measured from the charstrings, comes off its top side bearing.
TEST(CffWriting, VerticalMetricsFollowTheModelsDrawnTop) {
  Fixture f = fixture();
  f.builder.vertical_metrics();
  const Bytes source = testing::cff_font(f.builder, f.cff).build();
  // The acute's own top is 700 + 90 = 790, and the offset 20 makes it 810, which is 160 above A.
  const Bytes written = appended(Font::from_bytes(source)).to_bytes();
  const auto top_bearing = [](const Bytes& font, std::size_t id) {
    const Bytes vhea = *testing::table_of(font, "vhea"), vmtx = *testing::table_of(font, "vmtx");
    const std::size_t long_count = std::size_t(vhea[34] << 8 | vhea[35]);
    // The first long_count glyphs have four bytes, advance then bearing; the rest have a two-byte
    // bearing and share the last advance. With long_count 1, glyph 3 is read at 4 + 2 * 2 = 8.
    const std::size_t at = id < long_count ? 4 * id + 2 : 4 * long_count + 2 * (id - long_count);
    return std::int16_t(vmtx[at] << 8 | vmtx[at + 1]);
  };
  // A rises to 650; the acute at +20 to 810.
  EXPECT_EQ(top_bearing(written, 3), top_bearing(source, 1) - 160);
}

// A scaled component's offset is scaled only when it asks for it, as in a
// TrueType font; the new charstring and the box follow the drawing.
TEST(CffWriting, ScaledComponentOffsetsAreScaledWhenAsked) {
  namespace cf = component_flags;
  struct Case {
    std::uint16_t flags;
    double dx, dy;
  };
  // The scale is 0.5, so a scaled offset is 75, 10. With both flags set the unscaled one wins.
  const Case cases[] = {
      {0, 150, 20},
      {cf::SCALED_COMPONENT_OFFSET, 75, 10},
      {cf::SCALED_COMPONENT_OFFSET | cf::UNSCALED_COMPONENT_OFFSET, 150, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Font font = open(fixture());
    Glyph composite;
    composite.number_of_contours = -1;
    composite.components = {
        {"acute", 150, 20, {0.5}, std::uint16_t(cf::ARGS_ARE_XY_VALUES | c.flags)}};
    font.put_glyph("small", composite);
    font.set_metrics("small", {300, 0});
    font.append_to_glyph_order("small");
    std::vector<PenStep> expected = drawn(font, "acute");
    // A point is scaled before the offset is added: the acute's first point (60, 700) goes to
    // (180, 370), or to (105, 360) when the offset is scaled too.
    for (PenStep& s : expected)
      for (Point& p : s.points)
        p = {0.5 * p.x + c.dx, 0.5 * p.y + c.dy};
    EXPECT_EQ(drawn(font, "small"), expected);
    const Font written = Font::from_bytes(font.to_bytes());
    EXPECT_EQ(drawn(written, "small"), expected);
    BoundsPen box;
    written.draw_glyph("small", box);
    // The bearing was set to 0 above; writing replaces it with the floor of the drawn left edge,
    // 180 or 105 here.
    EXPECT_EQ(written.metrics("small").left_side_bearing, std::floor((*box.bounds())[0]));
  }
}

TEST(CffWriting, APointMatchedComponentIsRefused) {
  Font font = open(fixture());
  Glyph composite;
  composite.number_of_contours = -1;
  // Flags 0 turn the two numbers into point numbers to be matched. The refusal comes from
  // put_glyph, before the font can hold such a glyph.
  composite.components = {{"A", 0, 0, {}, 0}};
  EXPECT_THROW(font.put_glyph("x", composite), Error);
}

// The font's names in the CFF table: the Name INDEX's FontName, and the
// Top DICT's FullName and FamilyName sharing one string, as compilers store
// them.
Fixture named_fixture() {
  Fixture f = fixture();
  f.cff.font_name = "TestSans";
  f.cff.full_name = f.cff.family_name = "Test Sans";
  return f;
}

// Renames as a converted copy is renamed: IDs 1, 4 and 6 on both platforms.
void rename(Font& font, const std::string& family, const std::string& postscript) {
  for (const auto& [platform, encoding, language] :
       {std::tuple{3, 1, 0x409}, std::tuple{1, 0, 0}}) {
    const auto p = static_cast<std::uint16_t>(platform), e = static_cast<std::uint16_t>(encoding),
               l = static_cast<std::uint16_t>(language);
    font.set_name(family, 1, p, e, l);
    font.set_name(family, 4, p, e, l);
    font.set_name(postscript, 6, p, e, l);
  }
}

Bytes cff_of(const Font& font) {
  const auto bytes = font.table_bytes("CFF ");
  return {bytes.begin(), bytes.end()};
}

detail::CffNames cff_names(const Font& font) {
  return detail::CffTable(cff_of(font), font.glyph_count()).names();
}

// nullopt stands for an entry that the Top DICT does not have, which differs from an empty string.
detail::CffNames names_of(std::string font, std::optional<std::string> full,
                          std::optional<std::string> family) {
  return {std::move(font), std::move(full), std::move(family)};
}

TEST(CffNaming, ARenamedFontNamesItsCffAsItsNamingTable) {
  struct Case {
    std::string what;
    bool cid;
    bool add_glyphs;
  };
  // The middle case has no new glyph, so the names alone must be reason enough to rewrite the
  // table.
  for (const Case& c : {Case{"name-keyed, glyphs added", false, true},
                        Case{"name-keyed, only renamed", false, false},
                        Case{"CID-keyed, glyphs added", true, true}}) {
    SCOPED_TRACE(c.what);
    Fixture f = named_fixture();
    if (c.cid) {
      f.cff.cid = true;
      f.cff.fd_count = 2;
      f.cff.fd_select = {0, 1, 0};
      f.cff.fd_font_name = "TestSans-Regular";
    }
    const Font source = open(f);
    Font font = c.add_glyphs ? appended(open(f)) : open(f);
    rename(font, "Test Sans TR", "TestSansTR");
    const Font written = Font::from_bytes(font.to_bytes());
    EXPECT_EQ(cff_names(written), names_of("TestSansTR", "Test Sans TR", "Test Sans TR"));
    // The strings appended leave every glyph named and drawn as before.
    const Font unrenamed =
        Font::from_bytes((c.add_glyphs ? appended(open(f)) : open(f)).to_bytes());
    // A name-keyed charset points to glyph names by string number, so strings put in before
    // existing ones would rename glyphs; this comparison would show it.
    EXPECT_EQ(written.glyph_order(), unrenamed.glyph_order());
    for (const std::string& name : source.glyph_order())
      EXPECT_EQ(drawn(written, name), drawn(source, name)) << name;
    if (c.add_glyphs) {
      std::vector<PenStep> expected = drawn(written, "A");
      for (const PenStep& s : translated(drawn(written, "acute"), 150, 20))
        expected.push_back(s);
      EXPECT_EQ(drawn(written, written.glyph_order()[3]), expected);
    }
  }
}

TEST(CffNaming, NamesThatCannotBePutLeaveTheirEntries) {
  struct Case {
    std::string what;
    std::string family, postscript;
    detail::CffNames expected;
  };
  const std::string longest(63, 'N');
  // The names are judged one by one: a PostScript name that cannot be used leaves FontName at
  // TestSans while FullName and FamilyName still change, and a family name with a letter beyond
  // ASCII or a control character does the reverse. The length limit lies between 63 and 64
  // characters.
  for (const Case& c : {
           Case{"a space in the PostScript name", "Test Sans TR", "Test Sans TR",
                names_of("TestSans", "Test Sans TR", "Test Sans TR")},
           Case{"a PostScript delimiter", "Test Sans TR", "Test(Sans)",
                names_of("TestSans", "Test Sans TR", "Test Sans TR")},
           Case{"63 characters", "Test Sans TR", longest,
                names_of(longest, "Test Sans TR", "Test Sans TR")},
           Case{"64 characters", "Test Sans TR", longest + "N",
                names_of("TestSans", "Test Sans TR", "Test Sans TR")},
           Case{"letters beyond ASCII", "Çınar TR", "CinarTR",
                names_of("CinarTR", "Test Sans", "Test Sans")},
           Case{"a control character", "Test\tSans", "TestSansTR",
                names_of("TestSansTR", "Test Sans", "Test Sans")},
       }) {
    SCOPED_TRACE(c.what);
    Font font = open(named_fixture());
    rename(font, c.family, c.postscript);
    EXPECT_EQ(cff_names(Font::from_bytes(font.to_bytes())), c.expected);
  }

  // A Top DICT without FullName and FamilyName gets none.
  Font unnamed = open(fixture());
  rename(unnamed, "Test Sans TR", "TestSansTR");
  EXPECT_EQ(cff_names(Font::from_bytes(unnamed.to_bytes())),
            names_of("TestSansTR", std::nullopt, std::nullopt));
}

TEST(CffNaming, TheWindowsEnglishRecordLeadsAndTheMacintoshOneStandsIn) {
  Fixture both = named_fixture();
  both.builder.name(6, "WindowsName").name(6, "MacName", 1, 0, 0).name(6, "Greek", 3, 1, 0x408);
  Font font = open(both);
  // The family changes in the naming table, and then the PostScript name given by the builder is
  // taken over as well. No ID 4 is set in this test, and FullName keeps Test Sans.
  font.set_name("Windows Family", 1, 3, 1, 0x409); // the naming table changed
  EXPECT_EQ(cff_names(Font::from_bytes(font.to_bytes())),
            names_of("WindowsName", "Test Sans", "Windows Family"));

  Fixture mac = named_fixture();
  // Without a Windows English record the Macintosh one is used; the Greek Windows record (0x408)
  // is not, although it is on the preferred platform.
  mac.builder.name(6, "MacName", 1, 0, 0).name(6, "Greek", 3, 1, 0x408);
  Font mac_font = open(mac);
  mac_font.set_name("Mac Family", 1, 1, 0, 0);
  EXPECT_EQ(cff_names(Font::from_bytes(mac_font.to_bytes())),
            names_of("MacName", "Test Sans", "Mac Family"));
}

TEST(CffNaming, AFontNotRenamedKeepsItsCffNamesByteForByte) {
  const Fixture f = named_fixture();
  const Bytes source = testing::cff_font(f.builder, f.cff).build();
  const Bytes source_cff = *testing::table_of(source, "CFF ");
  const detail::CffNames stored = names_of("TestSans", "Test Sans", "Test Sans");

  // Glyphs added: the header and Name INDEX are the source's bytes, the Top
  // DICT names the same strings.
  const Font added = Font::from_bytes(appended(Font::from_bytes(source)).to_bytes());
  EXPECT_EQ(cff_names(added), stored);
  // Header 4, count 2, offset size 1, two one-byte offsets and the 8 letters: 17 bytes. One name
  // needs two offsets, its start and its end.
  const std::size_t names_end = 4 + 2 + 1 + 2 + std::string("TestSans").size();
  const Bytes added_cff = cff_of(added);
  ASSERT_GT(added_cff.size(), names_end);
  EXPECT_TRUE(std::equal(source_cff.begin(), source_cff.begin() + names_end, added_cff.begin()));

  // Another name changed, or the names set to what the CFF holds: the table
  // is written as it was.
  Font version = Font::from_bytes(source);
  version.set_name("Version 2.000", 5, 3, 1, 0x409);
  Font same = Font::from_bytes(source);
  // set_name is called here, yet the value equals the stored FamilyName, so nothing in the CFF has
  // to change.
  same.set_name("Test Sans", 1, 3, 1, 0x409);
  for (const Font* font : {&version, &same})
    EXPECT_EQ(testing::table_of(font->to_bytes(), "CFF "), source_cff);
}

} // namespace
} // namespace sfnt
