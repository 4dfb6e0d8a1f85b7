#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

using Json = nlohmann::ordered_json;

// The type filters of the open-fonts dialog, in order.
extern const std::vector<std::string> FONT_TYPES;
// The preview's sample text.
extern const std::string SAMPLE_TEXT;

// Platform seam for the two native dialogs; the desktop shell implements it.
class DialogHost {
public:
  virtual ~DialogHost() = default;
  // Paths chosen in an open-files dialog with multiple selection and the
  // given filters; empty when cancelled.
  virtual std::vector<std::string> choose_fonts(const std::vector<std::string>& filters) = 0;
  // Folder chosen in a choose-folder dialog; empty when cancelled.
  virtual std::vector<std::string> choose_folder() = 0;
};

// Platform seam for handing a folder, file or web address to the desktop's
// default handler. The default implementation uses GIO; never a shell.
class Launcher {
public:
  virtual ~Launcher() = default;
  // Opens a local path (folder in the file manager, file with its program).
  virtual void open_path(const std::filesystem::path& path) = 0;
  // Opens an http(s) address in the default browser.
  virtual void open_url(const std::string& url) = 0;
};

// A bridge call that cannot be made: unknown method, a dialog method without
// a dialog host, or arguments of the wrong kind. The message is Turkish.
class CallError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Called with each item of a batch (an analysis item or a batch entry) as
// soon as that font is done, so a caller can report progress.
using BatchObserver = std::function<void(const Json& item)>;

// The script bridge. It keeps no state between calls; every method works on
// its arguments, the dialog host, the launcher, the engine and the disk.
class Api {
public:
  // `dialogs` may be null (command-line use: the dialog methods then throw
  // CallError); `launcher` null means the GIO launcher.
  explicit Api(DialogHost* dialogs = nullptr, Launcher* launcher = nullptr);

  Json select_fonts();
  Json select_output_folder();
  // `options` (the last argument of the engine calls) is null for the
  // defaults, a placement text ("rules", the fixed rules, or "font", the
  // font's own anchors and slant), or an object with any of "placement",
  // "derive_marks" (a flag), "outlines" ("truetype" or "any"), "layout"
  // ("base" or "designer"), "containers" ("sfnt" or "all") and "circumflex"
  // (a flag); any other value gives the failure object.
  Json analyze_font(const Json& path, const Json& options = nullptr);
  Json analyze_fonts(const Json& paths, const Json& options = nullptr);
  Json convert_font(const Json& path, const Json& output_dir = nullptr,
                    const Json& only_missing = true, const Json& rename = true,
                    const Json& options = nullptr);
  Json convert_fonts(const Json& paths, const Json& output_dir = nullptr,
                     const Json& only_missing = true, const Json& rename = true,
                     const Json& options = nullptr);
  // The same batches, reporting each font's item to `on_item` as it completes.
  Json analyze_fonts(const Json& paths, const BatchObserver& on_item);
  Json analyze_fonts(const Json& paths, const Json& options, const BatchObserver& on_item);
  Json convert_fonts(const Json& paths, const Json& output_dir, const Json& only_missing,
                     const Json& rename, const BatchObserver& on_item);
  Json convert_fonts(const Json& paths, const Json& output_dir, const Json& only_missing,
                     const Json& rename, const Json& options, const BatchObserver& on_item);
  // The destinations of a conversion of `paths` into `output_dir` (beside
  // each source when null) that exist already: {"success": true, "items":
  // [{"path", "output", "font"}]}; "font" false marks a file that is not a
  // font, which a conversion never replaces.
  Json existing_outputs(const Json& paths, const Json& output_dir = nullptr);
  Json open_folder(const Json& path);
  Json open_path(const Json& path);
  Json open_url(const Json& url);
  Json make_preview(const Json& path, const Json& options = nullptr);
  // Deletes the preview file made for the font at `path`, when there is
  // one; true when a file was deleted. The page calls it when a card goes.
  Json forget_preview(const Json& path);
  // Installs the font file at `path` for the current user (the user's fonts
  // folder, made known to the system): {"success": true, "installed": the
  // copy's path, "folder"}, or the failure object with a Turkish reason. The
  // window allows it only on fonts it wrote in this run.
  Json install_font(const Json& path);

  // Calls a method by name with positional arguments (missing trailing ones
  // take their defaults). Throws CallError for an unknown method or a JSON
  // argument list that is not an array; errors the method itself does not
  // catch pass through unchanged.
  Json call(const std::string& method, const Json& args);
  // The method names in declaration order.
  static const std::vector<std::string>& method_names();
  static bool is_dialog_method(const std::string& method);

private:
  DialogHost* m_dialogs;
  Launcher* m_launcher;
};

// The resource directory (the folder of the running program, or the
// installed data folder when the page is not beside it) joined with `relative`.
std::string resource_path(const std::string& relative);
// Preview folder ("preview" in "Ketrilo" in the per-user data directory),
// created with its parents.
std::filesystem::path preview_dir();
// Deletes the preview files older than `age` from the preview folder (which
// it does not create) and returns how many went; the folder stays bounded.
int remove_old_previews(std::chrono::seconds age);
// "data:font/ttf;base64,..." ("font/otf" for a .otf extension, any case).
std::string font_data_uri(const std::filesystem::path& path);
// Truthiness of a JSON flag: null, false, 0, "", [] and {} are false.
bool truthy(const Json& value);
// JSON text for the edges (window, command line): UTF-8, non-ASCII kept,
// bytes that are not UTF-8 (file names) replaced by U+FFFD instead of throwing.
std::string to_json_text(const Json& value, int indent = -1);

} // namespace app
