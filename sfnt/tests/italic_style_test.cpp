// Whether a font calls itself italic: OS/2 fsSelection bit 0 or head
// macStyle bit 1.

#include <gtest/gtest.h>

#include "font_builder.h"
#include "sfnt/layout.h"

namespace sfnt::testing {
namespace {

// The builder's font with one big-endian 16-bit field of a table set.
Font with_field(const std::string& tag, std::size_t offset, std::uint16_t value) {
  FontBuilder b;
  std::vector<std::uint8_t> bytes = b.build();
  const auto [start, length] = b.table_layout().at(tag);
  EXPECT_GE(length, offset + 2);
  bytes[start + offset] = static_cast<std::uint8_t>(value >> 8);
  bytes[start + offset + 1] = static_cast<std::uint8_t>(value);
  return Font::from_bytes(bytes);
}

TEST(DeclaredItalic, ReadsFsSelectionAndMacStyle) {
  EXPECT_FALSE(declared_italic(FontBuilder().open()));
  const struct {
    const char* tag;
    std::size_t offset;
    std::uint16_t value;
    bool italic;
  } cases[] = {
      {"OS/2", 62, 0x0001, true},  // ITALIC
      {"OS/2", 62, 0x0020, false}, // BOLD only
      {"OS/2", 62, 0x0200, false}, // OBLIQUE is not ITALIC
      {"head", 44, 0x0002, true},  // Italic
      {"head", 44, 0x0001, false}, // Bold only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.value));
    EXPECT_EQ(declared_italic(with_field(c.tag, c.offset, c.value)), c.italic);
  }
}

TEST(DeclaredItalic, IsFalseWithoutTheTables) {
  EXPECT_FALSE(declared_italic(FontBuilder().without_table("OS/2").open()));
}

} // namespace
} // namespace sfnt::testing
