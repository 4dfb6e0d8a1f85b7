// Damaged input: cut files, bytes overwritten, offsets out of range, loops of
// components. Each gives sfnt::Error or a font that reads without harm, never
// a crash, a hang or a read out of bounds (run under ASan to see the last).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "font_builder.h"
#include "font_files.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using testing::FontBuilder;
using Bytes = std::vector<std::uint8_t>;

// Feeds broken font bytes to the library and checks that nothing worse than Error comes out. The
// tests cut or overwrite the bytes of one small font, or of two real ones, and hand each copy to
// exercise, which opens it, reads it, then writes, edits and writes it again. tolerate_error
// swallows Error and passes other exceptions on, so EXPECT_NO_THROW around exercise fails on those
// alone. The last test patches component ids and checks each result directly.
FontBuilder small_font() {
  FontBuilder b;
  b.rect_glyph("a", 0, 0, 100, 200)
      .simple_glyph("o", {{{0, 0, true}, {50, 80, false}, {100, 0, true}},
                          {{10, 10, false}, {20, 10, false}}})
      .rect_glyph("dot", 0, 0, 20, 20)
      .composite("adot", {{"a", 0, 0}, {"dot", 40, 250}})
      .composite("adotdot", {{"adot", 0, 0}, {"dot", 300, 300}})
      .map('a', "a")
      .map('o', "o")
      .map(0xE0, "adot")
      .vertical_metrics()
      .hdmx({12});
  return b;
}

// Not derived from Error, so it gets out through each enclosing tolerate_error, which rethrows it
// with the same message.
class SomethingElseThrown : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <typename F> void tolerate_error(F&& f) {
  try {
    f();
  } catch (const Error&) {
  } catch (const std::exception& e) {
    throw SomethingElseThrown(e.what());
  }
}

// Reads everything a caller can reach (the first `max_glyphs` glyphs),
// edits and writes; only Error may stop a step.
void exercise(const Bytes& bytes, std::size_t max_glyphs = SIZE_MAX) {
  // An Error while opening ends the whole run here; the inner calls each end one step, so that
  // later steps still run on a half-readable font.
  tolerate_error([&] {
    Font font = Font::from_bytes(bytes);
    const std::vector<std::string> order = font.glyph_order();
    tolerate_error([&] { font.best_unicode_map(); });
    tolerate_error([&] {
      for (std::size_t i = 0; i < font.cmap_subtables().size(); ++i)
        font.cmap_subtable_map(i);
    });
    for (std::size_t i = 0; i < order.size() && i < max_glyphs; ++i) {
      const std::string& name = order[i];
      tolerate_error([&] {
        BoundsPen bounds;
        font.draw_glyph(name, bounds);
        RecordingPen rec;
        font.draw_glyph(name, rec);
        GlyphBuilder builder;
        rec.replay(builder);
        font.glyph(name);
      });
      tolerate_error([&] { font.metrics(name); });
    }
    tolerate_error([&] {
      for (const NameRecord& r : font.name_records())
        tolerate_error([&] { r.decode(); });
    });
    tolerate_error([&] { font.italic_angle(); });
    tolerate_error([&] { Font::from_bytes(font.to_bytes()); });
    tolerate_error([&] {
      Glyph g;
      g.number_of_contours = -1;
      Component c;
      c.glyph_name = order.size() > 1 ? order[1] : order[0];
      c.flags = 0x206;
      g.components = {c, c};
      g.components[1].x = 500;
      g.components[1].flags = 0x006;
      font.put_glyph("added", g);
      // Has its own tolerance because damaged metrics must not stop the remaining edits.
      tolerate_error([&] { font.set_metrics("added", font.metrics(c.glyph_name)); });
      auto grown = order;
      grown.push_back("added");
      // set_glyph_order takes appended names only, and "added" must be in the order before
      // to_bytes since the map entries name it.
      font.set_glyph_order(grown);
      for (std::size_t i = 0; i < font.cmap_subtables().size(); ++i)
        if (font.cmap_subtables()[i].is_unicode)
          font.set_cmap_entry(i, 0x11E, "added");
      font.set_name("Damaged TR", 1, 3, 1, 0x409);
      Font::from_bytes(font.to_bytes());
    });
  });
}

std::size_t end_of_tables(const FontBuilder& builder) {
  std::size_t end = 0;
  for (const auto& [tag, place] : builder.table_layout())
    end = std::max<std::size_t>(end, place.first + place.second);
  return end;
}

TEST(DamagedFont, EveryCutOfTheFileIsAnErrorOrReadsWithoutHarm) {
  const FontBuilder builder = small_font();
  const Bytes font = builder.build();
  const std::size_t end = end_of_tables(builder);
  // Below `end` a table has lost bytes, so opening must fail; from `end` on only bytes after the
  // tables are gone and either outcome is allowed.
  for (std::size_t length = 0; length < font.size(); ++length) {
    const Bytes cut(font.begin(), font.begin() + static_cast<long>(length));
    if (length < end)
      EXPECT_THROW(Font::from_bytes(cut), Error) << length;
    EXPECT_NO_THROW(exercise(cut)) << length;
  }
}

TEST(DamagedFont, CutAtATableBoundaryIsAnError) {
  const FontBuilder builder = small_font();
  const Bytes font = builder.build();
  for (const auto& [tag, place] : builder.table_layout()) {
    // Loses the whole table, then its second half: one at 200 with 54 bytes is cut at 200 and at
    // 227.
    for (std::size_t at : {std::size_t{place.first}, std::size_t{place.first} + place.second / 2}) {
      const Bytes cut(font.begin(), font.begin() + static_cast<long>(at));
      try {
        Font::from_bytes(cut);
        ADD_FAILURE() << tag << " cut at " << at;
      } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Font dosyası bozuk"), std::string::npos) << e.what();
      }
    }
  }
}

TEST(DamagedFont, AnyByteOverwrittenIsAnErrorOrReadsWithoutHarm) {
  const Bytes font = small_font().build();
  for (std::size_t at = 0; at < font.size(); ++at) {
    for (std::uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
      if (font[at] == value)
        continue;
      Bytes damaged = font;
      damaged[at] = value;
      EXPECT_NO_THROW(exercise(damaged)) << at << " = " << int(value);
    }
  }
}

TEST(DamagedFont, RealFontsWithDamagedTableHeadersAreErrorsOrReadWithoutHarm) {
  // Fonts with the tables that grow with the glyph set: hdmx, LTSH and kern
  // in one, gvar, HVAR and fvar in the other.
  const std::filesystem::path fonts = std::filesystem::path(KETRILO_TESTDATA_DIR) / "fonts";
  for (const char* file : {"Domestic_Manners.ttf", "Karla-VF-latin1.ttf"}) {
    const Bytes font = testing::read_file(fonts / file);
    const std::size_t tables = std::size_t(font[4] << 8 | font[5]);
    for (std::size_t t = 0; t < tables; ++t) {
      // Records of 16 bytes follow a 12-byte header, so record 2 starts at 12 + 32 = 44; the tag
      // comes first and the offset 8 bytes in.
      const std::size_t record = 12 + 16 * t;
      const std::string tag(font.begin() + record, font.begin() + record + 4);
      // The top byte is widened first, since shifting a value of 0x80 or more by 24 would overflow
      // int.
      const std::size_t offset = std::size_t(font[record + 8]) << 24 | font[record + 9] << 16 |
                                 font[record + 10] << 8 | font[record + 11];
      for (std::size_t at = offset; at < offset + 40 && at < font.size(); ++at) {
        for (std::uint8_t value : {0x00, 0xFF}) {
          Bytes damaged = font;
          damaged[at] = value;
          // The limit of 24 glyphs matters because each table costs up to 80 runs, 40 bytes with
          // two values each.
          EXPECT_NO_THROW(exercise(damaged, 24)) << file << " " << tag << " +" << at - offset;
        }
      }
    }
  }
}

TEST(DamagedFont, ComponentsThatLoopOrPointOutsideAreErrors) {
  FontBuilder builder = small_font();
  const Bytes font = builder.build();
  const auto glyf = builder.table_layout().at("glyf").first;
  const auto loca = builder.table_layout().at("loca").first;
  const Font clean = Font::from_bytes(font);
  const auto adot = *clean.glyph_id("adot");
  // The short loca format stores half the offset in two bytes per glyph: 00 1C means 28, so 56
  // bytes into glyf.
  const std::size_t glyph_at = glyf + 2u * (font[loca + 2 * adot] << 8 | font[loca + 2 * adot + 1]);
  // adot's first component (at byte 10 of its data) names glyph `id`.
  auto with_first_component = [&](std::uint16_t id) {
    // Bytes 10 and 11 hold the flags, 12 and 13 the id with the high byte first: 999 becomes 03
    // E7.
    Bytes b = font;
    b[glyph_at + 12] = static_cast<std::uint8_t>(id >> 8);
    b[glyph_at + 13] = static_cast<std::uint8_t>(id);
    return Font::from_bytes(b);
  };
  const Font self = with_first_component(adot);
  BoundsPen pen;
  EXPECT_THROW(self.draw_glyph("adot", pen), Error);
  EXPECT_THROW(self.draw_glyph("adotdot", pen), Error);
  // Reading a glyph does not follow its components, so the loop is no error here.
  EXPECT_EQ(self.glyph("adot").components[0].glyph_name, "adot");

  // Unlike the loop, this fails already in glyph(), because a component is given by name and id
  // 999 has none.
  const Font outside = with_first_component(999);
  EXPECT_THROW(outside.glyph("adot"), Error);
  EXPECT_THROW(outside.draw_glyph("adotdot", pen), Error);
  // The rest of the font is unharmed, and it can still be written.
  outside.draw_glyph("a", pen);
  // The pen went through the failed drawings too, so exact bounds also show that these left no
  // points in it.
  EXPECT_EQ(pen.bounds(), (std::array<double, 4>{0, 0, 100, 200}));
  EXPECT_NO_THROW(Font::from_bytes(outside.to_bytes()));
}

} // namespace
} // namespace sfnt
