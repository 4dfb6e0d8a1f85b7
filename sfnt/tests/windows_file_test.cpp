// Reading and replacing files on Windows: names with Turkish letters, a
// read-only file replaced, a file another program holds open. Each failure
// is a Turkish text and leaves the file that was there as it was.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "external_tools.h"
#include "file_io.h"
#include "font_builder.h"
#include "sfnt/error.h"
#include "sfnt/path_text.h"

namespace sfnt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes small_font(const std::string& family) {
  testing::FontBuilder font;
  font.name(1, family).rect_glyph("A", 0, 0, 500, 700).map('A', "A");
  return font.build();
}

// The whole font goes over as one piece, since replace_file takes a span of views. The view only
// borrows the bytes, which outlive the call.
void replace(const fs::path& destination, const Bytes& bytes) {
  const detail::ByteView piece(bytes.data(), bytes.size());
  detail::replace_file(destination, std::span(&piece, 1));
}

// Reads through the standard stream, so a check of the contents does not rest on read_font_file.
// Binary mode keeps line ends from being translated. A file that cannot be opened gives no bytes.
Bytes read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the direct entries of the folder, whatever their names, so a temporary file left behind
// raises the number.
std::size_t files_in(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Holds a file open as a program that shares it with no one.
class HeldOpen {
public:
  // Share mode 0 makes every other attempt to read or write the file fail with a sharing violation
  // until the handle is closed. OPEN_EXISTING creates nothing, so the file must be there first.
  explicit HeldOpen(const fs::path& path)
      : m_handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() { ::CloseHandle(m_handle); }
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null.
  bool held() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
  HANDLE m_handle;
};

TEST(WindowsFiles, TurkishNamesAreWrittenAndReadBack) {
  testing::TempDir dir;
  const fs::path destination =
      dir.path() / path_from_utf8("Çıktı Klasörü") / path_from_utf8("Şirket ığ-TR.ttf");
  // The folder must exist before the write: replace_file reports a missing folder and does not
  // create it.
  fs::create_directories(destination.parent_path());
  const Bytes font = small_font("Bir");
  replace(destination, font);
  const detail::FileBlock read = detail::read_font_file(destination);
  EXPECT_EQ(Bytes(read.view().begin(), read.view().end()), font);
  EXPECT_EQ(files_in(destination.parent_path()), 1u);
}

TEST(WindowsFiles, AReadOnlyFileIsReplacedAndStaysReadOnly) {
  testing::TempDir dir;
  const fs::path destination = dir.path() / "Font-TR.ttf";
  replace(destination, small_font("Eski"));
  // An assertion, because without the attribute set the rest of the test would show nothing about
  // read-only files.
  ASSERT_TRUE(::SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_READONLY));
  const Bytes font = small_font("Yeni");
  replace(destination, font);
  EXPECT_EQ(read_all(destination), font);
  EXPECT_TRUE(::GetFileAttributesW(destination.c_str()) & FILE_ATTRIBUTE_READONLY);
  // A new file is written as new files are.
  const fs::path fresh = dir.path() / "Yeni-TR.ttf";
  replace(fresh, font);
  // GetFileAttributesW sets every bit when it fails, so this check also fails if the new file is
  // missing.
  EXPECT_FALSE(::GetFileAttributesW(fresh.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(files_in(dir.path()), 2u);
  ::SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, AFileHeldOpenIsNamedSoAndKeptAsItWas) {
  testing::TempDir dir;
  const fs::path destination = dir.path() / "Font-TR.ttf";
  const Bytes before = small_font("Eski");
  replace(destination, before);
  {
    // The block ends before the contents are compared: while this handle is open, read_all would
    // be refused too.
    const HeldOpen other(destination);
    ASSERT_TRUE(other.held());
    try {
      replace(destination, small_font("Yeni"));
      // Reached only when nothing was thrown; an exception of another type passes the handler and
      // fails the test.
      ADD_FAILURE() << "replaced a file held open";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "Dosya yazılamadı: dosya başka bir programda açık");
    }
    try {
      detail::read_font_file(destination);
      ADD_FAILURE() << "read a file held open";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "Dosya okunamadı: dosya başka bir programda açık");
    }
  }
  EXPECT_EQ(read_all(destination), before);
  EXPECT_EQ(files_in(dir.path()), 1u); // no temporary file left
}

TEST(WindowsFiles, MissingFilesAndFoldersHaveTurkishTexts) {
  testing::TempDir dir;
  // A missing file and a missing folder on the way to it share one text, while a path that is
  // itself a folder has its own.
  const std::vector<std::pair<fs::path, std::string>> reads = {
      {dir.path() / "yok.ttf", "Dosya bulunamadı"},
      {dir.path() / "yok" / "yok.ttf", "Dosya bulunamadı"},
      {dir.path(), "Dosya okunamadı: bu bir klasör"},
  };
  for (const auto& [path, text] : reads) {
    try {
      detail::read_font_file(path);
      ADD_FAILURE() << path;
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), text) << path;
    }
  }
  try {
    replace(dir.path() / "yok" / "Font-TR.ttf", small_font("Bir"));
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Dosya yazılamadı: dosya ya da klasör bulunamadı");
  }
}

} // namespace
} // namespace sfnt
