// The bridge object: analysis, dialogs, the open calls and the dispatcher.

#include "app/api.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include <fmt/format.h>

#include "app/records_json.h"
#include "internal.h"
#include "platform/platform.h"
#include "sfnt/path_text.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace app {

namespace fs = std::filesystem;

// Turns JSON arguments from the page or command line into typed engine, dialog and launcher calls,
// and the outcomes back into JSON. A call by name goes through the method table, which fills in
// missing trailing arguments and then invokes the matching Api method. Argument helpers in the
// detail namespace check and convert each value before the engine sees it, and the conversion
// calls use them too. Bad input surfaces in one of three ways, depending on the method: a thrown
// CallError, a failure object, or a plain false. Api holds only the two pointers given at
// construction, so calls need no particular order.
const std::vector<std::string> FONT_TYPES = {
    "Font dosyaları (*.ttf;*.otf;*.ttc;*.otc;*.woff;*.woff2)",
    "TrueType (*.ttf)",
    "OpenType (*.otf)",
    "Font koleksiyonları (*.ttc;*.otc)",
    "Web fontları (*.woff;*.woff2)",
    "Tüm Dosyalar (*.*)",
};

// Holds both i forms that lie outside ASCII, the dotted capital and the dotless small one, beside
// the five other letter pairs.
const std::string SAMPLE_TEXT = "ÇĞİÖŞÜ çğıöşü";

namespace detail {

// Json is an ordered type, so the assignment order here is the key order in the output: success,
// then error.
Json failure(std::string_view message) {
  Json result;
  result["success"] = false;
  result["error"] = message;
  return result;
}

// `what` is the subject of the Turkish message, so callers pass a noun that starts the sentence,
// such as "Dosya yolu".
std::string text_arg(const Json& value, std::string_view what) {
  if (!value.is_string()) {
    throw CallError(fmt::format("{} bir metin olmalı.", what));
  }
  return value.get<std::string>();
}

// Throws CallError for a value that is not text, so callers that must answer with JSON call it
// inside their error handling.
fs::path path_arg(const Json& value) {
  return sfnt::path_from_utf8(text_arg(value, "Dosya yolu"));
}

namespace {

// An option given by its name: `absent` for null; a value that is no text is
// looked up by its JSON text, so that the engine's refusal quotes it.
template <typename Value>
Value named_value(const Json& value, Value absent, Value (*from_name)(std::string_view)) {
  // Null means the option was not given, so it never reaches the name lookup. With placement, null
  // gives rules, "font" is looked up as font, and the number 5 is looked up as the text "5".
  if (value.is_null()) {
    return absent;
  }
  return from_name(value.is_string() ? value.get_ref<const std::string&>() : to_json_text(value));
}

turkify::Placement placement_value(const Json& value) {
  return named_value(value, turkify::Placement::rules, &turkify::placement_from_name);
}

turkify::Outlines outlines_value(const Json& value) {
  return named_value(value, turkify::Outlines::truetype, &turkify::outlines_from_name);
}

turkify::Layout layout_value(const Json& value) {
  return named_value(value, turkify::Layout::base, &turkify::layout_from_name);
}

turkify::Containers containers_value(const Json& value) {
  return named_value(value, turkify::Containers::sfnt, &turkify::containers_from_name);
}

} // namespace

turkify::Options options_arg(const Json& value) {
  // Anything but an object is read as a placement alone, which covers null and the short text
  // form; the other options then keep their defaults.
  if (!value.is_object()) {
    return turkify::Options(placement_value(value));
  }
  // Starts from the engine's defaults, so an object only changes the keys it names and {} equals
  // the defaults.
  turkify::Options options;
  for (const auto& [key, item] : value.items()) {
    if (key == "placement") {
      options.placement = placement_value(item);
    } else if (key == "derive_marks") {
      options.derive_marks = truthy(item);
    } else if (key == "outlines") {
      options.outlines = outlines_value(item);
    } else if (key == "layout") {
      options.layout = layout_value(item);
    } else if (key == "containers") {
      options.containers = containers_value(item);
    } else if (key == "circumflex") {
      options.circumflex = truthy(item);
    } else {
      // One unknown key rejects the whole object, so a misspelt option is reported instead of
      // being ignored. It is also why the conversion code removes its own "replace_existing" key
      // before calling this. A new option needs a branch above and its name in this message.
      throw std::invalid_argument(
          fmt::format("Bilinmeyen seçenek: {} (\"placement\", \"derive_marks\", \"outlines\", "
                      "\"layout\", \"containers\" ya da \"circumflex\" olmalı)",
                      key));
    }
  }
  return options;
}

std::string file_name_of(const fs::path& path) {
  return sfnt::utf8_of(path.filename());
}

// Returns a reference either to the caller's own argument or to the shared empty list, so `paths`
// must outlive the use of the result. Null counts as an empty batch; any other value that is not
// an array throws.
const Json& batch_paths(const Json& paths, std::string_view method) {
  // Static because a reference to it is returned; a local would be gone by the time the caller
  // loops over it.
  static const Json EMPTY = Json::array();
  if (paths.is_null()) {
    return EMPTY;
  }
  if (!paths.is_array()) {
    throw CallError(fmt::format("{} bir dosya yolu listesi bekler.", method));
  }
  return paths;
}

} // namespace detail

namespace {

using detail::failure_on_error;

// Item of analyze_fonts for a font whose analysis raised an error: the keys
// and order of an analysis, with the path exactly as the page passed it (an
// entry that is no path text as it was, as convert_fonts reports it).
Json analysis_fallback(const Json& path, const std::string& message) {
  Json item;
  item["path"] = path;
  // With no analysis to supply a family name, the file name without its extension stands in for
  // it; an entry that is not text gets an empty one.
  item["family"] = path.is_string() ? turkify::file_stem(detail::file_name_of(
                                          sfnt::path_from_utf8(path.get_ref<const std::string&>())))
                                    : std::string();
  item["format"] = "";
  item["glyph_count"] = 0;
  item["can_convert"] = false;
  item["message"] = message;
  item["chars"] = Json::array();
  item["present"] = 0;
  item["will_create"] = 0;
  item["missing_deps"] = 0;
  return item;
}

// The path conversion sits inside the try as well, so a list entry that is not text becomes a
// fallback item like an unreadable font, and the rest of the batch still runs.
Json analyze_one(const Json& path, const turkify::Options& options) {
  try {
    return analysis_json(turkify::analyze(detail::path_arg(path), options));
  } catch (const std::exception& error) {
    return analysis_fallback(path, error.what());
  }
}

bool is_nonempty_text(const Json& value) {
  // The type test must come first, since get_ref throws on a value that is not a string.
  return value.is_string() && !value.get_ref<const std::string&>().empty();
}

bool starts_with_web_scheme(const std::string& url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

} // namespace

// Both pointers are kept as given and never deleted here, so the objects behind them must outlive
// the Api. After construction m_launcher is never null, while m_dialogs may be and is checked
// before each use.
Api::Api(DialogHost* dialogs, Launcher* launcher)
    : m_dialogs(dialogs), m_launcher(launcher ? launcher : &platform::default_launcher()) {}

Json Api::select_fonts() {
  if (!m_dialogs) {
    throw CallError("select_fonts yalnızca pencerede kullanılabilir.");
  }
  // Starts as an explicit array so that a cancelled dialog gives [] rather than null.
  Json chosen = Json::array();
  for (const std::string& path : m_dialogs->choose_fonts(FONT_TYPES)) {
    chosen.push_back(path);
  }
  return chosen;
}

Json Api::select_output_folder() {
  if (!m_dialogs) {
    throw CallError("select_output_folder yalnızca pencerede kullanılabilir.");
  }
  const std::vector<std::string> chosen = m_dialogs->choose_folder();
  // A cancelled dialog gives null, which the conversion calls accept as "beside the source" when
  // it is passed on as the output folder.
  if (chosen.empty()) {
    return nullptr;
  }
  return chosen.front();
}

Json Api::analyze_font(const Json& path, const Json& options) {
  return failure_on_error([&] {
    const turkify::Options chosen = detail::options_arg(options);
    Json result;
    result["success"] = true;
    result["analysis"] = analysis_json(turkify::analyze(detail::path_arg(path), chosen));
    return result;
  });
}

Json Api::analyze_fonts(const Json& paths, const Json& options) {
  return analyze_fonts(paths, options, nullptr);
}

Json Api::analyze_fonts(const Json& paths, const BatchObserver& on_item) {
  return analyze_fonts(paths, nullptr, on_item);
}

Json Api::analyze_fonts(const Json& paths, const Json& options, const BatchObserver& on_item) {
  // Runs outside the try below, so a list of the wrong kind leaves as a CallError and not as a
  // failure object.
  const Json& sources = detail::batch_paths(paths, "analyze_fonts");
  turkify::Options chosen;
  // The options are resolved once, before the loop. A bad one gives a single failure object for
  // the batch, with no font analyzed and no item reported.
  try {
    chosen = detail::options_arg(options);
  } catch (const std::invalid_argument& error) {
    return detail::failure(error.what());
  }
  Json items = Json::array();
  for (const Json& path : sources) {
    items.push_back(analyze_one(path, chosen));
    // An empty observer is the plain batch call. The item passed on is a reference into `items`,
    // and the next push_back may move it, so an observer that needs it later must copy it.
    if (on_item) {
      on_item(items.back());
    }
  }
  Json result;
  result["success"] = true;
  result["items"] = std::move(items);
  return result;
}

Json Api::open_folder(const Json& path) {
  if (!is_nonempty_text(path)) {
    return false;
  }
  const fs::path folder = sfnt::path_from_utf8(path.get_ref<const std::string&>());
  if (!fs::exists(folder)) {
    return false;
  }
  m_launcher->open_path(folder);
  return true;
}

Json Api::open_path(const Json& path) {
  if (!path.is_string()) {
    return false;
  }
  const std::string& text = path.get_ref<const std::string&>();
  // An empty text is the current folder, as a relative path with no parent is.
  const fs::path target = text.empty() ? fs::path(".") : sfnt::path_from_utf8(text);
  // A file leads to its folder and is not itself opened: "/a/b.ttf" opens "/a". A bare "b.ttf" has
  // an empty parent, so "." is opened instead.
  if (fs::is_regular_file(target)) {
    const fs::path parent = target.parent_path();
    m_launcher->open_path(parent.empty() ? fs::path(".") : parent);
    return true;
  }
  if (fs::is_directory(target)) {
    m_launcher->open_path(target);
    return true;
  }
  return false;
}

Json Api::install_font(const Json& path) {
  return detail::failure_on_error([&] {
    const fs::path font = detail::path_arg(path);
    // Tested before the platform call so that a missing file, or a folder, is refused with a
    // message naming the path.
    if (!fs::is_regular_file(font)) {
      throw std::runtime_error(fmt::format("Yüklenecek font bulunamadı: {}", sfnt::utf8_of(font)));
    }
    const fs::path installed = platform::install_user_font(font);
    Json result;
    result["success"] = true;
    result["installed"] = sfnt::utf8_of(installed);
    result["folder"] = sfnt::utf8_of(installed.parent_path());
    return result;
  });
}

Json Api::open_url(const Json& url) {
  if (!is_nonempty_text(url) || !starts_with_web_scheme(url.get<std::string>())) {
    return false;
  }
  try {
    m_launcher->open_url(url.get<std::string>());
  } catch (const std::exception&) {
    // Whether a browser came up is not the page's concern: the address was valid.
  }
  return true;
}

// --- Dispatcher ---------------------------------------------------------------

namespace {

using Args = std::vector<Json>;

// One row of the dispatch table. `required` plus the size of `optional` is the full argument
// count, and it must cover every index that `invoke` reads.
struct Method {
  std::string_view name;
  std::size_t required;       // leading arguments without a default
  std::vector<Json> optional; // defaults of the trailing arguments
  Json (*invoke)(Api&, const Args&);
};

// The row order is what method_names() reports. The defaults here repeat those declared in the
// header, because a call by name always passes the full list; a changed default has to be changed
// in both places.
const std::vector<Method>& methods() {
  static const std::vector<Method> METHODS = {
      {"select_fonts", 0, {}, [](Api& api, const Args&) { return api.select_fonts(); }},
      {"select_output_folder",
       0,
       {},
       [](Api& api, const Args&) { return api.select_output_folder(); }},
      {"analyze_font",
       1,
       {nullptr},
       [](Api& api, const Args& a) { return api.analyze_font(a[0], a[1]); }},
      {"analyze_fonts",
       1,
       {nullptr},
       [](Api& api, const Args& a) { return api.analyze_fonts(a[0], a[1]); }},
      {"convert_font",
       1,
       {nullptr, true, true, nullptr},
       [](Api& api, const Args& a) { return api.convert_font(a[0], a[1], a[2], a[3], a[4]); }},
      {"convert_fonts",
       1,
       {nullptr, true, true, nullptr},
       [](Api& api, const Args& a) { return api.convert_fonts(a[0], a[1], a[2], a[3], a[4]); }},
      {"existing_outputs",
       1,
       {nullptr},
       [](Api& api, const Args& a) { return api.existing_outputs(a[0], a[1]); }},
      {"open_folder", 1, {}, [](Api& api, const Args& a) { return api.open_folder(a[0]); }},
      {"open_path", 1, {}, [](Api& api, const Args& a) { return api.open_path(a[0]); }},
      {"open_url", 1, {}, [](Api& api, const Args& a) { return api.open_url(a[0]); }},
      {"make_preview",
       1,
       {nullptr},
       [](Api& api, const Args& a) { return api.make_preview(a[0], a[1]); }},
      {"forget_preview", 1, {}, [](Api& api, const Args& a) { return api.forget_preview(a[0]); }},
      {"install_font", 1, {}, [](Api& api, const Args& a) { return api.install_font(a[0]); }},
  };
  return METHODS;
}

const Method& find_method(const std::string& name) {
  const auto& all = methods();
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const Method& m) { return m.name == name; });
  if (found == all.end()) {
    throw CallError(fmt::format("Bilinmeyen yöntem: {}", name));
  }
  return *found;
}

// The positional arguments with the defaults of the missing trailing ones.
Args complete_args(const Method& method, const Json& args) {
  if (!args.is_array()) {
    throw CallError(fmt::format("{}: argümanlar bir liste olmalı.", method.name));
  }
  // For convert_font this is 1 + 4 = 5, so one to five arguments pass, and the message for any
  // other count reads "1 ile 5 arası".
  const std::size_t most = method.required + method.optional.size();
  if (args.size() < method.required || args.size() > most) {
    const std::string expected = method.required == most
                                     ? fmt::format("{}", most)
                                     : fmt::format("{} ile {} arası", method.required, most);
    throw CallError(
        fmt::format("{} {} argüman alır, {} verildi.", method.name, expected, args.size()));
  }
  Args complete(args.begin(), args.end());
  // Optional defaults are indexed from the first non-required argument. For convert_font with two
  // arguments given, i runs from 2 to 4 and takes optional[1] to optional[3]: true, true and null.
  for (std::size_t i = complete.size(); i < most; ++i) {
    complete.push_back(method.optional[i - method.required]);
  }
  return complete;
}

} // namespace

Json Api::call(const std::string& method, const Json& args) {
  // The name is looked up first, so an unknown method is reported even when its arguments are
  // wrong too.
  const Method& found = find_method(method);
  return found.invoke(*this, complete_args(found, args));
}

const std::vector<std::string>& Api::method_names() {
  // Built from the table on first use and kept, so a new row shows up here without further work.
  static const std::vector<std::string> NAMES = [] {
    std::vector<std::string> names;
    for (const Method& method : methods()) {
      names.emplace_back(method.name);
    }
    return names;
  }();
  return NAMES;
}

bool Api::is_dialog_method(const std::string& method) {
  // These names are written out apart from the table, so a new dialog method has to be added here
  // too.
  return method == "select_fonts" || method == "select_output_folder";
}

// --- Values -------------------------------------------------------------------

bool truthy(const Json& value) {
  // Judges by JSON type and not by meaning: the texts "false" and "0" are not empty and so count
  // as true.
  switch (value.type()) {
  case Json::value_t::null:
  case Json::value_t::discarded:
    return false;
  case Json::value_t::boolean:
    return value.get<bool>();
  case Json::value_t::number_integer:
    return value.get<std::int64_t>() != 0;
  case Json::value_t::number_unsigned:
    return value.get<std::uint64_t>() != 0;
  case Json::value_t::number_float:
    return value.get<double>() != 0.0;
  case Json::value_t::string:
    return !value.get_ref<const std::string&>().empty();
  case Json::value_t::binary:
    return !value.get_binary().empty();
  case Json::value_t::array:
  case Json::value_t::object:
    return !value.empty();
  }
  return true;
}

std::string to_json_text(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace app
