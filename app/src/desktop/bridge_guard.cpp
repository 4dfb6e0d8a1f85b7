/*
 * Refuses named calls whose path arguments were not handed over earlier in the run. Two sets hold
 * the state: note and allow fill them, and check only reads them, so the result of a dialog or
 * conversion has to reach note before a later call can use its paths. Paths are stored both as
 * written and in canonical form, and a lookup tries both, so either spelling can match. A refusal
 * is a thrown CallError; a plain return lets the call go on.
 */
#include "bridge_guard.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "bridge_message.h"
#include "sfnt/path_text.h"

namespace app::desktop {

namespace {

namespace fs = std::filesystem;

// The same file however it is spelled: made absolute, with "." and ".."
// steps and links resolved as far as the path exists.
std::string canonical_of(const std::string& path) {
  try {
    std::error_code error;
    const fs::path absolute = fs::absolute(sfnt::path_from_utf8(path), error);
    if (error) {
      return path;
    }
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    // If links cannot be resolved, "." and ".." are still folded by text alone: "a/../b.ttf" under
    // /home/u gives /home/u/b.ttf.
    return sfnt::utf8_of(error ? absolute.lexically_normal() : canonical);
  } catch (const std::exception&) {
    return path; // a text no path can spell is compared as written
  }
}

bool is_text(const Json& value) {
  return value.is_string();
}

} // namespace

void BridgeGuard::allow(const std::string& path) {
  if (path.empty()) {
    return;
  }
  m_allowed.insert(path);
  m_allowed.insert(canonical_of(path));
}

// Whole paths are compared, never prefixes, so an allowed folder does not by itself allow the
// files in it. The text as written is tried first, which spares the file system access of
// canonical_of.
bool BridgeGuard::allows(const std::string& path) const {
  return m_allowed.contains(path) || m_allowed.contains(canonical_of(path));
}

void BridgeGuard::require(const Json& path) const {
  if (!is_text(path)) {
    return;
  }
  const std::string& text = path.get_ref<const std::string&>();
  if (!allows(text)) {
    throw CallError(fmt::format("Bu dosya ya da klasör bu oturumda seçilmedi ya da bırakılmadı: {}",
                                valid_utf8(text)));
  }
}

void BridgeGuard::require_list(const Json& paths) const {
  if (!paths.is_array()) {
    return;
  }
  // The first refused entry throws, so one unknown path among three refuses the whole call.
  for (const Json& path : paths) {
    require(path);
  }
}

// An output folder may be left out (null or empty: beside the sources).
void BridgeGuard::require_folder(const Json& folder) const {
  if (is_text(folder) && !folder.get_ref<const std::string&>().empty()) {
    require(folder);
  }
}

bool BridgeGuard::wrote(const std::string& path) const {
  return m_written.contains(path) || m_written.contains(canonical_of(path));
}

// Anything but a text is refused too: installing acts on a file or not at all.
void BridgeGuard::require_written(const Json& path) const {
  if (!is_text(path) || !wrote(path.get_ref<const std::string&>())) {
    throw CallError(fmt::format("Yalnızca bu oturumda dönüştürülen fontlar yüklenebilir: {}",
                                is_text(path) ? valid_utf8(path.get<std::string>()) : path.dump()));
  }
}

void BridgeGuard::check(const std::string& method, const Json& args) const {
  if (method == "install_font") {
    // A missing argument becomes null, which require_written refuses, while the other methods pass
    // without arguments.
    require_written(args.is_array() && !args.empty() ? args[0] : Json());
    return;
  }
  if (!args.is_array() || args.empty()) {
    return;
  }
  const Json& first = args[0];
  // An absent second argument becomes null, which require_folder takes as a folder left out.
  const Json& second = args.size() > 1 ? args[1] : Json();
  // A method named in no branch passes unchecked, so a new one that takes a path needs its own
  // branch.
  if (method == "analyze_font" || method == "make_preview" || method == "forget_preview" ||
      method == "open_folder" || method == "open_path") {
    require(first);
  } else if (method == "convert_font") {
    require(first);
    require_folder(second);
  } else if (method == "analyze_fonts") {
    require_list(first);
  } else if (method == "convert_fonts" || method == "existing_outputs") {
    require_list(first);
    require_folder(second);
  }
}

void BridgeGuard::note(const std::string& method, const Json& result) {
  const auto note_output = [this](const Json& entry) {
    if (entry.is_object() && entry.value("success", false) == true && entry.contains("output") &&
        entry["output"].is_string()) {
      const std::string output = entry["output"].get<std::string>();
      // A written font enters both sets: it can then be previewed or converted like a picked one,
      // and also installed. A picked font enters only m_allowed.
      allow(output);
      m_written.insert(output);
      m_written.insert(canonical_of(output));
    }
  };
  if (method == "select_fonts" && result.is_array()) {
    for (const Json& path : result) {
      if (path.is_string()) {
        allow(path.get<std::string>());
      }
    }
  } else if (method == "select_output_folder" && result.is_string()) {
    allow(result.get<std::string>());
  } else if (method == "convert_font") {
    note_output(result);
  } else if (method == "convert_fonts" && result.is_object() && result.contains("results") &&
             result["results"].is_array()) {
    for (const Json& entry : result["results"]) {
      note_output(entry);
    }
  }
}

} // namespace app::desktop
