// What the bridge asks of the system, on the platform the tests run on:
// checksums and Base64 against their published vectors, the environment and
// the per-user folder read in UTF-8, the program's own file.

#include <gtest/gtest.h>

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

// The last input is 80 bytes, longer than one 64-byte MD5 block, so the digest has to carry its
// state from one block into the next. The empty text covers a message that is padding alone.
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

// The short inputs run from zero to six bytes, so each remainder of a division by three occurs:
// none gives no padding, one byte gives "==", two give "=".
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
  // 300 bytes divide evenly by three, so they become 300 / 3 * 4 = 400 characters without padding.
  // With all bits set, each group of six bits is 63, which Base64 writes as "/".
  const std::vector<std::uint8_t> long_text(300, 0xff);
  const std::string encoded = platform::base64(long_text);
  EXPECT_EQ(encoded.size(), 400u);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(encoded, std::string(400, '/'));
}

// The first two guards sit in blocks of their own, so each is destroyed before the next one
// touches the same variable.
TEST(Platform, EnvironmentValuesAreUtf8AndEmptyCountsAsUnset) {
  const std::string value = "C:/Kullanıcılar/Şule Öğüt/Çalışma";
  {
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

// Only the start of the name is compared, which leaves room for an ending such as ".exe".
TEST(Platform, TheProgramFileIsTheRunningTest) {
  const fs::path program = platform::program_file();
  ASSERT_FALSE(program.empty());
  EXPECT_TRUE(fs::is_regular_file(program));
  EXPECT_TRUE(program.filename().string().starts_with("app_tests")) << program;
}

// Paths go through path_from_utf8 and utf8_of because on Windows a narrow string given to fs::path
// is read in the active code page, which may lack these letters.
TEST(Platform, ThePreviewFolderFollowsATurkishAppdata) {
  TempFolder temp;
  const fs::path roaming = temp / sfnt::path_from_utf8("Kullanıcı Şğü");
  ScopedEnv appdata("APPDATA", sfnt::utf8_of(roaming));
  EXPECT_EQ(preview_dir(), roaming / "Ketrilo" / "preview");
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
  // One conversion leaves exactly one file, and its name keeps the Turkish stem unaltered in front
  // of the digest.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("Şirket ığ-")) << names[0];
}

#ifdef _WIN32
// The expected folder is read while APPDATA is as the system left it. Only then is the variable
// removed, so preview_dir has to find the same place without it.
TEST(Platform, WithoutAppdataThePreviewGoesToTheRoamingFolder) {
  const fs::path roaming = platform::user_data_dir();
  ASSERT_FALSE(roaming.empty());
  EXPECT_TRUE(fs::is_directory(roaming)) << roaming;
  ScopedEnv appdata("APPDATA", std::nullopt);
  EXPECT_EQ(preview_dir(), roaming / "Ketrilo" / "preview");
}
#endif

} // namespace
} // namespace app
