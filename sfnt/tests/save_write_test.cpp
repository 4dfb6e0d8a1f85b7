/*
 * Checks Font::save on real files in a temporary directory: the permission bits of new and
 * replaced files, the number of directory entries left behind, and the bytes on disk of a font
 * with very many tables. The mode tests change the process-wide umask through UmaskGuard, so they
 * must not run beside other threads that create files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "external_tools.h"
#include "font_files.h"
#include "font_builder.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

using testing::FontBuilder;
using testing::TempDir;

Font small_font() {
  FontBuilder b;
  b.rect_glyph("A", 0, 0, 10, 10).map('A', "A");
  return b.open();
}

// A failed stat is reported without stopping the test, and the zeroed struct then makes the result
// 0.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Restores the process's umask when a test is done with it.
class UmaskGuard {
public:
  // umask can only be read by setting it, so one call does both.
  explicit UmaskGuard(mode_t mask) : m_old(::umask(mask)) {}
  ~UmaskGuard() { ::umask(m_old); }

private:
  mode_t m_old;
};

TEST(SaveFile, NewFileTakesTheModeTheUmaskLeaves) {
  const Font font = small_font();
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    const TempDir dir;
    const UmaskGuard guard(mask);
    const auto path = dir.path() / "new.ttf";
    font.save(path);
    // Mask 027, for instance, leaves 0640.
    EXPECT_EQ(mode_of(path), 0666 & ~mask);
    // A temporary file left by the save would be a second entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

TEST(SaveFile, ReplacedFileKeepsItsModeWhateverTheUmask) {
  const Font font = small_font();
  for (const mode_t kept : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
    SCOPED_TRACE(kept);
    const TempDir dir;
    // With no mask the first save gives 0666, which differs from each kept mode, so a replacement
    // that fell back to the default would show.
    const UmaskGuard guard(0);
    const auto path = dir.path() / "old.ttf";
    font.save(path);
    ASSERT_EQ(::chmod(path.c_str(), kept), 0);
    font.save(path);
    EXPECT_EQ(mode_of(path), kept);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

TEST(SaveFile, FontOfMorePiecesThanOneSystemCallTakesIsWrittenWhole) {
  // Each table is written as its bytes and its padding: 600 tables of odd
  // length make more pieces than one vectored write may carry (1024).
  FontBuilder b;
  b.rect_glyph("A", 0, 0, 10, 10).map('A', "A");
  for (int i = 0; i < 600; ++i) {
    // Numbers 100 to 699 keep each tag unique and exactly four characters long.
    const std::string tag = "Z" + std::to_string(100 + i);
    // Lengths run from 1 to 7. The 86 tables of four bytes need no padding, which still leaves 600
    // + 514 = 1114 pieces.
    b.raw_table(tag, std::vector<std::uint8_t>(1 + i % 7, static_cast<std::uint8_t>(i)));
  }
  const Font font = b.open();
  const TempDir dir;
  const auto path = dir.path() / "many.ttf";
  font.save(path);
  EXPECT_EQ(testing::read_file(path), font.to_bytes());
}

} // namespace
} // namespace sfnt
