// What the bridge asks of the system, on the platform the tests run on:
// checksums and Base64 against their published vectors, the environment and
// the per-user folder read in UTF-8, the program's own file.

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/api.h"
#include "platform/platform.h"
#include "sfnt/path_text.h"
#include "support.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;

// The digest must come back as 32 lower-case hex digits, since the strings are compared as they
// are. The 80-digit text is longer than MD5's 64-byte block, so it also checks that state carries
// over from one block to the next.
TEST(Platform, Md5MatchesThePublishedVectors) {
  // RFC 1321, appendix A.5.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(platform::md5_hex(text), digest) << text;
  }
}

// The short texts walk through the padding: one byte over a multiple of three ends in "==", two
// bytes over in "=", and none over in no padding. An empty input gives an empty string.
TEST(Platform, Base64MatchesThePublishedVectorsWithoutLineBreaks) {
  // RFC 4648, section 10, and a text longer than one MIME line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [text, encoded] : cases) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(platform::base64(bytes), encoded) << text;
  }
  // 300 bytes are 100 groups of three, each giving four characters, so 400 with no padding. All
  // bits are set, so every six-bit group is 63, which is "/" in the standard alphabet; the
  // URL-safe one would give "_" here.
  const std::vector<std::uint8_t> long_text(300, 0xff);
  const std::string encoded = platform::base64(long_text);
  EXPECT_EQ(encoded.size(), 400u);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(encoded, std::string(400, '/'));
}

// platform::environment gives an optional: the text when there is some, nullopt both for a
// variable set to nothing and for one not set. Callers therefore need a single check for "no
// value".
TEST(Platform, EnvironmentValuesAreUtf8AndEmptyCountsAsUnset) {
  const std::string value = "C:/Kullanıcılar/Şule Öğüt/Çalışma";
  {
    // Each guard lives in its own block, so it is gone before the next one sets the same variable.
    ScopedEnv set("KETRILO_TEST_VALUE", value);
    EXPECT_EQ(platform::environment("KETRILO_TEST_VALUE"), value);
  }
  {
    ScopedEnv empty("KETRILO_TEST_VALUE", "");
    EXPECT_EQ(platform::environment("KETRILO_TEST_VALUE"), std::nullopt);
  }
  ScopedEnv unset("KETRILO_TEST_VALUE", std::nullopt);
  EXPECT_EQ(platform::environment("KETRILO_TEST_VALUE"), std::nullopt);
}

TEST(Platform, TheProgramFileIsTheRunningTest) {
  // The emptiness check is an ASSERT because the checks after it mean nothing without a path. Only
  // the start of the name is compared, which leaves room for an ending such as ".exe".
  const fs::path program = platform::program_file();
  ASSERT_FALSE(program.empty());
  EXPECT_TRUE(fs::is_regular_file(program));
  EXPECT_TRUE(program.filename().string().starts_with("app_tests")) << program;
}

// Follows one non-ASCII path all the way: from the environment variable to the folder that is
// made, then to a font read from disk and the name of the preview written for it.
TEST(Platform, ThePreviewFolderFollowsATurkishAppdata) {
  TempFolder temp;
  // The name goes through path_from_utf8 because on Windows a path built from a plain char string
  // is read in the active code page, which may lack "ğ" or "ş".
  const fs::path roaming = temp / sfnt::path_from_utf8("Kullanıcı Şğü");
  ScopedEnv appdata("APPDATA", sfnt::utf8_of(roaming));
  EXPECT_EQ(preview_dir(), roaming / "Ketrilo" / "preview");
  // The test itself never makes this folder or its parents, so finding it shows that preview_dir
  // creates the whole chain.
  EXPECT_TRUE(fs::is_directory(roaming / "Ketrilo" / "preview"));

  const fs::path source = temp / sfnt::path_from_utf8("Şirket ığ.ttf");
  testing::write_bytes(source, testing::cedilla_font());
  Api api;
  const Json result = api.make_preview(sfnt::utf8_of(source));
  EXPECT_EQ(result["changed"], true) << result.dump();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(roaming / "Ketrilo" / "preview")) {
    names.push_back(sfnt::utf8_of(entry.path().filename()));
  }
  // Exactly one file must be there before names[0] is read. Its name keeps the letters of the
  // source's stem, followed by a hyphen.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("Şirket ığ-")) << names[0];
}

#ifndef _WIN32
// Installing for the user: the XDG fonts folder, a copy of the same name
// replaced whole, the cache of fontconfig kept in the test's own folder.
class FontInstall : public ::testing::Test {
protected:
  // The order of these members matters: both guards build their values from m_temp, so it has to
  // be declared first. Destruction runs the other way, so the guards go before the folder does.
  TempFolder m_temp;
  ScopedEnv m_data{"XDG_DATA_HOME", sfnt::utf8_of(m_temp / "veri ğş")};
  ScopedEnv m_cache{"XDG_CACHE_HOME", sfnt::utf8_of(m_temp / "cache")};

  // Writes a source font straight into m_temp, outside "veri ğş", so the source and the installed
  // copy never share a path.
  fs::path font_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path file = m_temp / sfnt::path_from_utf8(name);
    testing::write_bytes(file, bytes);
    return file;
  }
};

TEST_F(FontInstall, CopiesIntoTheUsersFontsFolderAndReplacesANewerCopyWhole) {
  const std::vector<std::uint8_t> first = testing::cedilla_font();
  const fs::path source = font_file("Şık-TR.ttf", first);
  // Neither this folder nor its parent is made by the test: install_font has to create both.
  const fs::path folder = m_temp / sfnt::path_from_utf8("veri ğş") / "fonts";
  Json result = Api().install_font(sfnt::utf8_of(source));
  ASSERT_EQ(result["success"], true) << result.dump();
  EXPECT_EQ(result["installed"], sfnt::utf8_of(folder / sfnt::path_from_utf8("Şık-TR.ttf")));
  EXPECT_EQ(result["folder"], sfnt::utf8_of(folder));
  EXPECT_EQ(testing::read_bytes(folder / sfnt::path_from_utf8("Şık-TR.ttf")), first);

  // Another family name gives other bytes. The ASSERT guards the test itself: if both fonts were
  // equal, the last comparison would pass even with the old copy still in place.
  std::vector<std::uint8_t> second = testing::cedilla_font("Başka Sans");
  ASSERT_NE(second, first);
  testing::write_bytes(source, second);
  result = Api().install_font(sfnt::utf8_of(source));
  ASSERT_EQ(result["success"], true) << result.dump();
  EXPECT_EQ(testing::read_bytes(folder / sfnt::path_from_utf8("Şık-TR.ttf")), second);
  // Nothing but the font is left there: no temporary copy.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Subfolders and files named "fonts.*" are left out of the list, so the comparison is about
    // the font and leftovers beside it.
    if (entry.is_regular_file() && !entry.path().filename().string().starts_with("fonts.")) {
      names.push_back(sfnt::utf8_of(entry.path().filename()));
    }
  }
  EXPECT_EQ(names, std::vector<std::string>{"Şık-TR.ttf"});
}

TEST_F(FontInstall, WithoutXdgDataHomeTheFolderIsUnderHome) {
  // These locals override the fixture's XDG_DATA_HOME for this test only. The "ev" folder is never
  // made: user_fonts_dir works out a path and does not need it to exist.
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", sfnt::utf8_of(m_temp / "ev"));
  EXPECT_EQ(platform::user_fonts_dir(), m_temp / "ev" / ".local" / "share" / "fonts");
}

TEST_F(FontInstall, AFolderThatCannotBeMadeOrAMissingFontIsATurkishFailure) {
  fs::create_directories(m_temp / sfnt::path_from_utf8("veri ğş"));
  // A plain file already has the name the folder needs, so creating the folder fails for every
  // user, even root, whom folder permissions would not stop.
  testing::write_bytes(m_temp / sfnt::path_from_utf8("veri ğş") / "fonts", {'x'});
  const fs::path source = font_file("A-TR.ttf", testing::cedilla_font());
  Json result = Api().install_font(sfnt::utf8_of(source));
  EXPECT_EQ(result["success"], false);
  // The default "" turns a missing "error" key into a failed check instead of an exception.
  const std::string error = result.value("error", "");
  EXPECT_TRUE(error.starts_with("Font klasörü oluşturulamadı: ")) << error;
  EXPECT_NE(error.find("(hata kodu "), std::string::npos) << error;

  // The blocking file is still in place, yet the message is about the font: the source is checked
  // before the folder is made.
  result = Api().install_font(sfnt::utf8_of(m_temp / "yok-TR.ttf"));
  EXPECT_EQ(result["success"], false);
  EXPECT_TRUE(result.value("error", "").starts_with("Yüklenecek font bulunamadı: "))
      << result.dump();
}
#endif

#ifdef _WIN32
// The per-user install: the file in the user's fonts folder, the value under
// HKCU's Fonts key naming it, the session told (a window of this thread gets
// the WM_FONTCHANGE broadcast), and a newer copy replacing a loaded one.
bool g_font_change_seen = false;

// The test runs no message loop of its own. A sent broadcast calls this procedure directly, while
// a posted one would just wait in the queue and leave the flag false.
LRESULT CALLBACK font_change_probe(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_FONTCHANGE) {
    g_font_change_seen = true;
  }
  // Everything still goes on to the default procedure: creating the window depends on its answers
  // to the creation messages.
  return ::DefWindowProcW(window, message, w, l);
}

TEST(FontInstall, CopiesRegistersAndTellsTheSessionAndReplacesALoadedCopy) {
  // The probe is an ordinary top-level window that is never shown. A message-only window would not
  // do, because broadcasts do not reach those.
  WNDCLASSW type{};
  type.lpfnWndProc = font_change_probe;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.lpszClassName = L"KetriloFontChangeProbe";
  ::RegisterClassW(&type);
  // Without a display (Wine without X) no window can be made: the broadcast
  // is then checked by the run on a display only.
  HWND probe = ::CreateWindowExW(0, type.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                 nullptr, type.hInstance, nullptr);
  if (probe == nullptr) {
    std::cout << "# Pencere açılamadı (ekran yok): WM_FONTCHANGE yayını denetlenmiyor.\n";
  }
  TempFolder temp;
  const fs::path source = temp / sfnt::path_from_utf8("KetriloDeneme-TR.ttf");
  const std::vector<std::uint8_t> first = testing::cedilla_font("Ketrilo Deneme TR");
  testing::write_bytes(source, first);
  // This is the user's real fonts folder, not one below temp, which is why the test ends by
  // unloading the font and deleting the registry value and the file.
  const fs::path installed = platform::user_fonts_dir() / "KetriloDeneme-TR.ttf";
  const wchar_t* key = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
  // The value is named after the file's stem plus " (TrueType)", not after the family, which is
  // "Ketrilo Deneme TR" with spaces.
  const wchar_t* value = L"KetriloDeneme-TR (TrueType)";

  Json result = Api().install_font(sfnt::utf8_of(source));
  ASSERT_EQ(result["success"], true) << result.dump();
  EXPECT_EQ(result["installed"], sfnt::utf8_of(installed));
  EXPECT_EQ(testing::read_bytes(installed), first);
  wchar_t named[MAX_PATH] = {};
  // RegGetValueW counts in bytes, not characters, and writes the length used back into size.
  DWORD size = sizeof(named);
  EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, named, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(fs::path(named), installed);
  if (probe != nullptr) {
    EXPECT_TRUE(g_font_change_seen);
  }

  // The first copy is now registered with the session, and Windows can keep a loaded font file
  // open. Reading back the second bytes at the same path shows that the install copes with that.
  const std::vector<std::uint8_t> second = testing::cedilla_font("Ketrilo Deneme İki TR");
  testing::write_bytes(source, second);
  result = Api().install_font(sfnt::utf8_of(source));
  ASSERT_EQ(result["success"], true) << result.dump();
  EXPECT_EQ(testing::read_bytes(installed), second);

  ::RemoveFontResourceW(installed.c_str());
  ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, value);
  ::DeleteFileW(installed.c_str());
  if (probe != nullptr) {
    ::DestroyWindow(probe);
  }
}

TEST(Platform, WithoutAppdataThePreviewGoesToTheRoamingFolder) {
  // The folder is asked for while APPDATA is still set, then preview_dir must arrive at the same
  // place without it.
  const fs::path roaming = platform::user_data_dir();
  ASSERT_FALSE(roaming.empty());
  EXPECT_TRUE(fs::is_directory(roaming)) << roaming;
  ScopedEnv appdata("APPDATA", std::nullopt);
  EXPECT_EQ(preview_dir(), roaming / "Ketrilo" / "preview");
}
#endif

} // namespace
} // namespace app
