// Conversion calls: one font, and a batch with its summary.

#include <algorithm>
#include <optional>
#include <set>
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

// The destinations written so far in one batch. A later font that would land
// on one of them gets "{stem}-TR-2{extension}" (then -3, ...) instead, so no
// converted font of the batch replaces another. Files that were there before
// the batch are replaced, as for a single font.
class BatchDestinations {
public:
  struct Choice {
    std::optional<fs::path> passed; // what the engine is given
    fs::path written;               // where the font lands
  };

  Choice choose(const fs::path& source, const std::optional<fs::path>& requested) const {
    const fs::path wanted = requested.value_or(default_destination(source));
    if (!taken(wanted)) {
      return {requested, wanted};
    }
    const std::string name = detail::file_name_of(source);
    const std::string stem = turkify::file_stem(name);
    const std::string extension = turkify::file_extension(name);
    for (int n = 2;; ++n) {
      fs::path candidate = wanted.parent_path() /
                           sfnt::path_from_utf8(fmt::format("{}-TR-{}{}", stem, n, extension));
      if (!taken(candidate)) {
        return {candidate, candidate};
      }
    }
  }

  void mark_written(const fs::path& destination) {
    m_written.insert(key_of(destination));
    m_files.push_back(destination);
  }

private:
  static fs::path default_destination(const fs::path& source) {
    return source.parent_path() /
           sfnt::path_from_utf8(turkify::tr_file_name(detail::file_name_of(source)));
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

bool succeeded(const Json& result) {
  const auto found = result.find("success");
  return found != result.end() && *found == true;
}

// convert_font, optionally steering the destination away from the batch's
// earlier outputs.
Json convert_one(const Json& path, const Json& output_dir, const Json& only_missing,
                 const Json& rename, const Json& options, BatchDestinations* batch) {
  return detail::failure_on_error([&] {
    const turkify::Options chosen = detail::options_arg(options);
    const fs::path source = detail::path_arg(path);
    std::optional<fs::path> destination = requested_destination(source, output_dir);
    std::optional<fs::path> written;
    if (batch) {
      BatchDestinations::Choice choice = batch->choose(source, destination);
      destination = std::move(choice.passed);
      written = std::move(choice.written);
    }
    Json result = conversion_json(
        turkify::convert(source, destination, truthy(only_missing), truthy(rename), " TR", chosen));
    if (batch && succeeded(result)) {
      batch->mark_written(*written);
    }
    return result;
  });
}

} // namespace

Json Api::convert_font(const Json& path, const Json& output_dir, const Json& only_missing,
                       const Json& rename, const Json& options) {
  return convert_one(path, output_dir, only_missing, rename, options, nullptr);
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
  BatchDestinations destinations;
  Json results = Json::array();
  int converted = 0;
  for (const Json& path : sources) {
    Json entry;
    entry["path"] = path;
    const Json result = convert_one(path, output_dir, only_missing, rename, options, &destinations);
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

} // namespace app
