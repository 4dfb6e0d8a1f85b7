// The preview folder, font data URIs and make_preview.

#include <gtest/gtest.h>

#include <memory>

#include <glib.h>

#include "app/api.h"
#include "support.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::keys_of;
using testing::ScopedEnv;
using testing::TempFolder;

// The bytes inside a data URI, decoded.
std::vector<std::uint8_t> uri_bytes(const std::string& uri) {
  // The Base64 alphabet has no comma, so the first one ends the header. Without a comma, npos + 1
  // wraps to 0 and the whole text is decoded.
  const std::string data = uri.substr(uri.find(',') + 1);
  gsize length = 0;
  // GLib allocates the result, so it has to be released with g_free, not delete. The length is
  // taken from the call because font data contains zero bytes.
  std::unique_ptr<guchar, decltype(&g_free)> decoded(g_base64_decode(data.c_str(), &length),
                                                     &g_free);
  return {decoded.get(), decoded.get() + length};
}

// Works out the ten hex digits in a preview's name with GLib's own checksum, so the expected name
// does not depend on the code under test. The string from g_checksum_get_string belongs to the
// checksum and is copied before that is freed.
std::string md5_prefix(const std::string& text) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_MD5),
                                                                  &g_checksum_free);
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  return std::string(g_checksum_get_string(checksum.get())).substr(0, 10);
}

// A folder that does not exist counts as empty, so tests can ask about the preview folder before
// anything has made it.
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::exists(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      files.push_back(entry.path());
    }
  }
  return files;
}

TEST(FontDataUri, EncodesTheWholeFileWithTheTypeOfItsExtension) {
  TempFolder temp;
  // Only the last extension counts, in either case, and anything but "otf" falls back to TrueType.
  // ".otf" is among the fallbacks because std::filesystem takes a leading dot as part of the stem,
  // so that name has no extension.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.otf", "font/otf"}, {"a.OTF", "font/otf"}, {"a.Otf", "font/otf"},    {"a.ttf", "font/ttf"},
      {"a", "font/ttf"},     {".otf", "font/ttf"},  {"a.otf.ttf", "font/ttf"}};
  for (const auto& [name, mime] : cases) {
    // The content is just "hello", so the type can come only from the name. Its five bytes encode
    // to eight characters, the last one padding.
    testing::write_bytes(temp / name, {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(font_data_uri(temp / name), "data:" + mime + ";base64,aGVsbG8=") << name;
  }
  EXPECT_THROW(font_data_uri(temp / "missing.ttf"), std::exception);
}

// APPDATA comes first on every platform these tests run on, not only on Windows, and the fixture
// below relies on that to redirect previews.
TEST(PreviewDir, LiesInAppdataWhenItIsSet) {
  TempFolder temp;
  ScopedEnv appdata("APPDATA", (temp / "roaming").string());
  EXPECT_EQ(preview_dir(), temp / "roaming" / "Ketrilo" / "preview");
  EXPECT_TRUE(fs::is_directory(temp / "roaming" / "Ketrilo" / "preview"));
  EXPECT_EQ(preview_dir(), temp / "roaming" / "Ketrilo" / "preview"); // existing is fine
}

TEST(PreviewDir, UsesThePlatformFolderWhenAppdataIsEmpty) {
  TempFolder temp;
  // An empty APPDATA counts as unset. The search then goes to XDG_DATA_HOME and, if that is empty
  // or unset too, to .local/share under HOME.
  ScopedEnv appdata("APPDATA", "");
  ScopedEnv home("HOME", temp.path().string());
  {
    ScopedEnv xdg("XDG_DATA_HOME", (temp / "data").string());
    EXPECT_EQ(preview_dir(), temp / "data" / "Ketrilo" / "preview");
  }
  for (const std::optional<std::string>& xdg_value :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    ScopedEnv xdg("XDG_DATA_HOME", xdg_value);
    EXPECT_EQ(preview_dir(), temp / ".local" / "share" / "Ketrilo" / "preview");
  }
}

// Sends every preview into the test's own folder through APPDATA. The guard needs m_temp for its
// value, so m_temp is declared before it, and m_api comes last so that it is built with the
// variable already in place.
class Preview : public ::testing::Test {
protected:
  // The name may carry subfolders, as in "fonts/Sample.ttf". No test makes them beforehand;
  // write_bytes is relied on for that.
  fs::path font(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    testing::write_bytes(m_temp / name, bytes);
    return m_temp / name;
  }
  // Builds the path by hand instead of calling preview_dir, which would create the folder and
  // spoil the checks that none was made.
  fs::path preview_folder() const { return m_temp / "appdata" / "Ketrilo" / "preview"; }

  TempFolder m_temp;
  ScopedEnv m_appdata{"APPDATA", (m_temp / "appdata").string()};
  Api m_api;
};

TEST_F(Preview, ConvertsIntoThePreviewFolder) {
  // The source gets a subfolder of its own, so that the last check can list it without meeting the
  // preview output, which also lies under m_temp.
  const fs::path source = font("fonts/Sample.ttf", testing::cedilla_font());
  const Json result = m_api.make_preview(source.string());
  // The expected keys are in the order they are added, not sorted, so this fixes their order as
  // well as their names.
  EXPECT_EQ(keys_of(result), (std::vector<std::string>{"success", "sample", "before_uri",
                                                       "after_uri", "changed", "note"}));
  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(result["sample"], "ÇĞİÖŞÜ çğıöşü");
  EXPECT_EQ(result["changed"], true);
  EXPECT_EQ(result["note"], "Önizleme: 4 karakter eklendi (geçici dosya).");
  EXPECT_EQ(uri_bytes(result["before_uri"]), testing::read_bytes(source));

  // The name is the stem, ten digits of the MD5 of the canonical path, and "-TR.ttf". The path is
  // made canonical here too, because the temporary folder may itself be reached through a link.
  const fs::path expected =
      preview_folder() / ("Sample-" + md5_prefix(fs::canonical(source).string()) + "-TR.ttf");
  EXPECT_EQ(files_in(preview_folder()), std::vector<fs::path>{expected});
  const std::string after = result["after_uri"];
  EXPECT_TRUE(after.starts_with("data:font/ttf;base64,"));
  EXPECT_EQ(uri_bytes(after), testing::read_bytes(expected));
  EXPECT_EQ(testing::family_of(expected), "Test Sans TR");
  // Nothing is written beside the source.
  EXPECT_EQ(files_in(m_temp / "fonts"), std::vector<fs::path>{source});
}

TEST_F(Preview, ShowsTheUnchangedFontWithTheReasonWhenNothingIsBuilt) {
  const fs::path complete = font("Complete.ttf", testing::complete_font());
  const fs::path baseless = font("Baseless.ttf", testing::baseless_font());
  const fs::path not_a_font =
      font("Nothing.ttf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  // Three ways to end without a conversion: nothing is missing, the glyphs to build from are
  // missing, or the outlines are not TrueType. Each still counts as a success, with after_uri
  // repeating before_uri and the note giving the reason.
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {complete, "Tüm Türkçe karakterler zaten mevcut."},
      {baseless, "Eksik karakterler için gerekli işaret/taban glifleri bulunamadı."},
      {testing::testdata_font("Prociono.otf"),
       "Bu sürüm yalnızca TrueType (.ttf) destekler. OTF için dönüştürüp tekrar deneyin."},
  };
  for (const auto& [source, note] : cases) {
    const Json result = m_api.make_preview(source.string());
    EXPECT_EQ(result["success"], true) << source;
    EXPECT_EQ(result["changed"], false) << source;
    EXPECT_EQ(result["after_uri"], result["before_uri"]) << source;
    EXPECT_EQ(result["note"], note) << source;
  }
  // A file that does not open as a font: the reason, and none of its bytes.
  const Json unreadable = m_api.make_preview(not_a_font.string());
  EXPECT_EQ(keys_of(unreadable), (std::vector<std::string>{"success", "error"}));
  EXPECT_EQ(unreadable["success"], false);
  EXPECT_TRUE(unreadable["error"].get<std::string>().starts_with("Font açılamadı: "));
  // Holds for all four calls above: none of them may leave a file behind.
  EXPECT_TRUE(files_in(preview_folder()).empty());
}

TEST_F(Preview, GivesTheTypeOfTheSourcesExtensionBeforeAndTrueTypeAfter) {
  const Json cff = m_api.make_preview(testing::testdata_font("Prociono.otf").string());
  EXPECT_TRUE(cff["before_uri"].get<std::string>().starts_with("data:font/otf;base64,"));

  // The extension only decides the type named in before_uri. The same font data converts under an
  // .OTF name too, so whether a font is supported does not hang on its name.
  const fs::path source = font("Upper.OTF", testing::cedilla_font());
  const Json result = m_api.make_preview(source.string());
  ASSERT_EQ(result["changed"], true);
  EXPECT_TRUE(result["before_uri"].get<std::string>().starts_with("data:font/otf;base64,"));
  EXPECT_TRUE(result["after_uri"].get<std::string>().starts_with("data:font/ttf;base64,"));
}

// The file itself, a link to it, a linked folder and a detour through ".." all resolve to one
// canonical path, hence one digest. The stem must come from the resolved path as well, or
// "Other-name.ttf" would leave a second file.
TEST_F(Preview, NamesOneFileOnePreviewWhateverPathReachesIt) {
  const fs::path source = font("real/Sample.ttf", testing::cedilla_font());
  fs::create_symlink(source, m_temp / "real" / "Other-name.ttf");
  fs::create_directory_symlink(m_temp / "real", m_temp / "linked");
  for (const fs::path& path :
       {source, m_temp / "real" / "Other-name.ttf", m_temp / "linked" / "Sample.ttf",
        m_temp / "real" / ".." / "real" / "Sample.ttf"}) {
    EXPECT_EQ(m_api.make_preview(path.string())["changed"], true) << path;
  }
  EXPECT_EQ(files_in(preview_folder()).size(), 1u);

  // Same name in another folder: another preview file.
  const fs::path twin = font("twin/Sample.ttf", testing::cedilla_font());
  EXPECT_EQ(m_api.make_preview(twin.string())["changed"], true);
  EXPECT_EQ(files_in(preview_folder()).size(), 2u);
}

// Conversion works for any name the file system takes, so the preview must
// too: its name keeps the digest and the ending within 255 bytes.
TEST_F(Preview, ShortensALongStemToFitTheNameLimitKeepingTheDigest) {
  // The digest, hyphens and ending take 18 bytes, leaving 237 for the stem. 118 letters and "a"
  // are 237 bytes and just fit (255 in all); 119 and "a" are 239 and must be cut, as must 125
  // letters at 250. Byte 237 of those two falls inside a "ğ", so a cut there would break the
  // letter.
  for (const std::size_t letters : {118U, 119U, 125U}) { // "ğ" is two bytes
    std::string stem;
    for (std::size_t i = 0; i < letters; ++i) {
      stem += "ğ";
    }
    const std::string name = stem + (letters == 125U ? "" : "a") + ".ttf";
    // The source name has to fit the limit as well, or writing it would fail before the preview is
    // tried. The longest is 250 + 4 = 254 bytes.
    ASSERT_LE(name.size(), 255U);
    const fs::path source = font("long/" + name, testing::cedilla_font());
    const Json result = m_api.make_preview(source.string());
    EXPECT_EQ(result["changed"], true) << letters << ": " << result.dump();
  }
  for (const fs::path& file : files_in(preview_folder())) {
    const std::string written = file.filename().string();
    EXPECT_LE(written.size(), 255U);
    EXPECT_TRUE(written.ends_with("-TR.ttf"));
    // Cut between letters, never inside one.
    EXPECT_TRUE(g_utf8_validate(written.data(), static_cast<gssize>(written.size()), nullptr))
        << written;
  }
  // Two long stems that differ only in length can be cut to the same text. Three files show that
  // the digest still keeps them apart.
  EXPECT_EQ(files_in(preview_folder()).size(), 3U);
}

TEST_F(Preview, ForgettingAFontDeletesItsPreviewFileOnly) {
  const fs::path a = font("fonts/A.ttf", testing::cedilla_font());
  const fs::path b = font("fonts/B.ttf", testing::cedilla_font());
  m_api.make_preview(a.string());
  m_api.make_preview(b.string());
  ASSERT_EQ(files_in(preview_folder()).size(), 2U);
  // Goes through call, which takes the method's name and a JSON array of arguments; the checks
  // below use the method directly.
  EXPECT_EQ(m_api.call("forget_preview", Json::array({a.string()})), true);
  EXPECT_EQ(m_api.forget_preview(a.string()), false); // nothing left to delete
  // A font that does not exist and an argument that is no string both give false, not an
  // exception.
  EXPECT_EQ(m_api.forget_preview((m_temp / "none.ttf").string()), false);
  EXPECT_EQ(m_api.forget_preview(7), false);
  ASSERT_EQ(files_in(preview_folder()).size(), 1U);
  EXPECT_TRUE(files_in(preview_folder())[0].filename().string().starts_with("B-"));
  EXPECT_TRUE(fs::exists(a));
}

TEST_F(Preview, OldPreviewFilesAreRemovedAndNothingElse) {
  EXPECT_EQ(remove_old_previews(std::chrono::hours(24)), 0); // no folder: none made
  EXPECT_FALSE(fs::exists(preview_folder()));
  // These names follow the pattern of real previews, but the content is a single byte. Removal
  // must therefore go by name and age without opening the file.
  const fs::path fresh = font("appdata/Ketrilo/preview/Fresh-0123456789-TR.ttf", {1});
  const fs::path old = font("appdata/Ketrilo/preview/Old-0123456789-TR.ttf", {1});
  const fs::path other = font("appdata/Ketrilo/preview/notes.txt", {1});
  // last_write_time works on the file system's own clock, so "now" is taken from that clock. 48
  // hours is well past the 24-hour limit; notes.txt is just as old and stays because its name does
  // not match.
  const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(old, two_days_ago);
  fs::last_write_time(other, two_days_ago);
  EXPECT_EQ(remove_old_previews(std::chrono::hours(24)), 1);
  EXPECT_EQ(files_in(preview_folder()), (std::vector<fs::path>{fresh, other}));
}

TEST_F(Preview, FailsForWhatIsNoFile) {
  // A folder with a font's extension must be turned down just like a missing path.
  fs::create_directories(m_temp / "folder.ttf");
  for (const Json& path :
       {Json((m_temp / "missing.ttf").string()), Json((m_temp / "folder.ttf").string())}) {
    // Comparing the dumped text fixes the wording, the order of the keys and the absence of any
    // others.
    EXPECT_EQ(m_api.make_preview(path).dump(), R"({"success":false,"error":"Font bulunamadı."})");
  }
  const Json result = m_api.make_preview(nullptr);
  EXPECT_EQ(keys_of(result), (std::vector<std::string>{"success", "error"}));
}

TEST_F(Preview, FailsWhenThePreviewFolderCannotBeMade) {
  const fs::path source = font("Sample.ttf", testing::cedilla_font());
  // APPDATA names a plain file here, so no folder can be made below it. The failure has to come
  // back as a result with a message, not as an exception.
  testing::write_bytes(m_temp / "appdata-file", {0});
  ScopedEnv appdata("APPDATA", (m_temp / "appdata-file").string());
  const Json result = m_api.make_preview(source.string());
  EXPECT_EQ(result["success"], false);
  EXPECT_FALSE(result["error"].get<std::string>().empty());
}

TEST_F(Preview, FollowsThePlacement) {
  const fs::path source =
      testing::copy_testdata_font("DejaVuSans-latin-marks.ttf", m_temp / "DejaVu.ttf");
  // Without a second argument the placement is "rules", as the repeated call below confirms.
  const Json by_rules = m_api.make_preview(source.string());
  const Json by_font = m_api.make_preview(source.string(), "font");
  ASSERT_EQ(by_font["changed"], true) << by_font["note"];
  // The notes agree while the data differs: the choice changes the font that is built, not what
  // the note reports about it.
  EXPECT_EQ(by_font["note"], by_rules["note"]);
  EXPECT_NE(by_font["after_uri"], by_rules["after_uri"]);
  // Equal data after a call with the other placement in between means that conversion is
  // repeatable and that no earlier result is handed back by mistake.
  EXPECT_EQ(m_api.make_preview(source.string(), "rules")["after_uri"], by_rules["after_uri"]);
  EXPECT_EQ(m_api.call("make_preview", Json::array({source.string(), "font"}))["after_uri"],
            by_font["after_uri"]);
  // An unknown placement is refused with the allowed values named, instead of falling back to the
  // default.
  EXPECT_EQ(m_api.make_preview(source.string(), "anchors"),
            (Json{{"success", false},
                  {"error", "Geçersiz yerleşim: anchors (\"rules\" ya da \"font\" olmalı)"}}));
}

} // namespace
} // namespace app
