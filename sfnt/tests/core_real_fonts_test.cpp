// Real fonts: read and written without changes they come out as they went in;
// edited through the catalogue they stay valid for fontTools, OTS and
// FreeType. The project's own copies always run; the developers' whole set
// runs when it is beside the project.

#include <gtest/gtest.h>

#include <set>

#include "core_freetype.h"
#include "external_tools.h"
#include "font_files.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

// Runs whole font files through the library and lets outside programs judge the result. One path
// opens a font and writes it unchanged, then compares directory and tables with the source bytes.
// The other adds two composites and a new family name, saves, and checks the file by reopening it,
// by drawing it with FreeType, and with OTS and fontTools where they are installed. An EditedFont
// carries the names, code points and glyph IDs of an edit from the editing step to those checks.
// The project's fonts must be present, while tests on the shared set skip when it is not.
const fs::path TESTDATA_FONTS = fs::path(KETRILO_TESTDATA_DIR) / "fonts";
const fs::path SHARED_FONTS = KETRILO_SHARED_FONTS_DIR;

// Files of the developers' set that are damaged on purpose.
const std::set<std::string> DAMAGED = {"not-a-font.ttf", "progenisis-truncated.ttf"};

// Reads the tags straight from the bytes, so the check does not lean on the library's own reader.
// The big-endian table count is at byte 4; 16-byte records follow from byte 12, each starting with
// its tag, so record 1 has its tag in bytes 28 to 31. The font must hold its whole directory.
std::vector<std::string> directory_tags(const Bytes& font) {
  std::vector<std::string> tags;
  const std::size_t count = std::size_t(font[4] << 8 | font[5]);
  for (std::size_t i = 0; i < count; ++i)
    tags.emplace_back(font.begin() + 12 + 16 * i, font.begin() + 16 + 16 * i);
  return tags;
}

void expect_same_tables(const Bytes& source, const Bytes& written) {
  // Compared as ordered lists, so a reordered directory fails too. The loop below looks up the
  // source's tags, so a table added by the writer would show up here and not there.
  EXPECT_EQ(directory_tags(written), directory_tags(source));
  for (const std::string& tag : directory_tags(source))
    EXPECT_EQ(testing::table_of(written, tag), testing::table_of(source, tag)) << tag;
}

// ots-sanitize on a copy: it writes its output beside the file it reads.
bool ots_accepts(const Bytes& font, std::string* why = nullptr) {
  testing::TempDir dir;
  return testing::ots_accepts(dir.write("font.ttf", font), why);
}

void expect_unchanged_round_trip(const fs::path& path) {
  SCOPED_TRACE(path.filename().string());
  const Bytes source = testing::read_file(path);
  const Font font = Font::open(path);
  const Bytes written = font.to_bytes();
  expect_same_tables(source, written);
  // OTS refuses some fonts as they come. Its verdict on the written bytes says something about the
  // writer when it accepted the source first.
  if (testing::ots_available() && ots_accepts(source)) {
    std::string why;
    EXPECT_TRUE(ots_accepts(written, &why)) << why;
  }
}

// What an edit through the catalogue added, for the checks.
struct Edit {
  std::string base, mark;
  struct Added {
    std::string name;
    // Where the new glyph is mapped, and how far the mark is shifted from its own position.
    std::uint32_t code_point;
    int x, y;
  };
  std::vector<Added> added;
};

// Returns the glyph of the first code point, in the order given, that is mapped, present and not
// empty. Composites count as having an outline, since their contour count is -1 and not 0.
// has_glyph is asked before glyph, which is reached just for names the font has.
std::optional<std::string> glyph_with_outline(const Font& font, const CodepointMap& cmap,
                                              std::initializer_list<std::uint32_t> code_points) {
  for (std::uint32_t cp : code_points) {
    const auto found = cmap.find(cp);
    if (found != cmap.end() && font.has_glyph(found->second) &&
        font.glyph(found->second).number_of_contours != 0)
      return found->second;
  }
  return std::nullopt;
}

// Adds two composites of a base letter and a mark, as the engine does: put,
// metrics of the base, appended to the glyph order, mapped in every Unicode
// subtable; and renames the family. None for a font without such letters.
std::optional<Edit> edit_through_catalogue(Font& font) {
  // A font without a Unicode map gets an empty one, finds no base below and is left unedited.
  const CodepointMap cmap = font.best_unicode_map().value_or(CodepointMap{});
  const auto base = glyph_with_outline(font, cmap, {'C', 'A', 'O', 'H', 'a', 'o'});
  if (!base)
    return std::nullopt;
  // Accents are tried first, then punctuation. A font with none of them uses the base letter
  // twice, so the composite still has two parts.
  const auto mark = glyph_with_outline(font, cmap, {0xB8, 0x2D8, 0xA8, '.', ','}).value_or(*base);
  // The offsets 20 and 30 fit in signed bytes, 300 and -400 need 16-bit words, so both ways of
  // storing them get written. The code points are from the private use area, where they seldom
  // meet a character of the font.
  Edit edit{*base, mark, {{"ktest.near", 0xE000, 20, 30}, {"ktest.far", 0xE001, 300, -400}}};
  for (const Edit::Added& a : edit.added) {
    Glyph g;
    g.number_of_contours = -1;
    Component b, m;
    b.glyph_name = *base;
    // The base carries the extra bit 0x200, USE_MY_METRICS, so the composite takes its advance
    // from the base and not from the mark. The bits that depend on size and position in the list
    // are left to the writer.
    b.flags = 0x206;
    m.glyph_name = mark;
    m.x = a.x;
    m.y = a.y;
    m.flags = 0x006;
    g.components = {b, m};
    font.put_glyph(a.name, g);
    font.set_metrics(a.name, font.metrics(*base));
    // The order is replaced as a whole: take the current one, append, set it back. Appending keeps
    // the IDs of the existing glyphs as they were.
    std::vector<std::string> order = font.glyph_order();
    order.push_back(a.name);
    font.set_glyph_order(order);
    const auto subtables = font.cmap_subtables();
    for (std::size_t i = 0; i < subtables.size(); ++i)
      if (subtables[i].is_unicode)
        font.set_cmap_entry(i, a.code_point, a.name);
  }
  // set_name would create a missing table, so a font without one is left without, and the
  // fontTools report then has no family to compare.
  if (font.has_table("name")) {
    for (std::uint16_t id : {1, 4}) {
      // Names 1 (family) and 4 (full name) are set for Windows and for Macintosh, so a reader
      // finds the new name whichever platform it asks for.
      font.set_name("Ketrilo Test TR", id, 3, 1, 0x409);
      font.set_name("Ketrilo Test TR", id, 1, 0, 0);
    }
  }
  return edit;
}

// Every table decompiles; the added glyphs (by ID) decompile and are what
// each Unicode subtable maps their code points to.
constexpr const char* FONTTOOLS_CHECK = R"PY(
import json, sys
from fontTools.ttLib import TTFont
report = {}
for arg in sys.argv[1:]:
    path, *pairs = arg.split("|")
    entry = {}
    try:
        font = TTFont(path)
        for tag in font.keys():
            font[tag]
        glyf = font["glyf"]
        for pair in pairs:
            gid, cp = map(int, pair.split(":"))
            name = font.getGlyphName(gid)
            g = glyf[name]
            g.expand(glyf)
            entry[str(cp)] = {"components": len(g.components) if g.isComposite() else 0,
                              "mapped": [t.cmap.get(cp) == name for t in font["cmap"].tables
                                         if (t.platformID == 0 and t.format != 14) or
                                            (t.platformID == 3 and t.platEncID in (1, 10))]}
        entry["family"] = font["name"].getDebugName(1) if "name" in font else None
    except Exception as e:
        entry["error"] = repr(e)
    report[path] = entry
print(json.dumps(report))
)PY";

struct EditedFont {
  fs::path source, written;
  Edit edit;
  // Glyph IDs in the written font, parallel to edit.added: ids[i] belongs to added[i].
  std::vector<std::uint16_t> ids;
};

// FreeType must give the base's points followed by the mark's shifted ones, in component order.
// With the offset (300, -400) a mark point (10, 0) is expected at (310, -400). The advance is the
// base's.
void expect_drawn_as_base_plus_mark(const EditedFont& e, const Bytes& bytes, const Font& reopened) {
  const testing::FreeTypeFace face(bytes);
  const auto base_id = reopened.glyph_id(e.edit.base), mark_id = reopened.glyph_id(e.edit.mark);
  ASSERT_TRUE(base_id && mark_id);
  const auto base = face.glyph(*base_id), mark = face.glyph(*mark_id);
  ASSERT_TRUE(base && mark);
  for (std::size_t i = 0; i < e.edit.added.size(); ++i) {
    const Edit::Added& a = e.edit.added[i];
    const auto glyph = face.glyph(e.ids[i]);
    ASSERT_TRUE(glyph) << a.name;
    std::vector<std::pair<long, long>> expected = base->points;
    for (const auto& [x, y] : mark->points)
      expected.emplace_back(x + a.x, y + a.y);
    EXPECT_EQ(glyph->points, expected) << a.name;
    EXPECT_EQ(glyph->advance, base->advance) << a.name;
  }
}

// Edits each font, writes it, and checks it with all three oracles.
void check_edited_fonts(const std::vector<fs::path>& fonts) {
  testing::TempDir dir;
  std::vector<EditedFont> edited;
  for (const fs::path& path : fonts) {
    Font font = Font::open(path);
    // The edit builds TrueType composites, so fonts with other outlines are passed over.
    if (!font.has_glyf())
      continue;
    auto edit = edit_through_catalogue(font);
    if (!edit)
      continue;
    EditedFont e{path, dir.path() / path.filename(), *edit, {}};
    font.save(e.written);
    for (const Edit::Added& a : edit->added)
      e.ids.push_back(*font.glyph_id(a.name));
    edited.push_back(std::move(e));
  }
  // If each font had been passed over, the loops below would check nothing and the test would
  // pass.
  ASSERT_FALSE(edited.empty());

  for (const EditedFont& e : edited) {
    SCOPED_TRACE(e.source.filename().string());
    const Bytes bytes = testing::read_file(e.written);
    const Font reopened = Font::from_bytes(bytes);
    EXPECT_EQ(reopened.glyph_count(), Font::open(e.source).glyph_count() + 2);
    for (std::size_t i = 0; i < e.ids.size(); ++i) {
      const auto map = reopened.best_unicode_map();
      ASSERT_TRUE(map);
      EXPECT_EQ(reopened.glyph_id(map->at(e.edit.added[i].code_point)), e.ids[i]);
    }
    expect_drawn_as_base_plus_mark(e, bytes, reopened);
    if (testing::ots_available() && ots_accepts(testing::read_file(e.source))) {
      std::string why;
      EXPECT_TRUE(ots_accepts(bytes, &why)) << why;
    }
  }

  // The checks above have run by now, so a machine without fontTools loses just this last part.
  if (!testing::fonttools_available())
    return;
  std::vector<std::string> args;
  for (const EditedFont& e : edited) {
    // An argument is the path and then an ID and code point for each added glyph, in decimal:
    // font.ttf|120:57344|121:57345. One run of the script handles all fonts and reports them under
    // their paths.
    std::string arg = e.written.string();
    for (std::size_t i = 0; i < e.ids.size(); ++i)
      arg += "|" + std::to_string(e.ids[i]) + ":" + std::to_string(e.edit.added[i].code_point);
    args.push_back(arg);
  }
  const Json report = testing::run_fonttools_script(FONTTOOLS_CHECK, args);
  for (const EditedFont& e : edited) {
    SCOPED_TRACE(e.source.filename().string());
    const Json& entry = report.at(e.written.string());
    ASSERT_FALSE(entry.contains("error")) << entry["error"];
    for (const Edit::Added& a : e.edit.added) {
      const Json& added = entry.at(std::to_string(a.code_point));
      EXPECT_EQ(added["components"], 2);
      // An empty list means no Unicode subtable was seen, and the loop below would then pass
      // without checking anything.
      EXPECT_FALSE(added["mapped"].empty());
      for (const Json& mapped : added["mapped"])
        EXPECT_TRUE(mapped.get<bool>());
    }
    if (!entry["family"].is_null())
      EXPECT_EQ(entry["family"], "Ketrilo Test TR");
  }
}

// Leaves out the files damaged on purpose; they have a test of their own below.
std::vector<fs::path> shared_fonts() {
  std::vector<fs::path> fonts;
  for (const fs::path& p : testing::fonts_in(SHARED_FONTS))
    if (!DAMAGED.contains(p.filename().string()))
      fonts.push_back(p);
  return fonts;
}

TEST(RealFonts, ProjectFontsComeOutAsTheyWentIn) {
  const auto fonts = testing::fonts_in(TESTDATA_FONTS);
  ASSERT_FALSE(fonts.empty());
  for (const fs::path& path : fonts)
    expect_unchanged_round_trip(path);
}

TEST(RealFonts, ProjectFontsStayValidWhenEdited) {
  check_edited_fonts(testing::fonts_in(TESTDATA_FONTS));
}

TEST(RealFonts, DevelopersFontsComeOutAsTheyWentIn) {
  const auto fonts = shared_fonts();
  if (fonts.empty())
    GTEST_SKIP() << "the developers' font set is not beside the project";
  for (const fs::path& path : fonts)
    expect_unchanged_round_trip(path);
}

TEST(RealFonts, DevelopersFontsStayValidWhenEdited) {
  const auto fonts = shared_fonts();
  if (fonts.empty())
    GTEST_SKIP() << "the developers' font set is not beside the project";
  check_edited_fonts(fonts);
}

TEST(RealFonts, DamagedFilesOfTheDevelopersSetAreErrors) {
  if (!fs::exists(SHARED_FONTS / "not-a-font.ttf"))
    GTEST_SKIP() << "the developers' font set is not beside the project";
  struct Case {
    const char* file;
    const char* message;
  };
  for (const Case& c : {Case{"not-a-font.ttf", "Bu dosya bir font değil"},
                        Case{"progenisis-truncated.ttf", "Font dosyası bozuk: "}}) {
    try {
      Font::open(SHARED_FONTS / c.file);
      ADD_FAILURE() << c.file;
    } catch (const Error& e) {
      // rfind from position 0 gives 0 just when the text starts with the message. The second
      // message is a prefix, with the detail following its colon.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

} // namespace
} // namespace sfnt
