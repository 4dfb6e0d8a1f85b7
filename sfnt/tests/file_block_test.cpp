#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "external_tools.h"
#include "file_block.h"
#include "font_builder.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using testing::FontBuilder;
using testing::TempDir;

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(seed + i * 31 + i / 4093);
  return bytes;
}

TEST(FileBlock, KeepsWhatIsAppendedAcrossSmallAndLargeBlocks) {
  detail::FileBlock block(10);
  std::vector<std::uint8_t> expected;
  // Pieces that cross the page sizes and the size from which blocks are
  // laid on large pages, so that the block moves several times.
  for (const std::size_t size : {std::size_t{3}, std::size_t{4093}, std::size_t{70000},
                                 std::size_t{1} << 20, std::size_t{3} << 20, std::size_t{1}}) {
    const auto piece = pattern(size, static_cast<std::uint8_t>(size));
    block.append(piece);
    expected.insert(expected.end(), piece.begin(), piece.end());
    ASSERT_EQ(block.size(), expected.size());
    ASSERT_GE(block.capacity(), block.size());
  }
  const auto view = block.view();
  EXPECT_TRUE(std::equal(view.begin(), view.end(), expected.begin(), expected.end()));

  detail::FileBlock moved = std::move(block);
  EXPECT_EQ(moved.size(), expected.size());
  EXPECT_EQ(block.size(), 0u);
  EXPECT_TRUE(block.view().empty());
}

// A font of several megabytes, as large fonts are read into large pages.
std::vector<std::uint8_t> large_font() {
  FontBuilder b;
  b.rect_glyph("A", 0, 0, 10, 10).map('A', "A");
  b.raw_table("zzzz", pattern((std::size_t{3} << 20) + 12345, 7));
  return b.build();
}

TEST(FileBlock, LargeFontsReadFromFilesAndPipesAsTheirBytes) {
  const TempDir dir;
  const std::vector<std::uint8_t> bytes = large_font();
  const auto file = dir.write("large.ttf", bytes);
  EXPECT_EQ(Font::open(file).to_bytes(), bytes);

  // A pipe has no size to read in one piece: it is read to its end.
  const auto fifo = dir.path() / "pipe.ttf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  });
  std::vector<std::uint8_t> read_back;
  try {
    read_back = Font::open(fifo).to_bytes();
  } catch (...) {
    writer.join();
    throw;
  }
  writer.join();
  EXPECT_EQ(read_back, bytes);
}

} // namespace
} // namespace sfnt
