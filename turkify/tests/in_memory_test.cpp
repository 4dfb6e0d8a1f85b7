/*
 * Checks that analysing or converting a font opened from bytes gives the same outcome as doing so
 * from a file. Both tests walk the same list of sample fonts, write each sample to a temporary
 * directory for the path entry, open the same bytes in memory for the other entry, and compare the
 * two results whole. A conversion that succeeds must also give equal output bytes, and one that
 * does not must give none.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "external_tools.h"
#include "result_print.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

using sfnt::testing::TempDir;
using testing::add_marks;
using testing::FontBuilder;
using testing::latin_font;

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces become an end-of-stream iterator. A file that cannot be opened yields an
  // empty vector, not an error.
  return {std::istreambuf_iterator<char>(in), {}};
}

// The in-memory entries are the path entries without the disk: for each kind
// of font they give the same result, and the bytes the path entry writes.
struct Case {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

std::vector<Case> cases() {
  FontBuilder marked = latin_font();
  add_marks(marked);
  FontBuilder bare; // no base letters: nothing can be built
  bare.rect_glyph("x", 0, 0, 100, 100).map('x', "x");
  return {{"letters and marks", marked.build()},
          {"only base letters", latin_font().build()},
          {"nothing to build", bare.build()},
          {"CFF font", file_bytes(testing::testdata_font("Prociono.otf"))},
          {"real TrueType font", file_bytes(testing::testdata_font("DejaVuSansMono-latin1.ttf"))}};
}

TEST(InMemoryEntries, AnalyzeAnOpenedFontAsItsFile) {
  const TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = dir.write("font.ttf", c.bytes);
    const Analysis from_memory = analyze(sfnt::Font::from_bytes(c.bytes), path);
    EXPECT_EQ(from_memory, analyze(path));
  }
}

TEST(InMemoryEntries, ConvertAnOpenedFontToTheResultAndBytesOfItsFile) {
  for (const bool only_missing : {true, false}) {
    for (const Case& c : cases()) {
      SCOPED_TRACE(std::string(c.what) + (only_missing ? ", missing letters" : ", all letters"));
      // A fresh directory for each case keeps the output of an earlier conversion from upsetting
      // the existence check below.
      const TempDir dir;
      const std::filesystem::path source = dir.write("font.ttf", c.bytes);
      const std::filesystem::path output = dir.path() / "out" / "font-TR.ttf";
      const ConversionResult on_disk = convert(source, output, only_missing);
      const ConvertedFont in_memory =
          convert(sfnt::Font::from_bytes(c.bytes), output, only_missing);
      EXPECT_EQ(in_memory.result, on_disk);
      if (on_disk.form == ConversionResult::Form::success) {
        EXPECT_EQ(in_memory.bytes, file_bytes(output));
      } else {
        EXPECT_TRUE(in_memory.bytes.empty());
        // Checked after both conversions, so neither may have left a file behind.
        EXPECT_FALSE(std::filesystem::exists(output));
      }
    }
  }
}

} // namespace
} // namespace turkify
