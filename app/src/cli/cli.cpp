// ketrilo-cli: analysis and conversion from the command line, and any bridge
// call by name. Everything goes through the same Api as the window.

#include "cli.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "app/api.h"
#include "turkify/convert.h"

namespace app::cli {

namespace {

// This text is a fmt format string, filled in by `dispatch`: {methods} becomes the method list,
// and doubled braces print as single ones, so the convert line reads "{ad}-TR{uzantı}". A single
// literal brace added here would break the formatting at run time.
constexpr std::string_view HELP = R"(Kullanım:
  ketrilo-cli analyze FONT... [--placement font|rules] [--layout designer|base] [--no-derive]
                      [--no-circumflex] [--truetype-only] [--sfnt-only] [--json]
  ketrilo-cli convert FONT... [-o KLASÖR] [--all] [--no-rename] [--placement font|rules]
                      [--layout designer|base] [--no-derive] [--no-circumflex]
                      [--truetype-only] [--sfnt-only] [--json]
  ketrilo-cli call YÖNTEM [ARGÜMAN ...]
  ketrilo-cli --help | --version

Komutlar:
  analyze   Her fontta hangi Türkçe harflerin bulunduğunu, hangilerinin
            eklenebileceğini ve hangilerinin neden eklenemeyeceğini gösterir.
  convert   Eksik Türkçe harfleri ekler ve "{{ad}}-TR{{uzantı}}" dosyasını
            kaynağın yanına ya da verilen klasöre yazar.
  call      Bir köprü yöntemini çağırır. Her ARGÜMAN bir JSON değeridir ve
            sırayla yönteme verilir; sonuç tek satır JSON olarak yazılır.
            Verilmeyen argümanlar yöntemin kendi varsayılanlarını alır
            (yerleşim "rules", işaret türetme kapalı).

analyze ve convert pencerenin varsayılanlarıyla çalışır: işaretler fontun
kendi yerleşimiyle konur ve fontta bulunmayan işaretler fontun kendi
harflerinden türetilir.

Seçenekler:
  -o, --output KLASÖR  Dönüştürülen fontları bu klasöre yazar.
  --all                Fontta var olanlar dahil on iki harfin hepsini oluşturur.
  --no-rename          Font adlarına " TR" eklemez.
  --placement YERLEŞİM İşaretlerin yeri: "font" (varsayılan) fontun kendi işaret
                       çapaları ve eğimiyle, "rules" sabit kurallarla.
  --layout DÜZEN       Yeni harflerin fontun düzenine katılışı: "designer"
                       (varsayılan) fontun özellikleri, aralıkları ve ipuçlarıyla,
                       "base" taban harfin aralıklarının kopyasıyla.
  --no-derive          Eksik işaretleri fontun kendi harflerinden türetmez.
  --no-circumflex      Şapkalı harfleri (Â â Î î Û û) eklemez.
  --truetype-only      Yalnızca TrueType (.ttf) fontlara harf ekler; CFF çizimli
                       OpenType (.otf) fontlar desteklenmez olarak kalır.
  --sfnt-only          WOFF, WOFF2 ve font koleksiyonlarını (.ttc, .otc) açmaz.
  --json               Okunur çıktı yerine analyze_fonts / convert_fonts
                       sonucunu JSON olarak yazar.
  -h, --help           Bu yardımı gösterir.
  --version            Sürümü gösterir.

Yöntemler: {methods}
(select_fonts ve select_output_folder pencere gerektirir.)

Çıkış durumu: her font dönüştürüldüyse ya da eksiği yoksa 0, en az biri
başarısızsa 1, kullanım hatasında 2.
)";

// A mistake in the command line: reported with a pointer to --help, exit 2.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The defaults are what analyze and convert use when no option is given, and they have to agree
// with the help text. The fields for the output folder, all letters and renaming can be changed
// only by the convert command.
struct Options {
  std::vector<std::string> fonts;
  // Left unset without -o, which `convert_command` passes on as a JSON null, distinct from an
  // empty text.
  std::optional<std::string> output_dir;
  bool all = false;
  bool no_rename = false;
  std::string placement = "font";
  bool derive = true;
  bool truetype_only = false;
  std::string layout = "designer";
  bool circumflex = true;
  bool sfnt_only = false;
  bool json = false;
};

// A placement name, checked here so that a wrong one is a usage error
// rather than a failure of every font.
std::string placement_option(const std::string& name) {
  try {
    turkify::placement_from_name(name);
  } catch (const std::invalid_argument& error) {
    throw UsageError(error.what());
  }
  return name;
}

// Checks the name in the same way as `placement_option`: the parsed value is dropped and the text
// itself is kept, because the bridge takes names.
std::string layout_option(const std::string& name) {
  try {
    turkify::layout_from_name(name);
  } catch (const std::invalid_argument& error) {
    throw UsageError(error.what());
  }
  return name;
}

// Reads the arguments after the command name in args[0]. Fonts and options may be mixed in any
// order, and when an option is repeated the last value wins. The options meant for convert are
// tested together with `converting`, so under analyze they reach the unknown-option error.
Options parse_options(std::string_view command, const std::vector<std::string>& args) {
  const bool converting = command == "convert";
  Options options;
  bool only_fonts = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as fonts, as does everything after "--", which is how
    // a file name beginning with a dash can be given.
    if (only_fonts || arg.empty() || arg[0] != '-' || arg == "-") {
      options.fonts.push_back(arg);
    } else if (arg == "--") {
      only_fonts = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--truetype-only") {
      options.truetype_only = true;
    } else if (arg == "--sfnt-only") {
      options.sfnt_only = true;
    } else if (arg == "--no-circumflex") {
      options.circumflex = false;
    } else if (arg == "--layout") {
      // The check must come before the increment below, which would otherwise read past the end of
      // the arguments.
      if (i + 1 == args.size()) {
        throw UsageError(fmt::format("{} bir düzen bekler: designer ya da base.", arg));
      }
      options.layout = layout_option(args[++i]);
    } else if (converting && (arg == "-o" || arg == "--output")) {
      if (i + 1 == args.size()) {
        throw UsageError(fmt::format("{} bir klasör bekler.", arg));
      }
      // The increment consumes the value, so the loop does not take it for a font. The value is
      // not examined: in "-o --json" the folder is "--json" and JSON output stays off.
      options.output_dir = args[++i];
    } else if (converting && arg == "--all") {
      options.all = true;
    } else if (converting && arg == "--no-rename") {
      options.no_rename = true;
    } else if (arg == "--no-derive") {
      options.derive = false;
    } else if (arg == "--placement") {
      if (i + 1 == args.size()) {
        throw UsageError(fmt::format("{} bir yerleşim bekler: font ya da rules.", arg));
      }
      options.placement = placement_option(args[++i]);
    } else {
      throw UsageError(fmt::format("{} için bilinmeyen seçenek: {}", command, arg));
    }
  }
  // Checked after the loop, so an unknown option is reported before a missing font.
  if (options.fonts.empty()) {
    throw UsageError(fmt::format("{} en az bir font bekler.", command));
  }
  return options;
}

// Builds an array even for a single font, since the batch methods take a list. Order and
// duplicates are kept as typed.
Json font_list(const Options& options) {
  Json paths = Json::array();
  for (const std::string& font : options.fonts) {
    paths.push_back(font);
  }
  return paths;
}

// The options object the bridge methods take, as the window passes it
// (both outline formats, unless only TrueType is asked for).
Json engine_options(const Options& options) {
  // The key names and values must stay those that the bridge's options argument accepts. Two
  // switches become names here: --truetype-only gives "truetype" instead of "any", and --sfnt-only
  // gives "sfnt" instead of "all".
  return Json{{"placement", options.placement},
              {"derive_marks", options.derive},
              {"outlines", options.truetype_only ? "truetype" : "any"},
              {"layout", options.layout},
              {"containers", options.sfnt_only ? "sfnt" : "all"},
              {"circumflex", options.circumflex}};
}

// A missing key and a value that is not text both give an empty string, so callers can treat empty
// as absent and print records of different shapes without checking each key first.
std::string text_of(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The letters of the entries of `list` (objects with a "char"), space separated.
std::string letters(const Json& list, std::string_view status = {}) {
  // An empty `status` takes every entry. With Ğ and ğ present and Ş to be created, the status
  // "present" gives "Ğ ğ", while no status gives "Ğ ğ Ş".
  std::string joined;
  for (const Json& entry : list) {
    if (!status.empty() && text_of(entry, "status") != status) {
      continue;
    }
    if (!joined.empty()) {
      joined += ' ';
    }
    joined += text_of(entry, "char");
  }
  return joined;
}

// Prints nothing when no letter has the status, so the output has no labels without letters.
void print_letter_group(std::ostream& out, const char* label, const Json& chars,
                        std::string_view status) {
  const std::string group = letters(chars, status);
  if (!group.empty()) {
    fmt::print(out, "  {}: {}\n", label, group);
  }
}

// --- analyze ------------------------------------------------------------------

bool analysis_opened(const Json& item) {
  // An empty format marks a font that could not be opened, the same sign that the preview code
  // goes by. Both the printing and the exit status of analyze depend on it.
  return !text_of(item, "format").empty();
}

// Present and unsupported letters share one line per group, while the others get a row each
// because their details differ.
void print_letter_rows(std::ostream& out, const Json& chars) {
  print_letter_group(out, "Var", chars, "present");
  for (const Json& entry : chars) {
    const std::string status = text_of(entry, "status");
    if (status == "will_create" || status == "missing_deps") {
      // The layout's forecast follows the detail as the "how" of a
      // conversion carries its notes.
      fmt::print(out, "  {}  {}  {}{}\n", text_of(entry, "char"),
                 status == "will_create" ? "oluşturulacak" : "eksik bileşen",
                 text_of(entry, "detail"), text_of(entry, "layout"));
    }
  }
  print_letter_group(out, "Desteklenmiyor", chars, "unsupported");
}

// A collection's face as its own block: "{path} #{face} ({style})".
Json face_item(const Json& item, const Json& face) {
  // Works on a copy, because the face is shared with the result. Face 1 with style Bold in "a.ttc"
  // gets the path "a.ttc #1 (Bold)"; conversions use this too, where the face has no path of its
  // own.
  Json shown = face;
  shown["path"] = fmt::format("{} #{} ({})", text_of(item, "path"), face.value("face", 0),
                              text_of(face, "style"));
  return shown;
}

// A collection is printed face by face through recursion, followed by its own message. Its other
// keys are not printed, so this test has to come before those for a plain font.
void print_analysis(std::ostream& out, const Json& item) {
  if (const auto faces = item.find("faces"); faces != item.end()) {
    for (const Json& face : *faces) {
      print_analysis(out, face_item(item, face));
    }
    fmt::print(out, "  {}\n", text_of(item, "message"));
    return;
  }
  // Leaves before the letters are read: `at` below throws when "chars" is absent, and an unopened
  // font has only its message to show.
  if (!analysis_opened(item)) {
    fmt::print(out, "{}\n  {}\n", text_of(item, "path"), text_of(item, "message"));
    return;
  }
  fmt::print(out, "{} — {}, {}, {} kod noktası\n", text_of(item, "path"), text_of(item, "family"),
             text_of(item, "format"), item.value("glyph_count", 0));
  print_letter_rows(out, item.at("chars"));
  // The key exists only when circumflexed letters were analyzed, so the heading is left out
  // otherwise.
  const auto circumflexed = item.find("circumflex_chars");
  if (circumflexed != item.end()) {
    fmt::print(out, "  Türkçe'de şapkalı harfler:\n");
    print_letter_rows(out, *circumflexed);
  }
  if (const auto shaping = item.find("shaping"); shaping != item.end()) {
    for (const Json& fault : *shaping) {
      fmt::print(out, "  Türkçe metin: {}\n", fault.get<std::string>());
    }
  }
  const std::string message = text_of(item, "message");
  // Adds both letter sets, an absent count being 0: 5 of the twelve and 6 circumflexed letters
  // give 11. The sum is shown only when the analysis has no message, which takes its place.
  const int will_create = item.value("will_create", 0) + item.value("circumflex_will_create", 0);
  if (!message.empty()) {
    fmt::print(out, "  {}\n", message);
  } else {
    fmt::print(out, "  Dönüştürülebilir: {} harf eklenecek.\n", will_create);
  }
}

// Prints each font as the bridge reports it, then a summary. The counters are filled by the
// callback and read after the call returns, so the callback has to run before then. It counts
// under --json as well, because the exit status needs the number of unreadable fonts.
int analyze_command(Api& api, const Options& options, std::ostream& out) {
  int convertible = 0;
  int unreadable = 0;
  auto on_item = [&](const Json& item) {
    if (!analysis_opened(item)) {
      ++unreadable;
    } else if (item.value("can_convert", false)) {
      ++convertible;
    }
    if (!options.json) {
      print_analysis(out, item);
      // Flushed after each font, so that progress shows during a long batch even when the output
      // is a pipe.
      out << std::flush;
    }
  };
  const Json result = api.analyze_fonts(font_list(options), engine_options(options), on_item);
  if (options.json) {
    out << to_json_text(result) << '\n';
  } else {
    fmt::print(out, "{} font incelendi; {} font dönüştürülebilir", options.fonts.size(),
               convertible);
    if (unreadable > 0) {
      fmt::print(out, "; {} font okunamadı", unreadable);
    }
    out << ".\n";
  }
  // Only fonts that could not be read count as failures; one that opened but cannot be converted
  // leaves the status at success.
  return unreadable == 0 ? EXIT_ALL_OK : EXIT_SOME_FAILED;
}

// --- convert ------------------------------------------------------------------

constexpr std::string_view ALL_THERE = "Tüm Türkçe karakterler zaten mevcut";

// Searched as bytes by `is_circumflexed`, so the source has to stay UTF-8 and the letters have to
// be in the same composed form as in the records.
constexpr std::string_view CIRCUMFLEXED = "ÂâÎîÛû";
// The number of letters outside the circumflexed set that must all have been skipped for a font to
// count as complete.
constexpr long TWELVE = 12;

// The empty test is needed because searching for an empty text succeeds at position 0, which would
// make an entry without a letter count as circumflexed.
bool is_circumflexed(const Json& letter) {
  const std::string text = text_of(letter, "char");
  return !text.empty() && CIRCUMFLEXED.find(text) != std::string_view::npos;
}

// A font that failed only because every letter was there already (a
// circumflexed letter it could not get aside): nothing was wrong with it,
// so it is no failure of the batch.
bool needs_nothing(const Json& entry) {
  // A successful entry is never complete in this sense, so `convert_command` can add the two
  // counts without counting a font twice.
  if (entry.value("success", false)) {
    return false;
  }
  const auto failed = entry.find("failed");
  const auto skipped = entry.find("skipped");
  // Twelve plain letters skipped and Â failed make the font complete, and so does an empty failed
  // list. A failed ş does not, nor do eleven plain letters skipped. Skipped circumflexed letters
  // are left out of the count, so they cannot stand in for a missing plain one. A refusal has
  // neither list and remains a failure.
  return failed != entry.end() && failed->is_array() &&
         std::all_of(failed->begin(), failed->end(), is_circumflexed) && skipped != entry.end() &&
         skipped->is_array() && std::count_if(skipped->begin(), skipped->end(), [](const Json& s) {
                                  return !is_circumflexed(s);
                                }) == TWELVE;
}

// Prints one entry of a batch, calling itself for the faces of a collection. The check for a
// complete font comes before the one for success, since such an entry has success false and would
// otherwise be shown as an error.
void print_conversion(std::ostream& out, const Json& entry) {
  if (const auto faces = entry.find("faces"); faces != entry.end()) {
    for (const Json& face : *faces) {
      print_conversion(out, face_item(entry, face));
    }
    if (entry.value("success", false)) {
      fmt::print(out, "  {}\n", text_of(entry, "message"));
    }
    return;
  }
  const std::string path = text_of(entry, "path");
  if (needs_nothing(entry)) {
    fmt::print(out, "{}\n  {}\n", path, ALL_THERE);
  } else if (entry.value("success", false)) {
    fmt::print(out, "{} → {}\n", path, text_of(entry, "output"));
    for (const Json& created : entry.at("created")) {
      fmt::print(out, "  Eklendi: {}  {}  {}\n", text_of(created, "char"),
                 text_of(created, "glyph"), text_of(created, "how"));
    }
    // The key is absent when nothing was mended, so an empty array stands in and the loop does
    // nothing.
    for (const Json& mended : entry.value("mended", Json::array())) {
      fmt::print(out, "  Düzeltildi: {}  {}  {}\n", text_of(mended, "char"),
                 text_of(mended, "glyph"), text_of(mended, "how"));
    }
  } else {
    fmt::print(out, "{}\n  Hata: {}\n", path, text_of(entry, "error"));
  }
  // Skipped and failed letters are shown after success and failure alike, because a conversion
  // that produced nothing still lists them. A refusal has neither key.
  if (const auto skipped = entry.find("skipped"); skipped != entry.end()) {
    const std::string group = letters(*skipped);
    if (!group.empty()) {
      fmt::print(out, "  Zaten var: {}\n", group);
    }
  }
  if (const auto failed = entry.find("failed"); failed != entry.end()) {
    for (const Json& letter : *failed) {
      fmt::print(out, "  Eklenemedi: {}  {}\n", text_of(letter, "char"), text_of(letter, "reason"));
    }
  }
  const std::string message = text_of(entry, "message");
  if (!message.empty()) {
    fmt::print(out, "  {}\n", message);
  }
}

// Hands the whole batch to the bridge and prints entries as they arrive, or the complete result at
// the end under --json.
int convert_command(Api& api, const Options& options, std::ostream& out) {
  auto on_item = [&](const Json& entry) {
    if (!options.json) {
      print_conversion(out, entry);
      out << std::flush;
    }
  };
  const Json output_dir = options.output_dir ? Json(*options.output_dir) : Json(nullptr);
  // The bridge's two flags have the opposite sense of the command line's: --all and --no-rename
  // each turn a true into false.
  const Json result = api.convert_fonts(font_list(options), output_dir, !options.all,
                                        !options.no_rename, engine_options(options), on_item);
  // Counted from the returned results and not in the callback, by the same test that chose the
  // wording for each entry.
  int complete = 0;
  for (const Json& entry : result.at("results")) {
    complete += needs_nothing(entry) ? 1 : 0;
  }
  if (options.json) {
    out << to_json_text(result) << '\n';
  } else {
    out << text_of(result, "message") << '\n';
    if (complete > 0) {
      fmt::print(out, "{} fontta eksik harf yoktu.\n", complete);
    }
  }
  // Fonts that lacked nothing count as done beside the converted ones. Of 3 fonts, 2 converted and
  // 1 complete give status 0; 1 converted and 1 complete leave a real failure and give status 1.
  const bool all_done = result.at("converted").get<int>() + complete == result.at("total");
  return all_done ? EXIT_ALL_OK : EXIT_SOME_FAILED;
}

// --- call ---------------------------------------------------------------------

Json parse_call_args(const std::vector<std::string>& args) {
  Json call_args = Json::array();
  // Starts at 2, after "call" and the method name. The error below counts from 1 for the user, so
  // args[2] is reported as argument 1.
  for (std::size_t i = 2; i < args.size(); ++i) {
    try {
      // Each argument has to be a whole JSON value, so a text needs its own quotes inside the
      // shell's: a bare font.ttf is refused, "font.ttf" with the quotes kept is accepted.
      call_args.push_back(Json::parse(args[i]));
    } catch (const Json::parse_error&) {
      throw UsageError(
          fmt::format("{}. argüman geçerli bir JSON değeri değil: {}", i - 1, args[i]));
    }
  }
  return call_args;
}

int call_command(Api& api, const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() < 2) {
    throw UsageError("call bir yöntem adı bekler.");
  }
  const std::string& method = args[1];
  // Refused before the arguments are parsed, so a window method gives this message even when its
  // arguments are malformed.
  if (Api::is_dialog_method(method)) {
    throw UsageError(
        fmt::format("{} bir pencere yöntemidir; komut satırında kullanılamaz.", method));
  }
  const Json call_args = parse_call_args(args);
  // The result is printed as it is and does not affect the exit status; a caller has to read the
  // JSON for the outcome. What the call throws is turned into a status by `run`.
  out << to_json_text(api.call(method, call_args)) << '\n';
  return EXIT_ALL_OK;
}

// Takes the names from the Api itself, so the help text follows the methods that are available.
std::string method_list() {
  std::string joined;
  for (const std::string& name : Api::method_names()) {
    joined += joined.empty() ? name : ", " + name;
  }
  return joined;
}

// Expects the arguments without the program's name, so args[0] is the command. Help and version
// are answered before an Api is created, and they ignore further arguments.
int dispatch(const std::vector<std::string>& args, std::ostream& out) {
  if (args.empty()) {
    throw UsageError("Bir komut gerekli: analyze, convert veya call.");
  }
  const std::string& command = args[0];
  if (command == "-h" || command == "--help") {
    fmt::print(out, fmt::runtime(HELP), fmt::arg("methods", method_list()));
    return EXIT_ALL_OK;
  }
  if (command == "--version") {
    fmt::print(out, "ketrilo-cli {}\n", KETRILO_VERSION);
    return EXIT_ALL_OK;
  }
  Api api;
  if (command == "analyze") {
    return analyze_command(api, parse_options(command, args), out);
  }
  if (command == "convert") {
    return convert_command(api, parse_options(command, args), out);
  }
  if (command == "call") {
    return call_command(api, args, out);
  }
  throw UsageError(fmt::format("Bilinmeyen komut: {}", command));
}

} // namespace

// Turns each outcome into an exit status, with messages on `err` so that `out` carries only
// results and can be parsed under --json. The `UsageError` handler has to stand before the general
// one, since the class derives from std::runtime_error; otherwise mistakes in the command line
// would exit as failed conversions, without the pointer to --help.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return dispatch(args, out);
  } catch (const UsageError& error) {
    fmt::print(err, "ketrilo-cli: {}\nYardım için: ketrilo-cli --help\n", error.what());
    return EXIT_USAGE;
  } catch (const CallError& error) {
    fmt::print(err, "ketrilo-cli: {}\n", error.what());
    return EXIT_USAGE;
  } catch (const std::exception& error) {
    fmt::print(err, "ketrilo-cli: Hata: {}\n", error.what());
    return EXIT_SOME_FAILED;
  }
}

} // namespace app::cli
