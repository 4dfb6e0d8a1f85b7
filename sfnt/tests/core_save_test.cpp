// Writing fonts: what a change rewrites, what it leaves byte for byte, and
// how the file reaches the disk. fontTools and the raw bytes check the result
// independently of the library's reader.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "external_tools.h"
#include "font_builder.h"
#include "font_files.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using testing::FontBuilder;
using testing::table_of;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;
namespace cf = component_flags;

// Changes a small built font in one respect at a time, writes it, and checks which tables were
// derived anew and which kept their bytes. The helpers read big-endian fields straight from the
// output, while the FACTS script has fontTools report stored values beside those it computes
// itself. Most edits go through add_composite, which puts a glyph, gives it metrics and appends it
// to the order, the three things a glyph needs before writing. Expected glyph IDs rest on the
// order in base_font. The last tests cover saving to disk: replacement, file mode and failures
// that must leave the directory as it was.
std::uint32_t u16_at(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at] << 8 | b[at + 1]);
}
std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  return u16_at(b, at) << 16 | u16_at(b, at + 2);
}
// The narrowing cast brings back the sign: the stored 0xFF38 reads as -200.
std::int32_t i16_at(const Bytes& b, std::size_t at) {
  return static_cast<std::int16_t>(u16_at(b, at));
}

// Throws for a missing table, so a test fails with the tag instead of reading from an empty
// optional.
Bytes table(const Bytes& font, const std::string& tag) {
  auto t = table_of(font, tag);
  if (!t)
    throw std::runtime_error("no table " + tag);
  return *t;
}

// The raw data of one glyph, found through head and loca.
Bytes raw_glyph(const Bytes& font, std::size_t id) {
  const Bytes head = table(font, "head"), loca = table(font, "loca"), glyf = table(font, "glyf");
  // The field at byte 50 of head tells how loca stores offsets: 1 means 32-bit byte offsets, 0
  // means 16-bit values of half the offset, so a stored 7 stands for byte 14.
  const bool is_long = i16_at(head, 50) == 1;
  auto at = [&](std::size_t i) { return is_long ? u32_at(loca, 4 * i) : 2 * u16_at(loca, 2 * i); };
  // A glyph's data ends where the next one's begins, which is why loca has one entry more than
  // there are glyphs. Two equal offsets give an empty glyph.
  return Bytes(glyf.begin() + at(id), glyf.begin() + at(id + 1));
}

// Flags of each component of a raw composite glyph, as stored.
std::vector<std::uint16_t> stored_component_flags(const Bytes& glyph) {
  std::vector<std::uint16_t> flags;
  // The component list starts after the ten bytes of contour count and box.
  std::size_t at = 10;
  while (true) {
    const std::uint16_t f = static_cast<std::uint16_t>(u16_at(glyph, at));
    flags.push_back(f);
    // Flags and glyph index take four bytes, then come the two offsets, as words or as bytes. A
    // component without a scale is thus 8 or 6 bytes long, and the walk must add any scale fields
    // to land on the next flags.
    at += 4 + ((f & cf::ARG_1_AND_2_ARE_WORDS) ? 4 : 2);
    if (f & cf::WE_HAVE_A_SCALE)
      at += 2;
    if (f & cf::WE_HAVE_AN_X_AND_Y_SCALE)
      at += 4;
    if (f & cf::WE_HAVE_A_TWO_BY_TWO)
      at += 8;
    // The last component is the one without this bit; the glyph stores no count of them.
    if (!(f & cf::MORE_COMPONENTS))
      return flags;
  }
}

Glyph composite_of(const std::vector<std::tuple<std::string, int, int>>& parts) {
  Glyph g;
  g.number_of_contours = -1;
  for (const auto& [name, x, y] : parts) {
    Component c;
    c.glyph_name = name;
    c.x = x;
    c.y = y;
    // Tested before the push, so just the first part gets the extra bit 0x200, USE_MY_METRICS. The
    // bits for word offsets and further components are left out on purpose: the writer has to
    // derive them.
    c.flags = g.components.empty() ? 0x206 : 0x006;
    g.components.push_back(c);
  }
  return g;
}

// Puts a composite, copies the metrics of its first part and appends it.
void add_composite(Font& font, const std::string& name,
                   const std::vector<std::tuple<std::string, int, int>>& parts) {
  // The parts must not be empty, as the first one supplies the metrics. It must also be in the
  // font already.
  font.put_glyph(name, composite_of(parts));
  font.set_metrics(name, font.metrics(std::get<0>(parts.front())));
  auto order = font.glyph_order();
  order.push_back(name);
  font.set_glyph_order(order);
}

// The builder puts .notdef first, so the IDs are 0 .notdef, 1 C, 2 cedilla, 3 o and 4 space, and
// the first glyph a test appends is 5. Tests below use these numbers directly; a glyph added here
// would shift them.
FontBuilder base_font() {
  FontBuilder b;
  b.rect_glyph("C", 50, -10, 550, 700, 600)
      .rect_glyph("cedilla", 0, -200, 120, 0, 300)
      .simple_glyph("o", {{{0, 0, true}, {200, 0, false}, {200, 300, true}, {0, 300, false}}}, 300)
      .empty_glyph("space", 250)
      .map('C', "C")
      .map(0xB8, "cedilla")
      .map('o', "o")
      .map(' ', "space");
  return b;
}

// What fontTools reads from a written font, every table decompiled, with the
// values it would compute itself beside the stored ones.
constexpr const char* FACTS = R"PY(
import json, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
tags = sorted(t for t in font.keys() if t != "GlyphOrder")
for t in tags:
    font[t]
order = font.getGlyphOrder()
facts = {"tables": tags, "order": order}
glyf = font["glyf"]
boxes = {}
for name in order:
    g = glyf[name]
    if g.numberOfContours:
        stored = [g.xMin, g.yMin, g.xMax, g.yMax]
        g.recalcBounds(glyf)
        boxes[name] = [stored, [g.xMin, g.yMin, g.xMax, g.yMax]]
facts["boxes"] = boxes
head = font["head"]
facts["head"] = [head.xMin, head.yMin, head.xMax, head.yMax, head.indexToLocFormat]
facts["head_recalc"] = [min(b[1][0] for b in boxes.values()), min(b[1][1] for b in boxes.values()),
                        max(b[1][2] for b in boxes.values()), max(b[1][3] for b in boxes.values())]
fields = ["numGlyphs", "maxPoints", "maxContours", "maxCompositePoints", "maxCompositeContours",
          "maxComponentElements", "maxComponentDepth"]
maxp = font["maxp"]
facts["maxp"] = [getattr(maxp, f) for f in fields]
maxp.recalc(font)
facts["maxp_recalc"] = [getattr(maxp, f) for f in fields]
hhea = font["hhea"]
fields = ["advanceWidthMax", "minLeftSideBearing", "minRightSideBearing", "xMaxExtent",
          "numberOfHMetrics"]
facts["hhea"] = [getattr(hhea, f) for f in fields]
hhea.recalc(font)
facts["hhea_recalc"] = [getattr(hhea, f) for f in fields[:4]]
facts["hmtx"] = {n: list(font["hmtx"][n]) for n in order}
facts["post"] = font["post"].formatType
facts["cmap"] = [[t.platformID, t.platEncID, t.format, {str(k): v for k, v in t.cmap.items()}]
                 for t in font["cmap"].tables]
if "OS/2" in font:
    facts["os2"] = [font["OS/2"].usFirstCharIndex, font["OS/2"].usLastCharIndex]
print(json.dumps(facts))
)PY";

// Hands the font to fontTools as a file and returns the parsed report. Tests that call this start
// with REQUIRE_FONTTOOLS.
Json facts_of(const Bytes& font) {
  testing::TempDir dir;
  return testing::run_fonttools_script(FACTS, {dir.write("font.ttf", font).string()});
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave the helper and the test would go on.
#define REQUIRE_FONTTOOLS()                                                                        \
  if (!testing::fonttools_available())                                                             \
  GTEST_SKIP() << "fontTools (python3-fonttools) fehlt"

TEST(Save, FontWithoutChangesIsItsSourceTableForTable) {
  const Bytes source = base_font().vertical_metrics().hdmx({12, 20}).build();
  const Bytes written = Font::from_bytes(source).to_bytes();
  // The files are compared whole, so directory, padding and checksums must agree as well as the
  // tables.
  EXPECT_EQ(written, source);
  // Tables put and taken out again, or set to what they were, change nothing.
  Font font = Font::from_bytes(source);
  font.put_glyph(".tmp_contour_0", font.glyph("C"));
  font.remove_glyph(".tmp_contour_0");
  font.set_metrics("C", font.metrics("C"));
  EXPECT_EQ(font.to_bytes(), source);
}

// Each table's record holds its sum (head's taken with checkSumAdjustment
// as 0), and the whole file sums to the magic number.
void expect_checksums_add_up(const Bytes& font) {
  const auto sum_of = [&](std::size_t offset, std::size_t length) {
    std::uint32_t sum = 0;
    // Sums big-endian 32-bit words, letting the sum wrap. Bytes past the end count as zero: with
    // length 5 the second word is the fifth byte followed by three zeros.
    for (std::size_t k = 0; k < length; k += 4) {
      std::uint32_t word = 0;
      for (std::size_t j = 0; j < 4; ++j)
        word = (word << 8) | (k + j < length ? font[offset + k + j] : 0u);
      sum += word;
    }
    return sum;
  };
  const std::size_t count = u16_at(font, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    const std::string tag(font.begin() + static_cast<long>(record),
                          font.begin() + static_cast<long>(record) + 4);
    const std::uint32_t offset = u32_at(font, record + 8);
    std::uint32_t sum = sum_of(offset, u32_at(font, record + 12));
    // The sum was taken over the bytes as stored, adjustment included. Taking away the field at
    // byte 8 gives the sum with that field as 0.
    if (tag == "head")
      sum -= u32_at(font, offset + 8);
    EXPECT_EQ(u32_at(font, record + 4), sum) << tag;
  }
  EXPECT_EQ(sum_of(0, font.size()), 0xB1B0AFBAu);
}

TEST(Save, ChecksumsAddUpWhateverTablesAreRewritten) {
  struct Case {
    const char* what;
    std::vector<std::tuple<std::string, int, int>> parts;
  };
  // A lone C stays inside the font's box. With o shifted by -1000 the left edge moves out to
  // -1000, so the box in head has to change too.
  const Case cases[] = {
      {"box kept", {{"C", 0, 0}}},
      {"box grown", {{"C", 0, 0}, {"o", -1000, 127}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Font font = base_font().open();
    add_composite(font, "Cnew", c.parts);
    expect_checksums_add_up(font.to_bytes());
  }
  // A CFF font, its rebuilt table written from pieces of the source.
  Font cff = Font::open(std::filesystem::path(KETRILO_TESTDATA_DIR) / "fonts" / "Prociono.otf");
  add_composite(cff, "Cnew", {{"C", 0, 0}, {"o", 40, 900}});
  expect_checksums_add_up(cff.to_bytes());
}

TEST(Save, StoredTablesAreTheSourcesUntilWritten) {
  const Bytes source = base_font().build();
  Font font = Font::from_bytes(source);
  add_composite(font, "Ccedilla", {{"C", 0, 0}, {"cedilla", 100, -5}});
  font.set_table_bytes("GPOS", {1, 2, 3, 4});
  // maxp as it will be written counts the new glyph; as stored it is the
  // file's, and a table set reads as set.
  const auto stored = font.stored_table_bytes("maxp");
  EXPECT_EQ(Bytes(stored.begin(), stored.end()), table(source, "maxp"));
  // The glyph count is at byte 4 of maxp. The same font object thus gives two answers: the count
  // to be written here, the file's count above.
  EXPECT_EQ(u16_at(Bytes(font.table_bytes("maxp").begin(), font.table_bytes("maxp").end()), 4),
            u16_at(table(source, "maxp"), 4) + 1);
  const auto gpos = font.stored_table_bytes("GPOS");
  EXPECT_EQ(Bytes(gpos.begin(), gpos.end()), (Bytes{1, 2, 3, 4}));
  EXPECT_THROW(font.stored_table_bytes("vmtx"), Error);
}

TEST(Save, NewCompositeGetsDerivedFlagsAndTheBoxOfItsOutline) {
  REQUIRE_FONTTOOLS();
  Font font = base_font().open();
  add_composite(font, "Ccedilla", {{"C", 0, 0}, {"cedilla", 100, -5}});
  add_composite(font, "Cfar", {{"C", 0, 0}, {"cedilla", 300, -200}, {"o", -1000, 127}});
  const Bytes bytes = font.to_bytes();

  const auto near = stored_component_flags(raw_glyph(bytes, 5));
  // The offsets 100 and -5 fit in signed bytes, so the word bit stays clear. The bit for further
  // components is on the first part and not on the last.
  EXPECT_EQ(near, (std::vector<std::uint16_t>{0x0206 | cf::MORE_COMPONENTS, 0x0006}));
  const auto far = stored_component_flags(raw_glyph(bytes, 6));
  // 300 and -200 are outside -128 to 127 and need words. In the last part 127 would fit but -1000
  // does not, and the two offsets share one bit. 0x0226 is 0x0206 with the bit for further
  // components.
  EXPECT_EQ(far, (std::vector<std::uint16_t>{
                     0x0226, 0x0006 | cf::ARG_1_AND_2_ARE_WORDS | cf::MORE_COMPONENTS,
                     0x0006 | cf::ARG_1_AND_2_ARE_WORDS}));

  const Json facts = facts_of(bytes);
  EXPECT_EQ(facts["order"].back(), "Cfar");
  // Entry 0 is the box as stored, entry 1 the one fontTools computed from the outline.
  for (const auto& [name, boxes] : facts["boxes"].items())
    EXPECT_EQ(boxes[0], boxes[1]) << name;
  // The cedilla's box (0, -200, 120, 0), moved by (100, -5), becomes (100, -205, 220, -5). It
  // lowers C's bottom from -10 to -205 and leaves the other sides alone.
  EXPECT_EQ(facts["boxes"]["Ccedilla"][0], Json::parse("[50, -205, 550, 700]"));
  const Json head = facts["head"];
  EXPECT_EQ(Json::array({head[0], head[1], head[2], head[3]}), facts["head_recalc"]);
  EXPECT_EQ(facts["maxp"], facts["maxp_recalc"]);
  EXPECT_EQ(facts["maxp"][5], 3); // components of Cfar
  // The fifth value, numberOfHMetrics, has no recomputed partner in the report, so the first four
  // are compared.
  EXPECT_EQ(Json::array({facts["hhea"][0], facts["hhea"][1], facts["hhea"][2], facts["hhea"][3]}),
            facts["hhea_recalc"]);
  EXPECT_EQ(facts["hmtx"]["Ccedilla"], Json::parse("[600, 50]"));
  EXPECT_EQ(facts["post"], 2.0);

  // Read back by the library: the same components, the glyph in its place.
  const Font reopened = Font::from_bytes(bytes);
  EXPECT_EQ(reopened.glyph_id("Ccedilla"), 5);
  const Glyph& g = reopened.glyph("Cfar");
  ASSERT_EQ(g.components.size(), 3u);
  EXPECT_EQ(g.components[2].glyph_name, "o");
  EXPECT_EQ(g.components[2].x, -1000);
  // The side bearing stays C's 50 although the part at -1000 reaches far to the left: these are
  // the metrics that were set, not values taken from the box.
  EXPECT_EQ(reopened.metrics("Cfar"), (HorizontalMetrics{600, 50}));
}

TEST(Save, LocaTakesShortOffsetsWhenTheDataAllows) {
  // The source uses long offsets, so the short ones below show that the format follows the size of
  // the data and not the source.
  Font small = base_font().long_loca().open();
  add_composite(small, "Ccedilla", {{"C", 0, 0}, {"cedilla", 240, -5}});
  const Bytes small_bytes = small.to_bytes();
  EXPECT_EQ(i16_at(table(small_bytes, "head"), 50), 0);
  // Six glyphs need seven offsets of two bytes.
  EXPECT_EQ(table(small_bytes, "loca").size(), 2u * 7);

  // Glyphs of 1000 far-apart points each fill more than 128 KB.
  FontBuilder big = base_font();
  std::vector<GlyphPoint> zigzag;
  // Neighbouring points lie 32000 units apart in both directions, so no delta fits in a byte and
  // each point costs four bytes of coordinates. Forty glyphs of 1000 points make at least 160000
  // bytes.
  for (int i = 0; i < 1000; ++i)
    zigzag.push_back({i % 2 ? 16000 : -16000, i % 2 ? -16000 : 16000, true});
  for (int i = 0; i < 40; ++i)
    big.simple_glyph("big" + std::to_string(i), {zigzag});
  Font large = big.open();
  add_composite(large, "Ccedilla", {{"C", 0, 0}, {"cedilla", 240, -5}});
  const Bytes large_bytes = large.to_bytes();
  // A short offset reaches at most 2 * 65535 = 131070 bytes, just under 0x20000, so this glyf
  // table needs the long format.
  EXPECT_GT(table(large_bytes, "glyf").size(), 0x20000u);
  EXPECT_EQ(i16_at(table(large_bytes, "head"), 50), 1);
  const Font reopened = Font::from_bytes(large_bytes);
  EXPECT_EQ(reopened.glyph("big39").points[999].x, 16000);
  EXPECT_EQ(reopened.glyph("Ccedilla").components.size(), 2u);
}

TEST(Save, UntouchedGlyphsKeepTheirBytesWhenOthersChange) {
  const Bytes source = base_font().build();
  Font font = Font::from_bytes(source);
  GlyphBuilder b;
  b.move_to({0, 0});
  b.line_to({10, 0});
  b.line_to({10, 10});
  b.close_path();
  font.put_glyph("cedilla", b.glyph()); // replaces glyph 2
  const Bytes written = font.to_bytes();
  // Glyphs are compared one by one because the replaced glyph has another length, which can move
  // the data of those after it.
  for (std::size_t id : {0, 1, 3, 4})
    EXPECT_EQ(raw_glyph(written, id), raw_glyph(source, id)) << id;
  EXPECT_NE(raw_glyph(written, 2), raw_glyph(source, 2));
  EXPECT_EQ(table(written, "cmap"), table(source, "cmap"));
  EXPECT_EQ(table(written, "name"), table(source, "name"));
  EXPECT_EQ(Font::from_bytes(written).glyph("cedilla").points.size(), 3u);
}

TEST(Save, MaximaOfTheSourceAreNeverLowered) {
  FontBuilder builder = base_font();
  Bytes source = builder.build();
  // The source is patched in place after building, so that maxPoints claims far more than the
  // glyphs of base_font hold.
  const std::size_t maxp = builder.table_layout().at("maxp").first;
  source[maxp + 6] = 0x13; // maxPoints 0x1388 = 5000
  source[maxp + 7] = 0x88;
  Font font = Font::from_bytes(source);
  add_composite(font, "Ccedilla", {{"C", 0, 0}, {"cedilla", 240, -5}});
  const Bytes maxp_out = table(font.to_bytes(), "maxp");
  EXPECT_EQ(u16_at(maxp_out, 4), 6u);    // numGlyphs
  // The glyphs base_font names have four points each. A maximum computed afresh would fall far
  // below 5000, so the stored value has to win.
  EXPECT_EQ(u16_at(maxp_out, 6), 5000u); // maxPoints kept
  EXPECT_EQ(u16_at(maxp_out, 10), 8u);   // maxCompositePoints: 4 + 4
  EXPECT_EQ(u16_at(maxp_out, 12), 2u);   // maxCompositeContours
  EXPECT_EQ(u16_at(maxp_out, 28), 2u);   // maxComponentElements
  EXPECT_EQ(u16_at(maxp_out, 30), 1u);   // maxComponentDepth
}

TEST(Save, MetricsStoreAsFewLongEntriesAsTheAdvancesAllow) {
  REQUIRE_FONTTOOLS();
  Font font = base_font().open();
  for (const char* name : {"new1", "new2"}) {
    font.put_glyph(name, composite_of({{"o", 0, 0}}));
    font.set_metrics(name, {300, 0});
    auto order = font.glyph_order();
    order.push_back(name);
    font.set_glyph_order(order);
  }
  font.set_metrics("space", {900, 0});
  const Json facts = facts_of(font.to_bytes());
  // Advances 500 600 300 300 900 300 300: the last shares the advance before it.
  EXPECT_EQ(facts["hhea"][4], 6);
  EXPECT_EQ(facts["hhea"][0], 900);
  EXPECT_EQ(facts["hmtx"]["new2"], Json::parse("[300, 0]"));
  EXPECT_EQ(facts["hmtx"]["space"], Json::parse("[900, 0]"));
  EXPECT_EQ(Json::array({facts["hhea"][0], facts["hhea"][1], facts["hhea"][2], facts["hhea"][3]}),
            facts["hhea_recalc"]);
}

TEST(Save, PostGainsTheNewNames) {
  REQUIRE_FONTTOOLS();
  Font font = base_font().open();
  add_composite(font, "Ccedilla", {{"C", 0, 0}, {"cedilla", 240, -5}});
  add_composite(font, "Ccedilla.alt", {{"C", 0, 0}});
  const Bytes bytes = font.to_bytes();
  const Bytes post = table(bytes, "post");
  EXPECT_EQ(u32_at(post, 0), 0x00020000u);
  EXPECT_EQ(u16_at(post, 32), 7u);
  // Name indices are two bytes each from byte 34, after the glyph count at byte 32. A standard
  // name is stored as its number, without a string of its own.
  EXPECT_EQ(u16_at(post, 34 + 2 * 5), 100u); // Ccedilla: standard Macintosh name 100
  EXPECT_EQ(facts_of(bytes)["order"].back(), "Ccedilla.alt");

  // Format 3 stays 3; the names come from the character map on reading.
  Font unnamed = base_font().post_format(3).open();
  add_composite(unnamed, "Ccedilla", {{"C", 0, 0}, {"cedilla", 240, -5}});
  // Format 3 holds no names, so without this mapping the reader could not call the new glyph
  // Ccedilla.
  unnamed.set_cmap_entry(1, 0xC7, "Ccedilla");
  const Bytes unnamed_bytes = unnamed.to_bytes();
  EXPECT_EQ(u32_at(table(unnamed_bytes, "post"), 0), 0x00030000u);
  EXPECT_EQ(Font::from_bytes(unnamed_bytes).glyph_order().back(), "Ccedilla");

  // Format 1 (the standard names in their order) becomes 2.
  FontBuilder mac;
  // With .notdef in front, these are the first four standard Macintosh names in their order, the
  // condition for format 1.
  mac.empty_glyph(".null").empty_glyph("nonmarkingreturn").empty_glyph("space");
  Bytes header = table(mac.build(), "post");
  // Format 1 is the bare 32-byte header. Cutting off the name data and setting the second byte to
  // 1 turns version 2.0 into 1.0.
  header.resize(32);
  header[1] = 1;
  mac.raw_table("post", header);
  Font standard = mac.open();
  EXPECT_EQ(standard.glyph_order(),
            (std::vector<std::string>{".notdef", ".null", "nonmarkingreturn", "space"}));
  // The name is not in the standard list, so format 1 cannot express it and the writer has to move
  // to format 2.
  add_composite(standard, "extra", {{".notdef", 0, 0}});
  EXPECT_EQ(facts_of(standard.to_bytes())["order"],
            Json::parse(R"([".notdef", ".null", "nonmarkingreturn", "space", "extra"])"));
}

TEST(Save, VerticalMetricsFollowTheModelGlyph) {
  Font font = base_font().vertical_metrics().open();
  add_composite(font, "Ccedilla", {{"C", 0, 0}, {"cedilla", 240, -5}});
  font.put_glyph("dot", font.glyph("o"));
  font.set_metrics("dot", {300, 0});
  // The outline is o's but the model is space, so the last check can tell which of the two the
  // vertical metrics follow.
  font.set_metrics_model("dot", "space");
  // A mark above C: 50 units over C's top of 700.
  add_composite(font, "Chigh", {{"C", 0, 0}, {"cedilla", 240, 750}});
  auto order = font.glyph_order();
  // Appended after Chigh, though put before it: the order decides the ID, so Ccedilla is 5, Chigh
  // 6 and dot 7.
  order.push_back("dot");
  font.set_glyph_order(order);
  const Bytes bytes = font.to_bytes();
  const Bytes vhea = table(bytes, "vhea"), vmtx = table(bytes, "vmtx");
  const Bytes source_vmtx = table(base_font().vertical_metrics().build(), "vmtx");
  const std::size_t long_count = u16_at(vhea, 34);
  // Reads advance and top side bearing of one glyph. The first n glyphs have four-byte entries
  // with both values; later ones store a two-byte bearing and share the advance of entry n - 1.
  auto entry = [&](const Bytes& t, std::size_t id, std::size_t n) {
    const std::size_t at = id < n ? 4 * id : 4 * n + 2 * (id - n);
    const std::size_t adv = id < n ? 4 * id : 4 * (n - 1);
    return std::pair(u16_at(t, adv), i16_at(t, id < n ? at + 2 : at));
  };
  const std::size_t source_long = u16_at(table(base_font().vertical_metrics().build(), "vhea"), 34);
  // Eight glyphs: long_count entries of four bytes, then a two-byte bearing for each of the rest.
  EXPECT_EQ(vmtx.size(), 4 * long_count + 2 * (8 - long_count));
  EXPECT_EQ(entry(vmtx, 5, long_count), entry(source_vmtx, 1, source_long)); // USE_MY_METRICS: C
  // C's vertical origin: its top side bearing less the 50 units it rises.
  const auto c_entry = entry(source_vmtx, 1, source_long);
  // The origin is the glyph's top plus its bearing. If C has the bearing s, that is 700 + s; Chigh
  // has its top at 750, so s - 50 keeps the origin at the same height.
  EXPECT_EQ(entry(vmtx, 6, long_count), std::pair(c_entry.first, c_entry.second - 50));
  EXPECT_EQ(entry(vmtx, 7, long_count), entry(source_vmtx, 4, source_long)); // model: space
}

TEST(Save, DeviceTablesGainEntriesOrAreDropped) {
  // After the version come the count, 5, and one byte per glyph: C has 7 and o has 9, so a copied
  // value can be recognised in the output.
  Bytes ltsh = {0, 0, 0, 5, 1, 7, 3, 9, 1};
  Font font = base_font().hdmx({10, 20}).raw_table("LTSH", ltsh).open();
  add_composite(font, "Ccedilla", {{"C", 0, 0}, {"cedilla", 240, -5}});
  font.put_glyph("plain", font.glyph("o"));
  font.set_metrics("plain", {450, 0});
  auto order = font.glyph_order();
  order.push_back("plain");
  font.set_glyph_order(order);
  const Bytes bytes = font.to_bytes();
  const Bytes hdmx = table(bytes, "hdmx");
  // The record size is at byte 4 and the records start at byte 8. In a record the widths follow
  // two bytes, the size in pixels and the largest width, so glyph 5 is at 2 + 5.
  const std::size_t record = u32_at(hdmx, 4);
  EXPECT_EQ(record, 12u); // 2 + 7 glyphs, padded to 4
  for (std::size_t r = 0; r < 2; ++r) {
    const std::size_t at = 8 + r * record;
    EXPECT_EQ(hdmx[at + 2 + 5], hdmx[at + 2 + 1]) << "Ccedilla takes C's width";
    // With 1000 units to the em, 450 units are 4.5 pixels at size 10, rounded to 5, and exactly 9
    // at size 20. No component passes its width on here, so the value has to be computed.
    EXPECT_EQ(hdmx[at + 2 + 6], hdmx[at] == 10 ? 5 : 9) << "450 units scaled linearly";
  }
  const Bytes ltsh_out = table(bytes, "LTSH");
  // The count becomes 7. Ccedilla takes C's 7, while plain, which has no glyph to take a value
  // from, gets 1.
  EXPECT_EQ(ltsh_out, (Bytes{0, 0, 0, 7, 1, 7, 3, 9, 1, 7, 1}));

  // An LTSH that does not hold one entry per glyph cannot be extended.
  ltsh[3] = 4;
  Font odd = base_font().raw_table("LTSH", ltsh).open();
  add_composite(odd, "Ccedilla", {{"C", 0, 0}});
  EXPECT_FALSE(table_of(odd.to_bytes(), "LTSH").has_value());
}

TEST(Save, GlyphVariationsGainEmptyEntries) {
  // Two axes, no shared tuples, short offsets, no variation data.
  Bytes gvar = {0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 20, 0, 5, 0, 0, 0, 0, 0, 32};
  // Six zero offsets of two bytes for five glyphs, which bring the table to the 32 bytes its
  // header gives as the start of the data.
  gvar.resize(gvar.size() + 12, 0);
  Font font = base_font().raw_table("gvar", gvar).open();
  add_composite(font, "Ccedilla", {{"C", 0, 0}, {"cedilla", 240, -5}});
  const Bytes out = table(font.to_bytes(), "gvar");
  EXPECT_EQ(u16_at(out, 12), 6u);
  // The header takes 20 bytes and seven short offsets 14, which makes 34, rounded up to 36.
  EXPECT_EQ(u32_at(out, 16), 36u); // data after 7 offsets, 4-aligned
  EXPECT_EQ(out.size(), 36u);
}

TEST(Save, SignaturesAndEditorTablesGoWhenTheyNoLongerMatch) {
  const Bytes source = base_font()
                           .raw_table("DSIG", {0, 0, 0, 1, 0, 0, 0, 0})
                           .raw_table("TSI1", {1, 2, 3, 4})
                           .build();
  EXPECT_TRUE(table_of(Font::from_bytes(source).to_bytes(), "DSIG").has_value());

  Font renamed = Font::from_bytes(source);
  // One unit more of advance is enough: the signature no longer covers the bytes and goes. The
  // glyphs are still the same ones, so TSI1 stays.
  renamed.set_metrics("C", {601, 50});
  const Bytes renamed_bytes = renamed.to_bytes();
  EXPECT_FALSE(table_of(renamed_bytes, "DSIG").has_value());
  EXPECT_TRUE(table_of(renamed_bytes, "TSI1").has_value());

  Font grown = Font::from_bytes(source);
  // The added glyph changes the glyph set, and now TSI1 goes as well.
  add_composite(grown, "Ccedilla", {{"C", 0, 0}});
  EXPECT_FALSE(table_of(grown.to_bytes(), "TSI1").has_value());
}

TEST(Save, ChangedSubtablesAreEncodedAgainAndOthersKeptAsRead) {
  REQUIRE_FONTTOOLS();
  // Each entry is platform, encoding and format. The Macintosh subtable stands between the two
  // Unicode ones, so the loop below has to pass over index 1.
  const Bytes source = base_font().cmap_subtables({{0, 3, 4}, {1, 0, 0}, {3, 1, 4}}).build();
  Font font = Font::from_bytes(source);
  add_composite(font, "Gbreve", {{"C", 0, 0}});
  const auto subtables = font.cmap_subtables();
  for (std::size_t i = 0; i < subtables.size(); ++i)
    if (subtables[i].is_unicode)
      font.set_cmap_entry(i, 0x11E, "Gbreve");
  const Bytes bytes = font.to_bytes();
  const Json facts = facts_of(bytes);
  ASSERT_EQ(facts["cmap"].size(), 3u);
  // The report has code points as decimal strings: 286 is 0x11E and 67 is C. Field 3 of a subtable
  // is its map.
  EXPECT_EQ(facts["cmap"][0][3]["286"], "Gbreve");
  EXPECT_EQ(facts["cmap"][2][3]["286"], "Gbreve");
  EXPECT_EQ(facts["cmap"][2][3]["67"], "C");
  EXPECT_FALSE(facts["cmap"][1][3].contains("286"));
  // The second OS/2 value is the last character index, which has to follow the new highest code
  // point.
  EXPECT_EQ(facts["os2"][1], 0x11E);

  // The Macintosh subtable is stored as it was.
  const Font reopened = Font::from_bytes(bytes);
  EXPECT_EQ(reopened.cmap_subtable_map(1), Font::from_bytes(source).cmap_subtable_map(1));
  EXPECT_EQ(reopened.best_unicode_map()->at(0x11E), "Gbreve");
}

TEST(Save, NamesSetAreWrittenAndReadBack) {
  Font font = base_font().open();
  font.set_name("Test Sans TR", 1, 3, 1, 0x409);
  // The accented letter shows that the text is converted on writing and back on reading, which
  // plain ASCII would hardly reveal.
  font.set_name("Tést Sans TR", 16, 3, 1, 0x409);
  const Font reopened = Font::from_bytes(font.to_bytes());
  std::map<std::uint16_t, std::string> texts;
  for (const NameRecord& r : reopened.name_records())
    if (r.platform_id == 3)
      texts[r.name_id] = r.decode();
  EXPECT_EQ(texts[1], "Test Sans TR");
  EXPECT_EQ(texts[16], "Tést Sans TR");

  Font nameless = base_font().no_name_table().open();
  // Reading names needs the table, setting one does not: the call below creates it, and the file
  // then holds that single record.
  EXPECT_THROW(nameless.name_records(), Error);
  nameless.set_name("Yeni", 1, 3, 1, 0x409);
  EXPECT_EQ(Font::from_bytes(nameless.to_bytes()).name_records().size(), 1u);
}

TEST(Save, RefusesGlyphSetsItCannotWrite) {
  Font missing_glyph = base_font().open();
  // The order with ghost at its end is used again for two fonts below, which start from the same
  // glyphs.
  auto order = missing_glyph.glyph_order();
  order.push_back("ghost");
  missing_glyph.set_glyph_order(order);
  EXPECT_THROW(missing_glyph.to_bytes(), Error);

  Font missing_metrics = base_font().open();
  // Here the glyph has an outline and a place in the order, and the metrics are what it lacks.
  missing_metrics.put_glyph("ghost", composite_of({{"C", 0, 0}}));
  missing_metrics.set_glyph_order(order);
  EXPECT_THROW(missing_metrics.to_bytes(), Error);

  Font outside_order = base_font().open();
  // .tmp is in the font but not in the order, so it has no ID that the component of uses_tmp could
  // be stored with.
  outside_order.put_glyph(".tmp", outside_order.glyph("o"));
  add_composite(outside_order, "uses_tmp", {{"C", 0, 0}, {".tmp", 0, 0}});
  EXPECT_THROW(outside_order.to_bytes(), Error);

  // Opening this font and changing its order must still work; the error is due when the bytes are
  // written.
  Font cff = base_font().without_table("glyf").without_table("loca").raw_table("CFF ", {1}).open();
  cff.set_metrics("ghost", {1, 1});
  cff.set_glyph_order(order);
  EXPECT_THROW(cff.to_bytes(), Error);
}

TEST(SaveFile, WritesAndReplacesTheDestination) {
  testing::TempDir dir;
  Font font = base_font().open();
  const auto path = dir.path() / "out.ttf";
  font.save(path);
  EXPECT_EQ(testing::read_file(path), font.to_bytes());
  add_composite(font, "Ccedilla", {{"C", 0, 0}});
  ::chmod(path.c_str(), 0640);
  // The second save replaces a file whose mode was changed, and the new file must take over that
  // mode.
  font.save(path);
  EXPECT_EQ(testing::read_file(path), font.to_bytes());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // One entry in the directory: the private file used while writing is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The private name the font is first written under must fit too.
TEST(SaveFile, WritesADestinationWhoseNameHasTheLongestLength) {
  testing::TempDir dir;
  Font font = base_font().open();
  // 251 letters and the four of .ttf make 255, the usual limit for a file name. A private name
  // made by adding to this one would be too long.
  const auto path = dir.path() / (std::string(251, 'a') + ".ttf");
  font.save(path);
  EXPECT_EQ(testing::read_file(path), font.to_bytes());
  font.save(path);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SaveFile, FailureLeavesNothingBehindAndKeepsWhatWasThere) {
  testing::TempDir dir;
  Font font = base_font().open();
  // Expects the error with the message for failed writing; the detail after the colon is left
  // open. The three uses are a missing directory, a destination that is itself a directory, and a
  // path that leads through a plain file.
  auto expect_failure = [&](const std::filesystem::path& destination) {
    try {
      font.save(destination);
      ADD_FAILURE() << destination;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Dosya yazılamadı: ", 0), 0u) << e.what();
    }
  };
  expect_failure(dir.path() / "missing" / "out.ttf");
  std::filesystem::create_directory(dir.path() / "folder");
  dir.write("folder/keep.txt", std::string("x"));
  expect_failure(dir.path() / "folder");
  const auto file = dir.write("file", std::string("x"));
  expect_failure(file / "out.ttf");
  // Just folder and file, both made by this test, so the failed saves left no private file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "folder" / "keep.txt"));

  // A font that cannot be written leaves an existing file alone.
  const auto existing = dir.write("existing.ttf", std::string("old"));
  auto order = font.glyph_order();
  order.push_back("ghost");
  font.set_glyph_order(order);
  // This failure comes from the font and not from the disk: ghost has neither outline nor metrics.
  // The old file must not have been touched by then.
  EXPECT_THROW(font.save(existing), Error);
  EXPECT_EQ(testing::read_file(existing), (Bytes{'o', 'l', 'd'}));
  // The two entries from before and existing.ttf.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

} // namespace
} // namespace sfnt
