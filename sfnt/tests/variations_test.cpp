// Glyph variations: glyphs read at a location against FreeType's instances,
// the metrics variations and gvar data written for added glyphs, and the
// refusals of the variation calls.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core_freetype.h"
#include "font_builder.h"
#include "font_files.h"
#include "sfnt/font.h"
#include "tables/gvar.h"
#include "tables/hvar.h"

namespace {

namespace fs = std::filesystem;
using sfnt::Font;
using sfnt::testing::read_file;

const fs::path FONTS = fs::path(KETRILO_TESTDATA_DIR) / "fonts";

// Every point a glyph draws, components resolved: transformed (x' = a x +
// c y, y' = b x + d y), then moved by their offsets.
std::vector<std::pair<double, double>> points_of(const Font& font, const std::string& name) {
  const sfnt::Glyph& g = font.glyph(name);
  std::vector<std::pair<double, double>> out;
  if (!g.is_composite()) {
    for (const sfnt::GlyphPoint& p : g.points)
      out.emplace_back(p.x, p.y);
    return out;
  }
  const std::vector<sfnt::Component> components = g.components;
  for (const sfnt::Component& c : components) {
    std::vector<double> m{1, 0, 0, 1};
    if (c.transform.size() == 1)
      m = {c.transform[0], 0, 0, c.transform[0]};
    else if (c.transform.size() == 2)
      m = {c.transform[0], 0, 0, c.transform[1]};
    else if (c.transform.size() == 4)
      m = c.transform;
    for (const auto& [x, y] : points_of(font, c.glyph_name))
      out.emplace_back(m[0] * x + m[2] * y + c.x, m[1] * x + m[3] * y + c.y);
  }
  return out;
}

struct Instance {
  const char* font;
  std::vector<double> design;     // for FreeType
  std::vector<double> normalized; // for the library
};

// Points and component offsets at a location, untouched points inferred, are
// those FreeType draws at that instance, within the unit the two round to.
TEST(GlyphsAtLocation, MatchFreeTypeInstances) {
  const Instance instances[] = {
      {"TwoAxis-VF.ttf", {900, 100}, {1, 0}},       {"TwoAxis-VF.ttf", {100, 75}, {-1, -1}},
      {"TwoAxis-VF.ttf", {650, 87.5}, {0.5, -0.5}}, {"TwoAxis-VF.ttf", {900, 75}, {1, -1}},
      {"Karla-VF-latin1.ttf", {800}, {1}},          {"Karla-VF-latin1.ttf", {200}, {-1}},
  };
  for (const Instance& instance : instances) {
    SCOPED_TRACE(std::string(instance.font) + " at " + std::to_string(instance.normalized[0]));
    std::vector<std::uint8_t> bytes = read_file(FONTS / instance.font);
    Font font = Font::from_bytes(bytes);
    sfnt::testing::FreeTypeFace face(bytes);
    face.set_design_coordinates(instance.design);
    font.set_location(instance.normalized);
    int compared = 0;
    for (std::uint16_t id = 0; id < font.glyph_count(); ++id) {
      const std::string& name = font.glyph_order()[id];
      const auto theirs = face.glyph(id);
      ASSERT_TRUE(theirs) << name;
      const auto mine = points_of(font, name);
      ASSERT_EQ(mine.size(), theirs->points.size()) << name;
      for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_NEAR(mine[i].first, theirs->points[i].first, 1) << name << " point " << i;
        EXPECT_NEAR(mine[i].second, theirs->points[i].second, 1) << name << " point " << i;
      }
      compared += mine.empty() ? 0 : 1;
    }
    EXPECT_GT(compared, 10);
  }
}

TEST(GlyphsAtLocation, DefaultAgainAndRefusals) {
  Font font = Font::open(FONTS / "TwoAxis-VF.ttf");
  const sfnt::Glyph at_default = font.glyph("O");
  font.set_location({1, -1});
  EXPECT_NE(font.glyph("O").points[0].x, at_default.points[0].x);
  EXPECT_THROW(font.to_bytes(), sfnt::Error);
  EXPECT_THROW(font.set_location({1}), sfnt::Error);
  font.set_location({});
  EXPECT_EQ(font.glyph("O").points[0].x, at_default.points[0].x);
  EXPECT_NO_THROW(font.to_bytes());

  Font plain = Font::open(FONTS / "Humor-Sans.ttf");
  EXPECT_EQ(plain.variation_axis_count(), 0);
  EXPECT_THROW(plain.set_location({1}), sfnt::Error);
  EXPECT_TRUE(plain.glyph_variation_regions("a").empty());
}

TEST(GlyphVariations, RegionsOfGlyphsAndTheirComponents) {
  const Font font = Font::open(FONTS / "TwoAxis-VF.ttf");
  ASSERT_EQ(font.variation_axis_count(), 2);
  // C-cedilla has tuples of its own; its components add none beyond them.
  const auto regions = font.glyph_variation_regions("Ccedilla");
  ASSERT_EQ(regions.size(), 4u);
  EXPECT_EQ(regions[0], (sfnt::VariationRegion{{-1, -1, 0}, {0, 0, 0}}));
  const auto named = font.named_instance_locations();
  ASSERT_EQ(named.size(), 5u);
  EXPECT_EQ(named[0], (std::vector<double>{-1, 0}));
  EXPECT_EQ(named[4], (std::vector<double>{1, -1}));
}

TEST(GlyphVariations, RefusedForGlyphsNotPutAndWrongShapes) {
  Font font = Font::open(FONTS / "TwoAxis-VF.ttf");
  sfnt::Glyph composite;
  composite.number_of_contours = -1;
  composite.components = {{"O", 0, 0, {}, sfnt::component_flags::ARGS_ARE_XY_VALUES},
                          {"dieresis", 100, 200, {}, sfnt::component_flags::ARGS_ARE_XY_VALUES}};
  font.put_glyph("Odieresis", composite);
  const sfnt::VariationRegion bold{{0, 1, 1}, {0, 0, 0}};
  EXPECT_THROW(font.set_glyph_variations("O", {{bold, {}}}), sfnt::Error);
  EXPECT_THROW(font.set_glyph_variations("Odieresis", {{bold, {{0, 0}}}}), sfnt::Error);
  EXPECT_THROW(font.set_glyph_variations("Odieresis", {{{{0, 1, 1}}, {{0, 0}, {5, 0}}}}),
               sfnt::Error);
  EXPECT_NO_THROW(font.set_glyph_variations("Odieresis", {{bold, {{0, 0}, {30, -10}}}}));
  // A put glyph read at a location moves by its own variations.
  font.set_location({0.5, 0});
  EXPECT_EQ(font.glyph("Odieresis").components[1].x, 115);
  EXPECT_EQ(font.glyph("Odieresis").components[1].y, 195);
}

// The written gvar entry of an added composite: the caller's deltas on its
// components, its base's on the four metrics points, every region once.
TEST(GlyphVariations, WrittenWithTheMetricsSourcesMetricsPoints) {
  Font font = Font::open(FONTS / "TwoAxis-VF.ttf");
  sfnt::Glyph composite;
  composite.number_of_contours = -1;
  composite.components = {
      {"O",
       0,
       0,
       {},
       sfnt::component_flags::ARGS_ARE_XY_VALUES | sfnt::component_flags::USE_MY_METRICS},
      {"dieresis", 100, 200, {}, sfnt::component_flags::ARGS_ARE_XY_VALUES}};
  font.put_glyph("Odieresis", composite);
  font.set_metrics("Odieresis", font.metrics("O"));
  font.append_to_glyph_order("Odieresis");
  const sfnt::VariationRegion bold{{0, 1, 1}, {0, 0, 0}};
  const sfnt::VariationRegion between{{0, 0.5, 1}, {0, 0, 0}};
  font.set_glyph_variations("Odieresis",
                            {{bold, {{0, 0}, {30, -10}}}, {between, {{0, 0}, {3, 0}}}});
  Font written = Font::from_bytes(font.to_bytes());
  const std::uint16_t id = *written.glyph_id("Odieresis");
  const std::uint16_t base = *written.glyph_id("O");
  const auto gvar = sfnt::detail::GvarTable(written.table_bytes("gvar"), written.glyph_count());
  const auto mine = gvar.tuples(id, written.glyph("Odieresis"));
  const auto theirs = gvar.tuples(base, written.glyph("O"));
  // O's regions, and the caller's region between the masters.
  ASSERT_GE(theirs.size(), 3u);
  ASSERT_EQ(mine.size(), theirs.size() + 1);
  for (const auto& t : theirs) {
    const auto same =
        std::find_if(mine.begin(), mine.end(), [&](const auto& m) { return m.region == t.region; });
    ASSERT_NE(same, mine.end());
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_EQ(same->deltas[2 + k], t.deltas[t.deltas.size() - 4 + k]);
  }
  const auto bold_tuple = std::find_if(mine.begin(), mine.end(), [&](const auto& m) {
    return m.region == sfnt::detail::store_region(bold);
  });
  ASSERT_NE(bold_tuple, mine.end());
  EXPECT_EQ(bold_tuple->deltas[1], (std::pair<double, double>{30, -10}));
  // The stored glyphs' variations are untouched.
  const Font source = Font::open(FONTS / "TwoAxis-VF.ttf");
  const auto before = sfnt::detail::GvarTable(source.table_bytes("gvar"), source.glyph_count());
  for (std::uint16_t g = 0; g < base; ++g) {
    const auto a = before.glyph_data(g);
    const auto b = gvar.glyph_data(g);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << g;
  }
}

// Short gvar offsets count words up to 128 KiB: added data past that turns
// the table to long offsets, the stored glyphs' entries kept.
TEST(GvarWriting, TurnsToLongOffsetsWhenAddedDataDoesNotFitShortOnes) {
  sfnt::detail::Writer w;
  w.u16(1);
  w.u16(0);
  w.u16(1); // axes
  w.u16(0); // shared tuples
  w.u32(24);
  w.u16(1); // glyphs
  w.u16(0); // short offsets
  w.u32(24);
  w.u16(0);
  w.u16(0);
  const sfnt::detail::Bytes stored = w.take();
  sfnt::detail::Bytes big(140000, 0);
  sfnt::detail::Bytes small(6, 0);
  for (const auto& [added, long_offsets] : {std::pair{small, false}, std::pair{big, true}}) {
    const auto out = sfnt::detail::extend_gvar(stored, 1, {added});
    EXPECT_EQ(sfnt::detail::load_u16(out, 14) & 1, long_offsets ? 1 : 0);
    const sfnt::detail::GvarTable table(out, 2);
    EXPECT_EQ(table.glyph_data(0).size(), 0u);
    EXPECT_EQ(table.glyph_data(1).size(), added.size());
  }
}

// The metrics variations' delta-set index maps: a map kept for every stored
// glyph (the last entry for glyphs past its end), and the added glyphs
// mapped as their sources are; advances reached by glyph ID gain a map.
TEST(MetricsVariations, AddedGlyphsMapToTheirSources) {
  const auto header = [](std::uint32_t advance_map, std::uint32_t lsb_map) {
    sfnt::detail::Writer w;
    w.u16(1);
    w.u16(0);
    w.u32(0); // store (not read)
    w.u32(advance_map);
    w.u32(lsb_map);
    w.u32(0);
    return w;
  };
  const auto map_entries = [](sfnt::detail::ByteView table, std::size_t field) {
    const std::uint32_t at = sfnt::detail::load_u32(table, field);
    std::vector<std::uint32_t> entries;
    const std::uint8_t format = table[at + 1];
    const std::size_t size = ((format & 0x30) >> 4) + 1u;
    const std::size_t count = sfnt::detail::load_u16(table, at + 2);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t v = 0;
      for (std::size_t b = 0; b < size; ++b)
        v = (v << 8) | table[at + 4 + i * size + b];
      entries.push_back(v);
    }
    return entries;
  };
  // By glyph ID: three stored glyphs, two added from glyphs 2 and 0.
  {
    auto w = header(0, 0);
    const auto table = w.take();
    const auto out = sfnt::detail::extend_metrics_variations(table, false, 3, {2, 0});
    ASSERT_TRUE(out);
    EXPECT_EQ(map_entries(*out, 8), (std::vector<std::uint32_t>{0, 1, 2, 2, 0}));
    EXPECT_EQ(sfnt::detail::load_u32(*out, 12), 0u);
  }
  // A stored map of two entries (outer 1, inner bits 8) for three glyphs.
  {
    auto w = header(20, 20);
    w.u8(0);
    w.u8(0x17); // two-byte entries, 8 inner bits
    w.u16(2);
    w.u16(0x0105);
    w.u16(0x0107);
    const auto table = w.take();
    const auto out = sfnt::detail::extend_metrics_variations(table, false, 3, {1, std::nullopt});
    ASSERT_TRUE(out);
    const std::vector<std::uint32_t> want{0x0105, 0x0107, 0x0107, 0x0107, 0x0107};
    for (const std::size_t field : {8u, 12u}) {
      const auto got = map_entries(*out, field);
      ASSERT_EQ(got.size(), want.size());
      // Entries are rewritten in the smallest format; compare outer and inner.
      const std::uint8_t format = (*out)[sfnt::detail::load_u32(*out, field) + 1];
      const unsigned inner_bits = (format & 0x0F) + 1u;
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i] >> inner_bits, want[i] >> 8) << i;
        EXPECT_EQ(got[i] & ((1u << inner_bits) - 1), want[i] & 0xFF) << i;
      }
    }
  }
  // A damaged map keeps the table.
  {
    auto w = header(400, 0);
    EXPECT_FALSE(sfnt::detail::extend_metrics_variations(w.take(), false, 3, {0}));
  }
}

} // namespace
