/*
 * Builds small fonts in memory and moves font files to and from disk for the tests. The fonts
 * differ in which Turkish letters they contain or allow to be built: some, all or none. Most start
 * from one shared builder, which the variants extend before turning it into bytes. Those bytes are
 * usually passed to write_bytes, which also creates the folders a path needs. Reading and writing
 * throw on failure, so a broken set-up ends a test instead of giving it wrong data.
 */
#include "support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "font_builder.h"
#include "turkify/analyze.h"

namespace app::testing {

namespace {

using sfnt::testing::FontBuilder;

// Glyph boxes: capitals 700 high, small letters 500, marks small.
FontBuilder& add_capital(FontBuilder& font, std::uint32_t cp, const std::string& name) {
  return font.rect_glyph(name, 50, 0, 450, 700).map(cp, name);
}
FontBuilder& add_small(FontBuilder& font, std::uint32_t cp, const std::string& name) {
  return font.rect_glyph(name, 50, 0, 400, 500, 450).map(cp, name);
}

// It has bases only for Ç, ç, Ş and ş, so tests can count on four letters being added. The builder
// is returned unfinished, so a caller can add glyphs or tables before build.
FontBuilder cedilla_builder(const std::string& family = "Test Sans") {
  FontBuilder font;
  font.name(1, family).name(4, family).name(6, "Test");
  add_capital(font, 'C', "C");
  add_small(font, 'c', "c");
  add_capital(font, 'S', "S");
  add_small(font, 's', "s");
  // The box reaches from the baseline down to -220, below all the letters.
  font.rect_glyph("cedilla", 200, -220, 300, 0, 500).map(0x00B8, "cedilla");
  return font;
}

} // namespace

fs::path testdata_font(const std::string& file_name) {
  return fs::path(KETRILO_TESTDATA_DIR) / "fonts" / file_name;
}

fs::path copy_testdata_font(const std::string& file_name, const fs::path& destination) {
  fs::create_directories(destination.parent_path());
  fs::copy_file(testdata_font(file_name), destination, fs::copy_options::overwrite_existing);
  return destination;
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open ignores the write and stays failed, so this one check covers that
  // case too.
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  // istreambuf_iterator yields raw characters; istream_iterator would skip bytes that look like
  // white space.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> cedilla_font(const std::string& family) {
  return cedilla_builder(family).build();
}

// Ç is already there as a composite of C and the cedilla, which leaves ç, Ş and ş to be added.
std::vector<std::uint8_t> cedilla_font_with_ccedilla() {
  FontBuilder font = cedilla_builder();
  using Parts = std::vector<std::tuple<std::string, int, int>>;
  font.composite("Ccedilla", Parts{{"C", 0, 0}, {"cedilla", 0, 0}}).map(0x00C7, "Ccedilla");
  return font.build();
}

std::vector<std::uint8_t> complete_font() {
  FontBuilder font;
  const std::vector<std::pair<std::uint32_t, std::string>> letters = {
      {0x00C7, "Ccedilla"},   {0x00E7, "ccedilla"}, {0x011E, "Gbreve"},    {0x011F, "gbreve"},
      {0x0130, "Idotaccent"}, {0x0131, "dotlessi"}, {0x00D6, "Odieresis"}, {0x00F6, "odieresis"},
      {0x015E, "Scedilla"},   {0x015F, "scedilla"}, {0x00DC, "Udieresis"}, {0x00FC, "udieresis"}};
  // Small letters get the capital box as well; what makes the font complete is that all twelve
  // code points are mapped.
  for (const auto& [cp, name] : letters) {
    add_capital(font, cp, name);
  }
  return font.build();
}

std::vector<std::uint8_t> baseless_font() {
  FontBuilder font;
  add_capital(font, 'A', "A");
  return font.build();
}

std::vector<std::uint8_t> broken_cmap_font() {
  FontBuilder font = cedilla_builder();
  // A format 4 subtable whose segment count runs past the table's end.
  font.raw_table("cmap", {0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 12, 0, 4, 0, 40, 0, 0, 0x7f, 0xfe});
  return font.build();
}

std::string family_of(const fs::path& font) {
  return turkify::analyze(font).family;
}

// The keys come in the object's own order, so comparing the list with an expected one also checks
// their sequence.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) {
    keys.push_back(key);
  }
  return keys;
}

} // namespace app::testing
