// Conversion calls: one font, and a batch with its summary.

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/api.h"
#include "app/records_json.h"
#include "internal.h"
#include "sfnt/path_text.h"
#include "turkify/convert.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Where one font goes: directly in the output folder when one is given (a
// non-empty text), else nothing, and the engine writes beside the source.
std::optional<fs::path> requested_destination(const fs::path& source, const Json& output_dir) {
  if (output_dir.is_null()) {
    return std::nullopt;
  }
  const std::string folder = detail::text_arg(output_dir, "Çıktı klasörü");
  if (folder.empty()) {
    return std::nullopt;
  }
  return sfnt::path_from_utf8(folder) /
         sfnt::path_from_utf8(turkify::tr_file_name(detail::file_name_of(source)));
}

// What lies at a destination already. Only a font is ever replaced: the
// user's own file that happens to carry the name is kept.
enum class Existing { nothing, font, other, unreadable };

// Whether a regular file starts as a font does; none when it cannot be read
// (held open by another program, no permission), which is no reason to think
// it is not a font.
std::optional<bool> has_font_signature(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    return std::nullopt;
  }
  std::array<char, 4> head{};
  if (!in.read(head.data(), head.size())) {
    return false;
  }
  const std::string_view tag(head.data(), head.size());
  return tag == std::string_view("\0\1\0\0", 4) || tag == "true" || tag == "OTTO" ||
         tag == "ttcf" || tag == "wOFF" || tag == "wOF2";
}

Existing existing_at(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) {
    return Existing::nothing;
  }
  if (!fs::is_regular_file(path, error)) {
    return Existing::other;
  }
  const std::optional<bool> font = has_font_signature(path);
  if (!font) {
    return Existing::unreadable;
  }
  return *font ? Existing::font : Existing::other;
}

fs::path default_destination(const fs::path& source) {
  return source.parent_path() /
         sfnt::path_from_utf8(turkify::tr_file_name(detail::file_name_of(source)));
}

// The options of a conversion call: the engine's, and whether fonts that
// lie at a destination already may be replaced ("replace_existing", true
// unless given as false), which is the bridge's own choice.
struct ConversionOptions {
  turkify::Options engine;
  bool replace_fonts = true;
};

ConversionOptions conversion_options(const Json& value) {
  if (!value.is_object() || !value.contains("replace_existing")) {
    return {detail::options_arg(value), true};
  }
  Json engine = value;
  engine.erase("replace_existing");
  return {detail::options_arg(engine), truthy(value.at("replace_existing"))};
}

// Where the fonts of one call go. A destination that holds something other
// than a font, or a font when replacing was declined, or that an earlier font
// of the same batch was written to, gives way to "{stem}-TR-2{extension}"
// (then -3, ...), the first such name that is free.
class Destinations {
public:
  struct Choice {
    std::optional<fs::path> passed; // what the engine is given
    fs::path written;               // where the font lands
    std::string note;               // why it is not the usual name, for the user
  };

  Choice choose(const fs::path& source, const std::optional<fs::path>& requested,
                bool replace_fonts) const {
    const fs::path wanted = requested.value_or(default_destination(source));
    const Existing existing = existing_at(wanted);
    const bool taken = this->taken(wanted);
    if (!taken &&
        (existing == Existing::nothing || (existing == Existing::font && replace_fonts))) {
      return {requested, wanted, {}};
    }
    const std::string name = detail::file_name_of(source);
    for (int n = 2;; ++n) {
      fs::path candidate =
          wanted.parent_path() / sfnt::path_from_utf8(turkify::numbered_tr_file_name(name, n));
      if (!this->taken(candidate) && existing_at(candidate) == Existing::nothing) {
        return {candidate, candidate,
                note_for(wanted, candidate, taken ? Existing::nothing : existing)};
      }
    }
  }

  void mark_written(const fs::path& destination) {
    m_written.insert(key_of(destination));
    m_files.push_back(destination);
  }

private:
  static std::string note_for(const fs::path& wanted, const fs::path& written, Existing existing) {
    const std::string was = detail::file_name_of(wanted);
    const std::string now = detail::file_name_of(written);
    switch (existing) {
    case Existing::other:
      return fmt::format("“{}” bir font değil, değiştirilmedi; yeni font “{}” adıyla yazıldı.", was,
                         now);
    case Existing::font:
      return fmt::format("“{}” korundu; yeni font yanına “{}” adıyla yazıldı.", was, now);
    case Existing::unreadable:
      return fmt::format("“{}” okunamadı, değiştirilmedi; yeni font “{}” adıyla yazıldı.", was,
                         now);
    case Existing::nothing:
      break;
    }
    return {};
  }

  // One key per file, however the path was spelled (relative, with "..", or
  // through a linked folder).
  static fs::path key_of(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
      return path.lexically_normal();
    }
    fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
  }

  // Written already when it is spelled as a written one, or when it is one of
  // those files under another name: where the file system ignores letter
  // case (Windows, a FAT stick, NTFS mounted on Linux), "Font-TR.ttf" and
  // "font-TR.ttf" are one file.
  bool taken(const fs::path& destination) const {
    if (m_written.contains(key_of(destination))) {
      return true;
    }
    std::error_code error;
    if (!fs::exists(destination, error)) {
      return false;
    }
    return std::any_of(m_files.begin(), m_files.end(), [&](const fs::path& file) {
      std::error_code unknown;
      return fs::equivalent(destination, file, unknown);
    });
  }

  std::set<fs::path> m_written;
  std::vector<fs::path> m_files; // as written, to ask the file system
};

// A font that cannot be written: the error says which folder, as the
// library's text names only the reason.
template <class Body> Json write_naming_folder(const fs::path& destination, Body&& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    const std::string_view text = error.what();
    if (!text.starts_with("Dosya yazılamadı")) {
      throw;
    }
    throw std::runtime_error(
        fmt::format("{} (klasör: {})", text,
                    sfnt::utf8_of(destination.parent_path().empty() ? fs::path(".")
                                                                    : destination.parent_path())));
  }
}

bool succeeded(const Json& result) {
  const auto found = result.find("success");
  return found != result.end() && *found == true;
}

Json convert_one(const Json& path, const Json& output_dir, const Json& only_missing,
                 const Json& rename, const Json& options, Destinations& destinations) {
  return detail::failure_on_error([&] {
    const ConversionOptions chosen = conversion_options(options);
    const fs::path source = detail::path_arg(path);
    Destinations::Choice choice = destinations.choose(
        source, requested_destination(source, output_dir), chosen.replace_fonts);
    Json result = write_naming_folder(choice.written, [&] {
      return conversion_json(turkify::convert_file(source, choice.passed, truthy(only_missing),
                                                   truthy(rename), " TR", chosen.engine));
    });
    if (succeeded(result)) {
      destinations.mark_written(choice.written);
      if (!choice.note.empty()) {
        result["note"] = choice.note;
      }
    }
    return result;
  });
}

} // namespace

Json Api::convert_font(const Json& path, const Json& output_dir, const Json& only_missing,
                       const Json& rename, const Json& options) {
  Destinations destinations;
  return convert_one(path, output_dir, only_missing, rename, options, destinations);
}

Json Api::convert_fonts(const Json& paths, const Json& output_dir, const Json& only_missing,
                        const Json& rename, const Json& options) {
  return convert_fonts(paths, output_dir, only_missing, rename, options, nullptr);
}

Json Api::convert_fonts(const Json& paths, const Json& output_dir, const Json& only_missing,
                        const Json& rename, const BatchObserver& on_item) {
  return convert_fonts(paths, output_dir, only_missing, rename, nullptr, on_item);
}

Json Api::convert_fonts(const Json& paths, const Json& output_dir, const Json& only_missing,
                        const Json& rename, const Json& options, const BatchObserver& on_item) {
  const Json& sources = detail::batch_paths(paths, "convert_fonts");
  Destinations destinations;
  Json results = Json::array();
  int converted = 0;
  for (const Json& path : sources) {
    Json entry;
    entry["path"] = path;
    const Json result = convert_one(path, output_dir, only_missing, rename, options, destinations);
    entry.update(result);
    if (succeeded(result)) {
      ++converted;
    }
    results.push_back(std::move(entry));
    if (on_item) {
      on_item(results.back());
    }
  }
  const auto total = static_cast<int>(sources.size());
  Json batch;
  batch["success"] = converted > 0;
  batch["converted"] = converted;
  batch["total"] = total;
  batch["results"] = std::move(results);
  batch["message"] = fmt::format("{}/{} font dönüştürüldü.", converted, total);
  return batch;
}

Json Api::existing_outputs(const Json& paths, const Json& output_dir) {
  return detail::failure_on_error([&] {
    Json items = Json::array();
    for (const Json& path : detail::batch_paths(paths, "existing_outputs")) {
      const fs::path source = detail::path_arg(path);
      const fs::path wanted =
          requested_destination(source, output_dir).value_or(default_destination(source));
      const Existing existing = existing_at(wanted);
      if (existing == Existing::nothing) {
        continue;
      }
      Json item;
      item["path"] = path;
      item["output"] = sfnt::utf8_of(wanted);
      item["font"] = existing == Existing::font;
      items.push_back(std::move(item));
    }
    Json result;
    result["success"] = true;
    result["items"] = std::move(items);
    return result;
  });
}

} // namespace app
