// Damaged fonts through the engine's two entries: each gives a record, a
// conversion result or an sfnt::Error with a Turkish text, never a crash,
// another kind of error or a file left half-written.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "external_tools.h"
#include "font_files.h"
#include "result_print.h"
#include "sfnt/error.h"
#include "sfnt/font.h"
#include "sfnt/path_text.h"
#include "test_fonts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace turkify {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;
using sfnt::testing::TempDir;
using testing::FontBuilder;
using Layout = std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>;

// A text meant for the user: Turkish, not a C++ library's own words.
::testing::AssertionResult is_turkish(const std::string& text) {
  // One marker is enough. The four plain words are there for messages that happen to hold no
  // Turkish letter, such as one built around "bozuk" or "yok".
  static const char* const MARKERS[] = {"ç", "ğ", "ı", "ö", "ş",     "ü",   "Ç",     "Ğ",
                                        "İ", "Ö", "Ş", "Ü", "bozuk", "yok", "değil", "tablosu"};
  const bool marked = std::any_of(std::begin(MARKERS), std::end(MARKERS),
                                  [&](const char* m) { return text.find(m) != std::string::npos; });
  // A "::" marks a qualified C++ name, as in a standard library's "vector::" messages, so such a
  // text fails even when a Turkish word is wrapped around it.
  if (marked && text.find("::") == std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "not a Turkish text: \"" << text << "\"";
}

// Font numbers are big-endian: bytes 0x01 0x02 read as 0x0102. at() throws std::out_of_range on a
// wrong offset, so a mistake in a test's arithmetic shows up instead of reading stray memory.
std::uint16_t get_u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) << 8 | b.at(at + 1));
}
void put_u16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v >> 8);
  b.at(at + 1) = static_cast<std::uint8_t>(v);
}
void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  put_u16(b, at, static_cast<std::uint16_t>(v >> 16));
  put_u16(b, at + 2, static_cast<std::uint16_t>(v));
}

// Where the directory record of a table lies.
std::size_t record_of(const Bytes& font, const std::string& tag) {
  // The directory starts after a 12-byte header, whose table count is at byte 4, and has 16 bytes
  // per table: tag, checksum, offset at +8 and length at +12. Callers add 8 or 12 to the result to
  // damage one of the last two.
  const std::size_t count = get_u16(font, 4);
  for (std::size_t at = 12; at < 12 + 16 * count; at += 16) {
    if (std::equal(tag.begin(), tag.end(), font.begin() + static_cast<long>(at))) {
      return at;
    }
  }
  throw std::logic_error("no table " + tag);
}

// Every letter buildable: the tiny Latin font, its marks, and a composite Ç
// so that damage can reach a donor.
FontBuilder convertible_font() {
  FontBuilder b = testing::latin_font();
  testing::add_marks(b);
  // The cedilla is shifted by 200 here, which differs from the 90 and 170 that the last test
  // expects, so an offset borrowed from this composite would be noticed.
  b.composite("Ccedilla", {{"C", 0, 0}, {"cedilla", 200, 0}}).map(0xC7, "Ccedilla");
  return b;
}

// A damaged copy of a built font; `at` is relative to the table's start.
struct Damage {
  // Also the key that find_damage looks up, where the first match wins. Keep the texts distinct,
  // and change the tests that quote one along with it.
  std::string what;
  Bytes bytes;
};

// Holds one intact font with its table offsets and glyph ids, and hands out damaged copies. The
// intact bytes are not changed after construction, so cases don't build on each other and offsets
// taken from them fit each fresh copy.
class Damager {
public:
  explicit Damager(const FontBuilder& builder)
      : m_font(builder.build()), m_layout(builder.table_layout()), m_probe(builder.open()) {}

  const Bytes& font() const { return m_font; }
  std::size_t table(const std::string& tag) const { return m_layout.at(tag).first; }
  std::size_t length(const std::string& tag) const { return m_layout.at(tag).second; }
  const Layout& layout() const { return m_layout; }
  std::uint16_t id(const std::string& glyph) const { return m_probe.glyph_id(glyph).value(); }

  // The change runs at once on a copy, so callers may pass lambdas that capture their locals by
  // reference. Checksums are left as they were.
  Damage edit(std::string what, const std::function<void(Bytes&)>& change) const {
    Bytes bytes = m_font;
    change(bytes);
    return {std::move(what), std::move(bytes)};
  }
  // Keeps the first `length` bytes, which must not exceed the font's size, as the iterator range
  // is not checked.
  Damage cut(const std::string& what, std::size_t length) const {
    return {what, Bytes(m_font.begin(), m_font.begin() + static_cast<long>(length))};
  }
  // Start of glyph `id`'s data (short loca, as the builder writes it).
  std::size_t glyph_at(std::uint16_t glyph) const {
    // Short loca entries store half the byte offset, so an entry of 0x20 means byte 0x40 of glyf.
    return table("glyf") + 2u * get_u16(m_font, table("loca") + 2u * glyph);
  }
  // Offsets of the (3,1) and (0,3) format 4 subtables.
  std::vector<std::size_t> format4_subtables() const {
    std::vector<std::size_t> found;
    const std::size_t cmap = table("cmap");
    // The count is at cmap + 2, and the 8-byte encoding records start at cmap + 4, each with a
    // 32-bit offset in its last four bytes. That offset counts from the start of cmap, not from
    // the start of the file.
    for (std::size_t i = 0; i < get_u16(m_font, cmap + 2); ++i) {
      const std::size_t record = cmap + 4 + 8 * i;
      const std::size_t at =
          cmap + (std::size_t{get_u16(m_font, record + 4)} << 16 | get_u16(m_font, record + 6));
      if (get_u16(m_font, at) == 4) {
        found.push_back(at);
      }
    }
    return found;
  }

private:
  Bytes m_font;
  Layout m_layout;
  sfnt::Font m_probe;
};

// Damage to each format 4 subtable: field at `offset(segments)` set to `value`.
Damage format4_damage(const Damager& d, const std::string& what,
                      const std::function<void(Bytes&, std::size_t, std::size_t)>& change) {
  return d.edit(what, [&](Bytes& b) {
    // Subtables are located in the intact font, so what `change` writes cannot misdirect the
    // search. All of them are damaged, because a reader might otherwise pick an intact one and
    // miss the fault.
    for (std::size_t at : d.format4_subtables()) {
      // The field at +6 holds twice the segment count: 6 there means 3 segments. It is read before
      // `change` runs, so a change that overwrites it still receives the true count.
      change(b, at, get_u16(b, at + 6) / 2u);
    }
  });
}

std::vector<Damage> damaged_fonts() {
  const Damager d(convertible_font());
  const std::size_t size = d.font().size();
  std::vector<Damage> cases;
  cases.push_back({"empty file", {}});
  // 20 bytes are the 12-byte header and half of the first 16-byte record.
  cases.push_back(d.cut("directory cut short", 20));
  for (const auto& [tag, place] : d.layout()) {
    cases.push_back(d.cut("cut where " + tag + " starts", place.first));
    cases.push_back(d.cut("cut inside " + tag, place.first + place.second / 2));
    // The init-capture gives the lambda its own copy of the tag, since a structured binding cannot
    // be captured directly before C++20.
    cases.push_back(d.edit(tag + " offset past the end", [&, tag = tag](Bytes& b) {
      put_u32(b, record_of(b, tag) + 8, static_cast<std::uint32_t>(size + 4));
    }));
    // Chosen so that offset plus length overflows 32 bits: 0x100 + 0xFFFFFFF0 wraps to 0xF0, which
    // a careless bounds check would take as inside the file.
    cases.push_back(d.edit(tag + " length past the end", [&, tag = tag](Bytes& b) {
      put_u32(b, record_of(b, tag) + 12, 0xFFFFFFF0u);
    }));
    // The table stays listed but has no bytes, which is a different case from a missing table.
    cases.push_back(d.edit(tag + " length zero",
                           [&, tag = tag](Bytes& b) { put_u32(b, record_of(b, tag) + 12, 0); }));
  }

  const std::size_t loca = d.table("loca");
  const std::uint16_t c = d.id("C");
  cases.push_back(d.edit("loca going backwards at C", [&](Bytes& b) {
    // A glyph's data runs from its own loca entry to the next one. With a start of 0x20 the next
    // entry becomes 0x1F, giving a length of minus 2 bytes.
    put_u16(b, loca + 2u * (c + 1), static_cast<std::uint16_t>(get_u16(b, loca + 2u * c) - 1));
  }));
  // 0xFFF0 doubles to byte 131040. The entry is both the start of C and the end of the glyph
  // before it, so both are affected.
  cases.push_back(d.edit("loca past glyf", [&](Bytes& b) { put_u16(b, loca + 2u * c, 0xFFF0); }));
  cases.push_back(d.edit("C's data cut to its header", [&](Bytes& b) {
    // Five units are 10 bytes, exactly the glyph header of contour count and bounding box, with
    // nothing left for the contours it announces.
    put_u16(b, loca + 2u * (c + 1), static_cast<std::uint16_t>(get_u16(b, loca + 2u * c) + 5));
  }));
  cases.push_back(d.edit("C claims more contours than its data holds",
                         [&](Bytes& b) { put_u16(b, d.glyph_at(c), 0x7FFF); }));
  cases.push_back(d.edit("C's points past its data", [&](Bytes& b) {
    // The last end point gives the number of points, so 0xFFFE claims 65535 of them.
    put_u16(b, d.glyph_at(c) + 10, 0xFFFE); // the end point of its one contour
  }));
  const std::uint16_t ccedilla = d.id("Ccedilla");
  cases.push_back(d.edit("Ç's composite draws itself", [&](Bytes& b) {
    // A composite's first component follows the 10-byte header: flags at +10, glyph index at +12.
    put_u16(b, d.glyph_at(ccedilla) + 12, ccedilla); // glyph index of the first component
  }));
  cases.push_back(d.edit("Ç's component past the glyphs",
                         [&](Bytes& b) { put_u16(b, d.glyph_at(ccedilla) + 12, 0xFFFF); }));

  cases.push_back(format4_damage(d, "cmap 4 segment ending before it starts",
                                 [](Bytes& b, std::size_t at, std::size_t segments) {
                                   // End codes begin at +14, two bytes per segment, followed by a
                                   // 2-byte pad and then the start codes. With 3 segments the
                                   // first start code is at 14 + 6 + 2 = 22.
                                   const std::size_t end = at + 14;
                                   const std::size_t start = end + 2 * segments + 2;
                                   put_u16(b, start, get_u16(b, end) + 1);
                                 }));
  cases.push_back(
      format4_damage(d, "cmap 4 segments out of order",
                     [](Bytes& b, std::size_t at, std::size_t) { put_u16(b, at + 14, 0xFFFE); }));
  cases.push_back(format4_damage(d, "cmap 4 range offset outside the table",
                                 [](Bytes& b, std::size_t at, std::size_t segments) {
                                   // Range offsets follow the end codes, pad, start codes and
                                   // deltas: with 3 segments they begin at 16 + 18 = 34. The value
                                   // counts from its own position, so 0xFFFE points almost 64 KB
                                   // further on.
                                   put_u16(b, at + 16 + 6 * segments, 0xFFFE);
                                 }));
  cases.push_back(format4_damage(d, "cmap 4 without its closing segment",
                                 [](Bytes& b, std::size_t at, std::size_t segments) {
                                   // The last end code has to be 0xFFFF, which is where a linear
                                   // search stops. Without it such a search can run off the array.
                                   put_u16(b, at + 14 + 2 * (segments - 1), 0x00FF);
                                 }));
  cases.push_back(
      format4_damage(d, "cmap 4 segment count past the table",
                     [](Bytes& b, std::size_t at, std::size_t) { put_u16(b, at + 6, 0xFFFE); }));
  cases.push_back(
      format4_damage(d, "cmap 4 odd segment count", [](Bytes& b, std::size_t at, std::size_t) {
        put_u16(b, at + 6, static_cast<std::uint16_t>(get_u16(b, at + 6) - 1));
      }));
  cases.push_back(
      format4_damage(d, "cmap 4 length past the table",
                     [](Bytes& b, std::size_t at, std::size_t) { put_u16(b, at + 2, 0xFFFF); }));
  const std::size_t cmap = d.table("cmap");
  cases.push_back(
      d.edit("cmap with 65535 subtables", [&](Bytes& b) { put_u16(b, cmap + 2, 0xFFFF); }));
  cases.push_back(d.edit("cmap subtable offset past the table",
                         [&](Bytes& b) { put_u32(b, cmap + 8, 0xFFFFFF00u); }));

  const std::size_t name = d.table("name");
  cases.push_back(d.edit("name string past the table", [&](Bytes& b) {
    // The name header takes 6 bytes. In the record after it, the string's length is at +8 and its
    // offset, counted from the string storage, at +10.
    put_u16(b, name + 6 + 10, 0xFFF0); // offset of the first record's string
  }));
  cases.push_back(d.edit("name string longer than the table", [&](Bytes& b) {
    put_u16(b, name + 6 + 8, 0xFFF0); // its length
  }));
  cases.push_back(
      d.edit("name storage past the table", [&](Bytes& b) { put_u16(b, name + 4, 0xFFFF); }));
  cases.push_back(
      d.edit("name with 65535 records", [&](Bytes& b) { put_u16(b, name + 2, 0xFFFF); }));

  const std::size_t post = d.table("post");
  cases.push_back(d.edit("post name index past the names",
                         [&](Bytes& b) { put_u16(b, post + 34 + 2u * c, 0x7FFF); }));
  cases.push_back(
      d.edit("post with more glyphs than maxp", [&](Bytes& b) { put_u16(b, post + 32, 0xFFFF); }));
  cases.push_back(d.edit("post name running past the table", [&](Bytes& b) {
    // Read before the edit, since the stored names start right after the array of that many 2-byte
    // indices. Each name is a length byte followed by its characters.
    const std::size_t glyphs = get_u16(b, post + 32);
    b.at(post + 34 + 2 * glyphs) = 0xFF; // length of the first stored name
  }));

  const std::size_t maxp = d.table("maxp");
  cases.push_back(
      d.edit("maxp with 65535 glyphs", [&](Bytes& b) { put_u16(b, maxp + 4, 0xFFFF); }));
  // The opposite direction: glyph 0 alone remains valid, so the characters mapped in cmap point at
  // glyphs that no longer exist.
  cases.push_back(d.edit("maxp with one glyph", [&](Bytes& b) { put_u16(b, maxp + 4, 1); }));
  cases.push_back(d.edit("maxp with absurd maxima", [&](Bytes& b) {
    for (std::size_t at = maxp + 6; at < maxp + d.length("maxp"); at += 2) {
      put_u16(b, at, 0xFFFF);
    }
  }));
  const std::size_t hhea = d.table("hhea");
  cases.push_back(
      d.edit("hhea with 65535 metrics", [&](Bytes& b) { put_u16(b, hhea + 34, 0xFFFF); }));
  cases.push_back(d.edit("hhea with no metrics", [&](Bytes& b) { put_u16(b, hhea + 34, 0); }));
  // The slant the font's own placement follows: a right angle, or nearly.
  cases.push_back(d.edit("post italic angle of 90 degrees",
                         [&](Bytes& b) { put_u32(b, d.table("post") + 4, 0x005A0000u); }));
  cases.push_back(d.edit("hhea caret lying flat", [&](Bytes& b) {
    put_u16(b, hhea + 18, 1);      // caretSlopeRise
    put_u16(b, hhea + 20, 0x7FFF); // caretSlopeRun
  }));
  const std::size_t head = d.table("head");
  // Scaling by the em size would divide by zero.
  cases.push_back(d.edit("head with unitsPerEm 0", [&](Bytes& b) { put_u16(b, head + 18, 0); }));
  cases.push_back(
      d.edit("head with an unknown loca format", [&](Bytes& b) { put_u16(b, head + 50, 9); }));

  // Components nested past any sane depth, under a mapped Ç.
  FontBuilder deep = testing::latin_font();
  testing::add_marks(deep);
  deep.composite("level0", {{"C", 0, 0}});
  // Level 0 to level 40 make 41 composites in a chain below Ç. No glyph repeats, so a check for
  // cycles alone would not stop the descent; it takes a depth limit.
  for (int level = 1; level <= 40; ++level) {
    deep.composite("level" + std::to_string(level), {{"level" + std::to_string(level - 1), 0, 0}});
  }
  deep.composite("Ccedilla", {{"level40", 0, 0}, {"cedilla", 200, 0}}).map(0xC7, "Ccedilla");
  cases.push_back({"components 41 deep", deep.build()});
  return cases;
}

// A folder that doesn't exist gives an empty list, so a conversion that fails before creating its
// output folder compares equal to "no files".
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      files.push_back(entry.path());
    }
  }
  return files;
}

void expect_analysis_holds(const fs::path& path, const std::string& what) {
  try {
    const Analysis analysis = analyze(path);
    // An empty format marks a font that could not be opened: the record then carries no letters,
    // just a message.
    if (analysis.format.empty()) {
      EXPECT_TRUE(analysis.chars.empty()) << what;
      // ASSERT leaves the function on failure, which also keeps the substr below from throwing on
      // a message that is too short.
      ASSERT_TRUE(analysis.message.starts_with("Font açılamadı: ")) << what << analysis.message;
      // ç and ı take two bytes each in UTF-8, so 17 bytes cover "Font açılamadı". Skipping them
      // keeps the prefix's own Turkish letters from satisfying the check on the reason.
      EXPECT_TRUE(is_turkish(analysis.message.substr(17))) << what;
    } else {
      // The six letters ç, ğ, ı, ö, ş and ü in both cases, whether present, missing or
      // unbuildable.
      EXPECT_EQ(analysis.chars.size(), 12u) << what;
    }
    // A JSON string takes nothing but UTF-8: every text of the record can be handed on.
    std::vector<std::string> texts{analysis.path, analysis.family, analysis.format,
                                   analysis.message};
    for (const CharStatus& c : analysis.chars) {
      texts.insert(texts.end(), {c.char_, c.glyph_name, c.detail, c.mark_name, c.how});
    }
    for (const std::string& text : texts) {
      EXPECT_NO_THROW(Json(text).dump()) << what;
    }
  } catch (const sfnt::Error& error) {
    EXPECT_TRUE(is_turkish(error.what())) << what;
  } catch (const std::exception& error) {
    // An exception of another type, such as std::out_of_range from a bad index, counts as a
    // failure, but it is caught here so that the remaining cases still run.
    ADD_FAILURE() << what << ": analyze let " << error.what() << " out";
  }
}

// The destination needs a folder of its own that doesn't hold the source: the folder's whole
// content is compared and then deleted.
void expect_conversion_holds(const fs::path& source, const fs::path& destination, bool only_missing,
                             Placement placement, const std::string& what) {
  const Bytes before = sfnt::testing::read_file(source);
  // Stays false when convert throws, so the check on the folder below then demands that nothing
  // was left there.
  bool written = false;
  try {
    const ConversionResult result =
        convert(source, destination, only_missing, true, " TR", placement);
    written = result.form == ConversionResult::Form::success;
    for (const FailedEntry& failed : result.failed) {
      EXPECT_TRUE(is_turkish(failed.reason)) << what;
    }
    if (written) {
      EXPECT_NO_THROW(sfnt::Font::open(destination)) << what;
    }
  } catch (const sfnt::Error& error) {
    EXPECT_TRUE(is_turkish(error.what())) << what;
  } catch (const std::exception& error) {
    ADD_FAILURE() << what << ": convert let " << error.what() << " out";
  }
  // The whole folder is compared, not just the destination, so a leftover temporary file fails
  // too.
  EXPECT_EQ(files_in(destination.parent_path()),
            written ? std::vector<fs::path>{destination} : std::vector<fs::path>{})
      << what;
  EXPECT_EQ(sfnt::testing::read_file(source), before) << what << ": the source changed";
  // Each run starts without an output folder; otherwise a file from the previous mode would be
  // taken for one this run wrote.
  fs::remove_all(destination.parent_path());
}

TEST(DamagedFonts, GiveARecordOrResultOrATurkishErrorAndNeverAHalfWrittenFile) {
  TempDir dir;
  for (const Damage& damage : damaged_fonts()) {
    const fs::path source = dir.write("in.ttf", damage.bytes);
    expect_analysis_holds(source, damage.what);
    // The font's own placement reads GPOS, hhea and post besides.
    const std::pair<bool, Placement> modes[] = {
        {true, Placement::rules}, {false, Placement::rules}, {true, Placement::font}};
    // Every damaged font is converted three times from the same source file, which works because
    // each run checks that the source was left unchanged.
    for (const auto& [only_missing, placement] : modes) {
      expect_conversion_holds(source, dir.path() / "out" / "in-TR.ttf", only_missing, placement,
                              damage.what);
    }
  }
}

Damage find_damage(const std::string& what) {
  // Builds the full list on each call and moves the match out of it, which is fine as the list is
  // a temporary.
  for (Damage& damage : damaged_fonts()) {
    if (damage.what == what) {
      return std::move(damage);
    }
  }
  // A misspelt or renamed case stops the test here rather than letting it go on with the wrong
  // font.
  throw std::logic_error("no damage " + what);
}

TEST(DamagedFonts, AnEmptyFileIsAFontThatCannotBeOpened) {
  TempDir dir;
  const fs::path source = dir.write("Bos.ttf", Bytes{});
  // Fields not set here are expected at their defaults. The message is the text convert throws
  // below, with analyze's prefix in front.
  Analysis unopened;
  unopened.path = sfnt::utf8_of(source);
  unopened.message = "Font açılamadı: Bu dosya bir font değil";
  EXPECT_EQ(analyze(source), unopened);
  try {
    convert(source);
    ADD_FAILURE() << "an empty file was converted";
  } catch (const sfnt::Error& error) {
    EXPECT_STREQ(error.what(), "Bu dosya bir font değil");
  }
  // No destination was given, so an output placed beside the source would show up in this list.
  EXPECT_EQ(files_in(dir.path()), std::vector<fs::path>{source});
}

// The family falls back to the file's stem; the letters are built, but the
// names cannot be patched, so only a conversion that keeps them writes.
TEST(DamagedFonts, AnUnreadableNamingTableStopsOnlyTheRenaming) {
  TempDir dir;
  const fs::path source =
      dir.write("Bozuk Ad.ttf", find_damage("name string past the table").bytes);
  const Analysis analysis = analyze(source);
  EXPECT_EQ(analysis.family, "Bozuk Ad");
  EXPECT_TRUE(analysis.can_convert);

  const fs::path destination = dir.path() / "out" / "Bozuk Ad-TR.ttf";
  try {
    convert(source, destination);
    ADD_FAILURE() << "a font whose names cannot be read was renamed";
  } catch (const sfnt::Error& error) {
    EXPECT_STREQ(error.what(), "name tablosu bozuk: bir ad dizgisi tablonun dışında");
  }
  EXPECT_FALSE(fs::exists(destination));
  // The fourth argument turns renaming off, so the damaged name table no longer blocks the
  // conversion.
  const ConversionResult kept = convert(source, destination, true, false);
  EXPECT_EQ(kept.form, ConversionResult::Form::success);
  // Twelve letters less Ç, which the font already has and which is skipped when only missing
  // letters are built.
  EXPECT_EQ(kept.created.size(), 11u);
  EXPECT_NO_THROW(sfnt::Font::open(destination));
}

// A glyph that cannot be read fails the letters built on it, with the
// library's text as the reason, and no other letter.
TEST(DamagedFonts, AnUnreadableBaseFailsOnlyTheLettersBuiltOnIt) {
  TempDir dir;
  const fs::path source =
      dir.write("in.ttf", find_damage("C claims more contours than its data holds").bytes);
  // Passing false rebuilds letters the font already has. With the default, Ç would be skipped as
  // present and the damage to C would go unnoticed.
  const ConversionResult result = convert(source, dir.path() / "in-TR.ttf", false);
  ASSERT_EQ(result.form, ConversionResult::Form::success) << ::testing::PrintToString(result);
  // With 32767 contours claimed, the bytes after the real end point are read as further end
  // points, and these do not ascend.
  const std::vector<FailedEntry> failed{
      {"Ç", "glyf tablosu ('C' glifi) bozuk: kontur sonları artan sırada değil"}};
  EXPECT_EQ(result.failed, failed);
  EXPECT_EQ(result.created.size(), 11u);
}

// Ç's composite cannot be drawn (it contains itself, or nests 41 deep): it
// still counts as present, lends no cedilla, and a conversion that builds
// every letter gives Ç a new glyph beside it.
TEST(DamagedFonts, ACompositeThatCannotBeDrawnLendsNoMark) {
  TempDir dir;
  for (const char* what : {"Ç's composite draws itself", "components 41 deep"}) {
    const fs::path source = dir.write("in.ttf", find_damage(what).bytes);
    EXPECT_EQ(analyze(source).chars.front().status, LetterStatus::present) << what;
    // Only missing letters are built here, so Ç is skipped and the first entry created is ç.
    const ConversionResult missing = convert(source, dir.path() / "a.ttf");
    // front() on an empty vector is undefined, so this has to stop the test before the next line.
    ASSERT_FALSE(missing.created.empty()) << what << ::testing::PrintToString(missing);
    EXPECT_EQ(missing.created.front().how, "c+cedilla @(90,0)") << what;
    const ConversionResult all = convert(source, dir.path() / "b.ttf", false);
    ASSERT_FALSE(all.created.empty()) << what << ::testing::PrintToString(all);
    // The name Ccedilla is taken by the undrawable glyph, hence the suffix. The offset 170 comes
    // from placing the separate cedilla glyph, not from the 200 stored in the composite.
    EXPECT_EQ(all.created.front(), (CreatedEntry{"Ç", "Ccedilla.1", "C+cedilla @(170,0)"})) << what;
  }
}

} // namespace
} // namespace turkify
