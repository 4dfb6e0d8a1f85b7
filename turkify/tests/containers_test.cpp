// Fonts in containers: WOFF, WOFF2 and collections made by fontTools,
// converted, and read back by fontTools; damaged containers refused in
// Turkish.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "external_tools.h"
#include "font_files.h"
#include "sfnt/container.h"
#include "test_fonts.h"
#include "texts.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"
#include "turkify/open.h"

namespace turkify {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using sfnt::testing::TempDir;

// Has an external fontTools script wrap fonts as WOFF, WOFF2 and collections in a temporary
// directory, converts them, and has the script read the results back as JSON tables. Those are
// compared with the tables of the same font converted as a plain file, or of each face converted
// alone. Collections are also parsed here byte by byte, to see which tables the faces share
// without relying on the library. The last tests damage good containers in set ways and check the
// error kind, the Turkish message and that conversion throws. Tests that use the script are
// skipped when fontTools is not installed.
const std::string SCRIPT = KETRILO_CONTAINER_SCRIPT;

// Opening containers has to be asked for: with the default options a collection is refused, as the
// analysis test checks at its end. The outlines option is needed as well, because one of the
// collections holds a CFF font.
Options containers_options() {
  Options options(Placement::font);
  options.outlines = Outlines::any;
  options.containers = Containers::all;
  return options;
}

// The script must print JSON and nothing else for every command, even where the caller ignores the
// answer, since empty or mixed output makes the parser throw. A failing exit code becomes an
// exception carrying both output streams, so the test log shows the Python error.
Json run_script(const std::vector<std::string>& args) {
  std::vector<std::string> full{SCRIPT};
  full.insert(full.end(), args.begin(), args.end());
  const auto result = sfnt::testing::run_program("/usr/bin/python3", full);
  if (result.exit_code != 0) {
    throw std::runtime_error(result.output + result.errors);
  }
  return Json::parse(result.output);
}

// Each face's tables as fontTools reads them (see the script for what is
// left out of the comparison).
std::vector<Json> faces_of(const fs::path& file) {
  // The answer is keyed by the path exactly as it was passed, so the same string has to be used
  // for the lookup.
  const Json tables = run_script({"tables", file.string()});
  return tables.at(file.string()).get<std::vector<Json>>();
}

std::vector<fs::path> project_and_shared_fonts() {
  std::vector<fs::path> fonts = sfnt::testing::fonts_in(fs::path(KETRILO_TESTDATA_DIR) / "fonts");
  for (const fs::path& font : sfnt::testing::fonts_in(KETRILO_SHARED_FONTS_DIR)) {
    fonts.push_back(font);
  }
  return fonts;
}

// The tables both give, with the WOFF2 library's own marks left out: it
// sets head's "lossless transform" flag and drops DSIG.
Json comparable(Json face, bool woff2) {
  // Both sides of a comparison must go through this with the same flag. The head table is dropped
  // whole, so for WOFF2 no difference in it is noticed.
  if (woff2) {
    face.erase("head");
    face.erase("DSIG");
  }
  return face;
}

TEST(ContainerRoundTrip, WoffAndWoff2ConvertToTheTablesOfThePlainConversion) {
  if (!sfnt::testing::fonttools_available()) {
    GTEST_SKIP() << "fontTools is not installed";
  }
  if (!fs::exists(KETRILO_SHARED_FONTS_DIR)) {
    std::cout << "The developers' font set is not beside the project: the project's fonts only.\n";
  }
  TempDir dir;
  const fs::path made = dir.path() / "made";
  fs::create_directories(made);
  // The arguments are the command, the target directory and then the fonts, which the loop below
  // appends.
  std::vector<std::string> args{"make", made.string()};
  std::vector<fs::path> fonts;
  for (const fs::path& font : project_and_shared_fonts()) {
    // fontTools must read the font to compress it; damaged fonts are the
    // damage tests' matter.
    if (sfnt::testing::run_program("/usr/bin/python3",
                                   {"-c",
                                    "import sys; from fontTools.ttLib import TTFont; "
                                    "f = TTFont(sys.argv[1]); [f[t] for t in f.keys()]",
                                    font.string()})
            .exit_code == 0) {
      // The same path string goes into both lists, because the script's answer is looked up by it
      // later.
      fonts.push_back(font);
      args.push_back(font.string());
    }
  }
  ASSERT_FALSE(fonts.empty());
  const Json wrapped = run_script(args);
  const Options options = containers_options();
  // Starts with the command word, so that the paths gathered in the loop can be handed to the
  // script in a single call.
  std::vector<std::string> outputs{"tables"};
  struct Case {
    fs::path plain, woff, woff2;
  };
  std::vector<Case> cases;
  for (const fs::path& font : fonts) {
    SCOPED_TRACE(font.string());
    const fs::path woff = wrapped.at(font.string()).at("woff").get<std::string>();
    const fs::path woff2 = wrapped.at(font.string()).at("woff2").get<std::string>();
    const fs::path out = dir.path() / "out" / font.stem();
    // The plain conversion is the reference: the wrapped forms must create the same letters and
    // end in the same form, even when that form is a refusal.
    const ConversionResult plain = convert(font, out / font.filename(), true, true, " TR", options);
    const ConversionResult from_woff =
        convert(woff, out / woff.filename(), true, true, " TR", options);
    const ConversionResult from_woff2 =
        convert(woff2, out / woff2.filename(), true, true, " TR", options);
    EXPECT_EQ(from_woff.created, plain.created);
    EXPECT_EQ(from_woff.failed, plain.failed);
    EXPECT_EQ(from_woff2.created, plain.created);
    EXPECT_EQ(from_woff.form, plain.form);
    EXPECT_EQ(from_woff2.form, plain.form);
    // Only a success has output tables to compare. The paths are taken from the results, not from
    // what was asked for.
    if (plain.form == ConversionResult::Form::success) {
      cases.push_back({plain.output, from_woff.output, from_woff2.output});
      outputs.insert(outputs.end(), {plain.output, from_woff.output, from_woff2.output});
    }
  }
  // Keeps the comparison below from passing on next to nothing if most fonts were filtered out or
  // refused.
  ASSERT_GE(cases.size(), 5u);
  const Json tables = run_script(outputs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain.string());
    // A font that is not a collection reads back as a list of one face.
    const Json plain = tables.at(c.plain.string()).at(0);
    EXPECT_EQ(tables.at(c.woff.string()).at(0), plain);
    EXPECT_EQ(comparable(tables.at(c.woff2.string()).at(0), true), comparable(plain, true));
    // The header's version and the metadata and private blocks belong to the WOFF wrapper and not
    // to a table, so the table comparison cannot see whether the conversion kept them. The script
    // supplies the values it expects.
    const Json info = run_script({"woffinfo", c.woff.string()});
    EXPECT_EQ(info["major"], 3);
    EXPECT_EQ(info["minor"], 2);
    EXPECT_EQ(info["metadata"], info["expected_metadata"]);
    EXPECT_EQ(info["private"], info["expected_private"]);
    // The wrapped outputs are held to the sanitizer only if it accepts the plain conversion, so a
    // fault the font brings along does not count against the container.
    if (sfnt::testing::ots_available() && sfnt::testing::ots_accepts(c.plain)) {
      std::string why;
      EXPECT_TRUE(sfnt::testing::ots_accepts(c.woff, &why)) << why;
      EXPECT_TRUE(sfnt::testing::ots_accepts(c.woff2, &why)) << why;
    }
  }
}

// Faces and table offsets of a collection file, read apart from the library.
struct CollectionLayout {
  std::vector<std::vector<std::uint32_t>> table_offsets; // per face
  std::size_t shared = 0;                                // tables more than one face points at
};

// Reads big-endian, the byte order of font files: 00 01 00 00 gives 65536. Widening before the
// shift keeps a high first byte out of the sign bit of int, and the checked access throws on an
// offset outside the file.
std::uint32_t be32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return (std::uint32_t{d.at(at)} << 24) | (std::uint32_t{d.at(at + 1)} << 16) |
         (std::uint32_t{d.at(at + 2)} << 8) | d.at(at + 3);
}

CollectionLayout layout_of(const std::vector<std::uint8_t>& file) {
  CollectionLayout layout;
  // Maps a table's offset to the faces that point at it. A set counts a face once, even if two of
  // its records share an offset.
  std::map<std::uint32_t, std::set<std::size_t>> users;
  // The number of faces is at byte 8 and the offsets of their directories follow from byte 12,
  // four bytes each.
  const std::uint32_t faces = be32(file, 8);
  for (std::size_t f = 0; f < faces; ++f) {
    const std::uint32_t at = be32(file, 12 + 4 * f);
    const std::size_t count = (std::size_t{file.at(at + 4)} << 8) | file.at(at + 5);
    layout.table_offsets.emplace_back();
    for (std::size_t t = 0; t < count; ++t) {
      // A directory is 12 bytes of header and then records of 16 bytes, with the table's offset at
      // byte 8 of a record. For a directory at 20, the second record's offset is read at 20 + 12 +
      // 16 + 8 = 56. It counts from the start of the file, which is why equal offsets mean a
      // shared table.
      const std::uint32_t offset = be32(file, at + 12 + 16 * t + 8);
      layout.table_offsets.back().push_back(offset);
      users[offset].insert(f);
    }
  }
  // A table counts once however many faces use it: three faces on one offset add 1, not 2.
  for (const auto& [offset, faces_using] : users) {
    layout.shared += faces_using.size() > 1 ? 1 : 0;
  }
  return layout;
}

TEST(ContainerRoundTrip, EachFaceOfACollectionIsThatFaceConvertedAlone) {
  if (!sfnt::testing::fonttools_available()) {
    GTEST_SKIP() << "fontTools is not installed";
  }
  TempDir dir;
  const auto font = [](const char* name) { return testing::testdata_font(name).string(); };
  // A twin is the font and a copy of it named apart: all but its names and
  // head stay shared after the conversion too.
  const struct {
    const char* name;
    std::vector<std::string> faces;
    bool twin;
  } collections[] = {
      {"dejavu.ttc",
       {font("DejaVuSans-latin-marks.ttf"), font("DejaVuSans-Oblique-latin-marks.ttf")},
       false},
      {"three.ttc",
       {font("AtariSmall.ttf"), font("GNUTypewriter.ttf"), font("Humor-Sans.ttf")},
       false},
      {"four.ttc",
       {font("DejaVuSansMono-latin1.ttf"), font("FreeSerif-ascii-marks.ttf"),
        font("Century-Catalogue.ttf"), font("JetBrainsMono-Regular-latin1.ttf")},
       false},
      {"twin.ttc", {font("DejaVuSansMono-latin1.ttf")}, true},
      {"twin.otc", {font("Prociono.otf")}, true},
  };
  const Options options = containers_options();
  for (const auto& c : collections) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / c.name;
    // For a twin the script gets one font and makes the second face itself, which is why the
    // expected count below is 2 and not the length of the list.
    std::vector<std::string> args{c.twin ? "twin" : "collection", file.string()};
    args.insert(args.end(), c.faces.begin(), c.faces.end());
    run_script(args);

    const fs::path out = dir.path() / "out" / c.name;
    const FileConversion converted = convert_file(file, out, true, true, " TR", options);
    ASSERT_EQ(converted.result.form, ConversionResult::Form::success) << converted.result.message;
    const std::vector<Json> faces = faces_of(out);
    const std::size_t count = c.twin ? 2 : c.faces.size();
    // Both lists are indexed by face below, so their lengths must be right first.
    ASSERT_EQ(faces.size(), count);
    ASSERT_EQ(converted.faces.size(), count);

    // Each face alone, as a plain font: the face of the source collection
    // written by itself, then converted.
    sfnt::FontPackage source = open_fonts(file, options);
    for (std::size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const fs::path alone = dir.path() / "alone" / c.name / (std::to_string(i) + ".ttf");
      fs::create_directories(alone.parent_path());
      const auto bytes = source.face(i).to_bytes();
      // The stream is a temporary, destroyed at the end of this statement. The file is therefore
      // closed and complete before the conversion reads it.
      std::ofstream(alone, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
      const fs::path alone_out = alone.parent_path() / (std::to_string(i) + "-TR.ttf");
      const ConversionResult single = convert(alone, alone_out, true, true, " TR", options);
      EXPECT_EQ(converted.faces[i].result.created, single.created);
      EXPECT_EQ(converted.faces[i].result.form, single.form);
      // Faces are reported in the order of the source file, so a result's position and its face
      // index agree.
      EXPECT_EQ(converted.faces[i].face.index, i);
      // A face with nothing to build stays as it was.
      const bool built = single.form == ConversionResult::Form::success;
      // Where the lone conversion built nothing, the collection must carry the source face itself,
      // so the unconverted file is what to expect.
      Json expected = faces_of(built ? alone_out : alone).at(0);
      // Faces that shared one CFF in the file share it still: it keeps the
      // names of the first of them.
      if (i > 0 && source.face(i).has_table("CFF ") &&
          source.face(i).stored_table_bytes("CFF ").data() ==
              source.face(0).stored_table_bytes("CFF ").data()) {
        // Sharing is recognised by the two faces' stored bytes starting at the same address, not
        // by equal content. Converted alone, the later face would get a CFF with its own names,
        // but one shared table can only hold one set, so the first output face supplies the
        // expected value.
        expected["CFF "] = faces[0]["CFF "];
      }
      EXPECT_EQ(faces[i], expected);
    }

    // The count taken from the raw bytes must equal the library's own, so neither is believed
    // without the other.
    const CollectionLayout layout = layout_of(sfnt::testing::read_file(out));
    EXPECT_EQ(layout.shared, open_fonts(out, options).shared_table_count());
    if (c.twin) {
      // Every table but name and head (whose checksum adjustment follows the
      // names) is written once for both faces, a CFF too.
      EXPECT_EQ(layout.shared, layout.table_offsets[0].size() - 2);
    }
    if (sfnt::testing::ots_available()) {
      std::string why;
      EXPECT_TRUE(sfnt::testing::ots_accepts(out, &why)) << why;
    }
  }
}

TEST(ContainerRoundTrip, TheAnalysisOfACollectionHasEveryFaceWithItsStyle) {
  if (!sfnt::testing::fonttools_available()) {
    GTEST_SKIP() << "fontTools is not installed";
  }
  TempDir dir;
  const fs::path file = dir.path() / "pair.ttc";
  run_script({"collection", file.string(),
              testing::testdata_font("DejaVuSans-latin-marks.ttf").string(),
              testing::testdata_font("AtariSmall.ttf").string()});
  const Analysis analysis = analyze(file, containers_options());
  EXPECT_EQ(analysis.container, "collection");
  ASSERT_EQ(analysis.faces.size(), 2u);
  EXPECT_EQ(analysis.faces[0].family, "DejaVu Sans");
  EXPECT_EQ(analysis.faces[1].family, "Atari");
  EXPECT_EQ(analysis.faces[1].face->index, 1u);
  EXPECT_FALSE(analysis.faces[1].face->style.empty());
  // The second face gives the same letters as its font analysed as a separate file, so being
  // inside a collection changes nothing and no data leaks over from the first face.
  EXPECT_EQ(analysis.faces[1].chars,
            analyze(testing::testdata_font("AtariSmall.ttf"), containers_options()).chars);
  EXPECT_TRUE(analysis.can_convert);
  // The first number is the faces in the file, the second those that can be converted.
  EXPECT_EQ(analysis.message, "Koleksiyonda 2 yüz var; 2 yüz dönüştürülebilir.");

  // The bridge's default keeps the refusals as they were.
  EXPECT_EQ(analyze(file).message, "Font açılamadı: TrueType koleksiyonları (.ttc) desteklenmiyor");
}

// Damaged containers: each refused with its kind, in Turkish, never opened.
using Kind = sfnt::ContainerError::Kind;
using Bytes = std::vector<std::uint8_t>;

// The inverse of be32: the shifts run 24, 16, 8, 0, so the highest byte lands first. Writing past
// the end throws and does not grow the file.
void put32(Bytes& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    d.at(at + i) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
}

// One row of the damage table. The source is a key into the test's map of files and also ends the
// damaged file's name. The damage is a plain function pointer, so its lambdas cannot capture
// anything. The message leaves out the opening words that the analysis puts before it.
struct Damage {
  const char* what;
  const char* source; // "woff", "woff2", "ttc", or a file the script made
  void (*damage)(Bytes&);
  Kind kind;
  const char* message;
};

// An entry takes 20 bytes, with the table's offset at +4, its stored length at +8, its original
// length at +12 and its checksum at +16. The damages below count on these positions.
constexpr std::size_t WOFF_ENTRY = 44; // the first table entry
// Where the first face's directory offset is stored; the second face's is 4 bytes further on.
constexpr std::size_t TTC_FIRST_FACE = 12;

// The first WOFF table stored compressed.
std::size_t compressed_entry(const Bytes& d) {
  // There is no end condition: the file must hold at least one table stored shorter than its
  // original length. A table that compression did not shrink has equal lengths and is passed over.
  for (std::size_t at = WOFF_ENTRY;; at += 20) {
    if (be32(d, at + 8) < be32(d, at + 12)) {
      return at;
    }
  }
}

// Most rows alter one header or directory field and leave the rest intact, so that one particular
// check has to catch it. Lowering the WOFF's stated length by 4, for example, leaves the file
// itself at full size. The bomb rows change nothing, since the script already made those files
// bad.
const Damage DAMAGES[] = {
    {"a WOFF cut in half", "woff", [](Bytes& d) { d.resize(d.size() / 2); }, Kind::truncated,
     "WOFF dosyası eksik: dosya yarıda kesilmiş"},
    {"a WOFF whose stated length is short", "woff", [](Bytes& d) { put32(d, 8, be32(d, 8) - 4); },
     Kind::bad_length, "WOFF dosyası bozuk: belirtilen uzunluklar tutmuyor"},
    {"a WOFF table that inflates short of its length", "woff",
     [](Bytes& d) {
       // Asks for 4 bytes more than the stream yields. It has to be a compressed table: in one
       // stored plainly the two lengths are equal, and changing one would make it look compressed,
       // which is another fault.
       const std::size_t at = compressed_entry(d);
       put32(d, at + 12, be32(d, at + 12) + 4);
     },
     Kind::bad_length, "WOFF dosyası bozuk: belirtilen uzunluklar tutmuyor"},
    {"a WOFF table reaching past the file", "woff",
     [](Bytes& d) { put32(d, WOFF_ENTRY + 8, 0x7FFFFFF0); }, Kind::outside,
     "WOFF dosyası bozuk: bir tablo ya da blok dosyanın dışını gösteriyor"},
    {"a WOFF table's wrong checksum", "woff",
     [](Bytes& d) { put32(d, WOFF_ENTRY + 16, be32(d, WOFF_ENTRY + 16) ^ 1); }, Kind::bad_checksum,
     "WOFF dosyası bozuk: bir tablonun sağlama toplamı tutmuyor"},
    {"a WOFF table claiming 2 GB", "woff", [](Bytes& d) { put32(d, WOFF_ENTRY + 12, 0x7FFFFFFF); },
     Kind::too_large,
     "WOFF dosyası açıldığında izin verilen boyutu (64 MB ya da dosyanın 40 katı) aşıyor"},
    {"two WOFF tables in one place", "woff",
     [](Bytes& d) { put32(d, WOFF_ENTRY + 20 + 4, be32(d, WOFF_ENTRY + 4)); }, Kind::overlap,
     "WOFF dosyası bozuk: tablolar ya da yüz dizinleri üst üste biniyor"},
    {"a WOFF2 cut in half", "woff2", [](Bytes& d) { d.resize(d.size() / 2); }, Kind::truncated,
     "WOFF2 dosyası eksik: dosya yarıda kesilmiş"},
    {"a WOFF2 whose compressed stream is garbled", "woff2",
     [](Bytes& d) {
       // The middle of the file lies in the compressed stream, past the header and directory. XOR
       // with a value other than zero changes every one of the 64 bytes.
       for (std::size_t i = d.size() / 2; i < d.size() / 2 + 64; ++i) {
         d[i] = static_cast<std::uint8_t>(d[i] ^ 0x5A);
       }
     },
     Kind::decompression, "WOFF2 dosyası bozuk: sıkıştırılmış veri açılamadı"},
    {"a WOFF2 zip bomb (100 MB of zeros in 19 KB)", "bomb.woff2", [](Bytes&) {}, Kind::too_large,
     "WOFF2 dosyası açıldığında izin verilen boyutu (64 MB ya da dosyanın 40 katı) aşıyor"},
    {"a WOFF2 zip bomb that states 1000 bytes", "lying-bomb.woff2", [](Bytes&) {},
     Kind::decompression, "WOFF2 dosyası bozuk: sıkıştırılmış veri açılamadı"},
    {"a collection cut inside its header", "ttc", [](Bytes& d) { d.resize(10); }, Kind::truncated,
     "Font koleksiyonu eksik: dosya yarıda kesilmiş"},
    {"a collection of version 3", "ttc", [](Bytes& d) { d[5] = 3, d[4] = 0; }, Kind::bad_header,
     "Font koleksiyonu bozuk: başlığı geçersiz"},
    {"a face past the end of the collection", "ttc",
     [](Bytes& d) { put32(d, TTC_FIRST_FACE + 4, static_cast<std::uint32_t>(d.size() + 100)); },
     Kind::outside, "Font koleksiyonu bozuk: bir tablo ya da blok dosyanın dışını gösteriyor"},
    {"two faces on one directory", "ttc",
     [](Bytes& d) { put32(d, TTC_FIRST_FACE + 4, be32(d, TTC_FIRST_FACE)); }, Kind::overlap,
     "Font koleksiyonu bozuk: tablolar ya da yüz dizinleri üst üste biniyor"},
    {"a table over the collection's header", "ttc",
     [](Bytes& d) { put32(d, be32(d, TTC_FIRST_FACE) + 12 + 8, 0); }, Kind::overlap,
     "Font koleksiyonu bozuk: tablolar ya da yüz dizinleri üst üste biniyor"},
    {"a table past the end of the collection", "ttc",
     [](Bytes& d) {
       // The table still begins inside the file, two bytes before its end, so checking only where
       // it starts would not be enough: its length must be added.
       put32(d, be32(d, TTC_FIRST_FACE) + 12 + 8, static_cast<std::uint32_t>(d.size() - 2));
     },
     Kind::outside, "Font koleksiyonu bozuk: bir tablo ya da blok dosyanın dışını gösteriyor"},
    {"two faces' tables overlapping in part", "ttc",
     [](Bytes& d) {
       // Two faces may point at exactly the same table, which is how collections share. Moving the
       // second face's first table to 4 bytes after the start of the first face's makes the ranges
       // cross without being equal, and that is refused.
       const std::uint32_t second = be32(d, TTC_FIRST_FACE + 4);
       put32(d, second + 12 + 8, be32(d, be32(d, TTC_FIRST_FACE) + 12 + 8) + 4);
     },
     Kind::overlap, "Font koleksiyonu bozuk: tablolar ya da yüz dizinleri üst üste biniyor"},
};

TEST(DamagedContainers, ABuildWithoutTheWoff2LibrarySaysSo) {
  // The Windows build's fallback when brotli and woff2 could not be built.
  const sfnt::ContainerError unavailable(sfnt::Compression::woff2, false, Kind::unavailable,
                                         "this build has no WOFF2 decoder");
  // The error is made by hand, so this wording is tested in builds that do have the decoder. The
  // English text given to the error does not appear in the message.
  EXPECT_EQ(texts::container_refusal(unavailable),
            "WOFF2 dosyaları bu sürümde açılamaz ve yazılamaz: WOFF2 kitaplığı (Brotli) bu yapıda "
            "yok");
}

TEST(DamagedContainers, AreRefusedWithTheirKindInTurkish) {
  if (!sfnt::testing::fonttools_available()) {
    GTEST_SKIP() << "fontTools is not installed";
  }
  TempDir dir;
  const std::string atari = testing::testdata_font("AtariSmall.ttf").string();
  const Json made = run_script({"make", dir.path().string(), atari});
  const Json bombs = run_script({"bomb", dir.path().string()});
  const fs::path ttc = dir.path() / "pair.ttc";
  // Two faces are needed, because several damages rewrite the second face's directory offset.
  run_script(
      {"collection", ttc.string(), atari, testing::testdata_font("GNUTypewriter.ttf").string()});
  // The keys must match the source names in the damage table, since an unknown name makes the
  // lookup below throw.
  const std::map<std::string, fs::path> sources{
      {"woff", made.at(atari).at("woff").get<std::string>()},
      {"woff2", made.at(atari).at("woff2").get<std::string>()},
      {"ttc", ttc},
      {"bomb.woff2", bombs.at("bomb.woff2").get<std::string>()},
      {"lying-bomb.woff2", bombs.at("lying-bomb.woff2").get<std::string>()}};
  // Undamaged, each opens.
  for (const auto& [name, path] : sources) {
    // The suffix matches both bomb files, which are meant to be refused even as the script made
    // them.
    if (!name.ends_with("bomb.woff2")) {
      EXPECT_NO_THROW(sfnt::FontPackage::open(path)) << name;
    }
  }
  for (const Damage& d : DAMAGES) {
    SCOPED_TRACE(d.what);
    // Read afresh for every row, so one damage never adds to another.
    Bytes bytes = sfnt::testing::read_file(sources.at(d.source));
    d.damage(bytes);
    try {
      // Must throw. If it returns, the next line records the failure, and an exception of another
      // type is not caught here and fails the test too.
      sfnt::FontPackage::from_bytes(bytes);
      ADD_FAILURE() << "opened";
    } catch (const sfnt::ContainerError& error) {
      EXPECT_EQ(error.kind(), d.kind) << error.what();
    }
    // A name such as "damaged-woff" has no extension, so the container has to be recognised by its
    // content. Rows with the same source overwrite each other's file.
    const fs::path file = dir.path() / (std::string("damaged-") + d.source);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    const Analysis analysis = analyze(file, containers_options());
    // The same damage seen from the outside: the analysis does not throw but puts the reason into
    // its message, while the conversion below throws and returns no refusal.
    EXPECT_EQ(analysis.message, std::string("Font açılamadı: ") + d.message);
    EXPECT_THROW(convert(file, dir.path() / "out.ttf", true, true, " TR", containers_options()),
                 sfnt::Error);
  }
}

} // namespace
} // namespace turkify
