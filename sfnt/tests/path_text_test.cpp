// Paths from UTF-8 text and back, as every path given as text is made.

#include <gtest/gtest.h>

#include <string>

#include "sfnt/error.h"
#include "sfnt/path_text.h"

namespace sfnt {
namespace {

TEST(PathText, TurkishNamesGoBothWaysUnchanged) {
  for (const std::string text :
       {"Şirket ığ.ttf", "Fontlar/Çıktı Klasörü/İĞÜŞÖÇ ığüşöç.otf", "a b/c.ttf", ""}) {
    const std::filesystem::path path = path_from_utf8(text);
    EXPECT_EQ(utf8_of(path), text);
  }
  const std::filesystem::path folder = path_from_utf8("Çıktı Klasörü");
  // Joining and splitting happen on the path object, so this also shows that the converted pieces
  // behave as ordinary path components.
  EXPECT_EQ(utf8_of((folder / path_from_utf8("Şirket ığ-TR.ttf")).filename()), "Şirket ığ-TR.ttf");
  EXPECT_EQ(utf8_of(path_from_utf8("Fontlar/Şirket ığ.ttf").parent_path()), "Fontlar");
}

#ifdef _WIN32
// Windows paths are wide characters, so the text has to be decoded, and 0xFF can never occur in
// UTF-8.
TEST(PathText, TextThatIsNoUtf8IsATurkishError) {
  EXPECT_THROW(path_from_utf8("\xff\xfe.ttf"), Error);
}
#else
// Here a path's native form is plain bytes, so nothing needs decoding.
TEST(PathText, AnyBytesOfALinuxNameGoBothWays) {
  const std::string bytes = "\xff\xfe ad.ttf";
  EXPECT_EQ(path_from_utf8(bytes).native(), bytes);
  EXPECT_EQ(utf8_of(std::filesystem::path(bytes)), bytes);
}
#endif

} // namespace
} // namespace sfnt
