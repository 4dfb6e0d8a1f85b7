// The containers' decoding and encoding steps on the project's fonts, with
// no outside tool: a WOFF, a WOFF2 and a collection made by the library's
// own encoders open as the fonts they were made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "containers/codecs.h"
#include "font_data.h"
#include "font_files.h"
#include "sfnt/container.h"
#include "sfnt/pen.h"

namespace sfnt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path FONTS = fs::path(KETRILO_TESTDATA_DIR) / "fonts";

Bytes written(const fs::path& font) {
  return Font::from_bytes(testing::read_file(font)).to_bytes();
}

std::vector<PenStep> drawn(const Font& font, const std::string& name) {
  RecordingPen pen;
  font.draw_glyph(name, pen);
  return pen.record();
}

// The same outlines, glyph by glyph, however the outline table is stored.
void expect_same_glyphs(const Font& a, const Font& b) {
  ASSERT_EQ(a.glyph_order(), b.glyph_order());
  for (const std::string& name : a.glyph_order()) {
    EXPECT_EQ(drawn(a, name), drawn(b, name)) << name;
  }
}

TEST(ContainerCodecs, AWoffOpensAsItsFontAndKeepsItsBlocks) {
  for (const char* name : {"AtariSmall.ttf", "Prociono.otf", "Karla-VF-latin1.ttf"}) {
    SCOPED_TRACE(name);
    const Bytes sfnt = written(FONTS / name);
    detail::WoffExtras extras{7, 1, {}, 0, {'p', 'r', 'i', 'v'}};
    const Bytes woff = detail::encode_woff(sfnt, extras);
    EXPECT_LT(woff.size(), sfnt.size());
    const FontPackage package = FontPackage::from_bytes(woff);
    EXPECT_EQ(package.compression(), Compression::woff);
    ASSERT_EQ(package.face_count(), 1u);
    // The tables come back byte for byte, in their order.
    EXPECT_EQ(package.face(0).to_bytes(), sfnt);
    // Written again, the WOFF holds its version and private block.
    detail::WoffExtras again;
    detail::decode_woff(package.to_bytes(), again);
    EXPECT_EQ(again.major_version, 7);
    EXPECT_EQ(again.minor_version, 1);
    EXPECT_EQ(again.private_data, extras.private_data);
  }
}

TEST(ContainerCodecs, AWoff2OpensAsItsFontWithTheSameGlyphsAndKeepsItsMetadata) {
  for (const char* name : {"AtariSmall.ttf", "Prociono.otf", "DejaVuSans-latin-marks.ttf"}) {
    SCOPED_TRACE(name);
    const Bytes sfnt = written(FONTS / name);
    const std::string metadata = "<?xml version=\"1.0\"?><metadata version=\"1.0\"/>";
    const FontPackage package = FontPackage::from_bytes(detail::encode_woff2(sfnt, metadata));
    EXPECT_EQ(package.compression(), Compression::woff2);
    // Written again, the WOFF2 holds its metadata.
    std::string kept;
    detail::decode_woff2(package.to_bytes(), kept);
    EXPECT_EQ(kept, metadata);
    const Font& face = package.face(0);
    const Font source = Font::from_bytes(sfnt);
    expect_same_glyphs(face, source);
    for (const std::string& tag : source.table_tags()) {
      // The library rebuilds glyf and loca, sets a flag of head and drops DSIG.
      if (tag != "glyf" && tag != "loca" && tag != "head" && tag != "DSIG") {
        EXPECT_TRUE(std::ranges::equal(face.table_bytes(tag), source.table_bytes(tag))) << tag;
      }
    }
  }
}

TEST(ContainerCodecs, ACollectionWritesTablesTheFacesShareOnce) {
  const Bytes first = written(FONTS / "DejaVuSans-latin-marks.ttf");
  const Bytes second = written(FONTS / "AtariSmall.ttf");
  const FontData a(first), b(second);
  std::vector<FontData::WrittenTables> faces;
  for (const FontData* face : {&a, &b, &a}) {
    faces.push_back(face->written_tables());
  }
  std::size_t shared = 0;
  const Bytes collection = detail::write_collection(2, faces, shared);
  // The first and third faces are one font: all its tables are shared.
  EXPECT_EQ(shared, faces[0].tables.size());
  const FontPackage package = FontPackage::from_bytes(collection);
  ASSERT_TRUE(package.is_collection());
  ASSERT_EQ(package.face_count(), 3u);
  EXPECT_EQ(package.face(0).to_bytes(), first);
  EXPECT_EQ(package.face(1).to_bytes(), second);
  EXPECT_EQ(package.face(2).to_bytes(), first);
  EXPECT_EQ(package.shared_table_count(), shared);
  // Unchanged, it is written again as it was.
  EXPECT_EQ(package.to_bytes(), collection);
  // A WOFF2 of the collection holds the same faces.
  const FontPackage compressed = FontPackage::from_bytes(detail::encode_woff2(collection));
  EXPECT_EQ(compressed.compression(), Compression::woff2);
  ASSERT_EQ(compressed.face_count(), 3u);
  expect_same_glyphs(compressed.face(1), package.face(1));
}

TEST(ContainerCodecs, FacesThatShareACffKeepSharingItWhenRenamed) {
  const Bytes cff = written(FONTS / "Prociono.otf");
  const FontData font(cff);
  std::vector<FontData::WrittenTables> faces;
  faces.push_back(font.written_tables());
  faces.push_back(font.written_tables());
  std::size_t shared = 0;
  FontPackage package = FontPackage::from_bytes(detail::write_collection(1, faces, shared));
  // Each face renamed apart, as a conversion names them: the CFF, whose
  // names follow the naming table, takes the first face's names for both.
  package.face(0).set_name("Prociono TR", 6, 3, 1, 1033);
  package.face(1).set_name("Prociono Twin TR", 6, 3, 1, 1033);
  const FontPackage again = FontPackage::from_bytes(package.to_bytes());
  // Each face keeps its own naming table.
  for (std::size_t i = 0; i < 2; ++i) {
    std::string postscript;
    for (const NameRecord& record : again.face(i).name_records()) {
      if (record.name_id == 6 && record.platform_id == 3) {
        postscript = record.decode();
      }
    }
    EXPECT_EQ(postscript, i == 0 ? "Prociono TR" : "Prociono Twin TR");
  }
  EXPECT_TRUE(
      std::ranges::equal(again.face(0).table_bytes("CFF "), again.face(1).table_bytes("CFF ")));
  EXPECT_EQ(again.face(0).table_bytes("CFF ").data(), again.face(1).table_bytes("CFF ").data());
  // name and head differ; the rest is written once.
  EXPECT_EQ(package.shared_table_count(), faces[0].tables.size() - 2);
}

} // namespace
} // namespace sfnt
