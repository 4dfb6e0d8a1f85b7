// Before/after preview: the preview folder, font data URIs and make_preview.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "app/api.h"
#include "internal.h"
#include "platform/platform.h"
#include "sfnt/path_text.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"
#include "turkify/open.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error(fmt::format("Dosya okunamadı: {}", sfnt::utf8_of(path)));
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw std::runtime_error(fmt::format("Dosya okunamadı: {}", sfnt::utf8_of(path)));
  }
  return bytes;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// First ten hex digits of the MD5 of the canonical path, so that one file
// has one preview name however it is reached, and same-named fonts in
// different folders do not share one.
std::string path_digest(const fs::path& canonical) {
  return platform::md5_hex(sfnt::utf8_of(canonical)).substr(0, 10);
}

// File names are at most 255 bytes on the usual file systems. A long stem is
// cut, never inside a UTF-8 sequence, so that the digest, which tells the
// fonts apart, and the ending always fit.
constexpr std::size_t NAME_MAX_BYTES = 255;

std::string stem_that_fits(std::string stem, std::size_t room) {
  if (stem.size() <= room) {
    return stem;
  }
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  stem.resize(cut);
  return stem;
}

fs::path preview_file_for(const fs::path& source) {
  const fs::path canonical = fs::canonical(fs::absolute(source));
  const std::string ending = fmt::format("-{}-TR.ttf", path_digest(canonical));
  const std::string stem = stem_that_fits(turkify::file_stem(detail::file_name_of(canonical)),
                                          NAME_MAX_BYTES - ending.size());
  return preview_dir() / sfnt::path_from_utf8(stem + ending);
}

Json preview_result(const std::string& before, const std::string& after, bool changed,
                    const std::string& note) {
  Json result;
  result["success"] = true;
  result["sample"] = SAMPLE_TEXT;
  result["before_uri"] = before;
  result["after_uri"] = after;
  result["changed"] = changed;
  result["note"] = note;
  return result;
}

bool names_regular_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

} // namespace

namespace detail {

fs::path app_data_dir() {
  if (auto appdata = platform::environment("APPDATA")) {
    return sfnt::path_from_utf8(*appdata);
  }
  return platform::user_data_dir();
}

} // namespace detail

fs::path preview_dir() {
  const fs::path folder = detail::app_data_dir() / "Ketrilo" / "preview";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    throw std::runtime_error(
        fmt::format("Önizleme klasörü oluşturulamadı: {}", sfnt::utf8_of(folder)));
  }
  return folder;
}

namespace {

std::string data_uri(std::span<const std::uint8_t> bytes, bool otf) {
  return fmt::format("data:{};base64,{}", otf ? "font/otf" : "font/ttf", platform::base64(bytes));
}

bool has_otf_extension(const fs::path& path) {
  return lower_ascii(turkify::file_extension(detail::file_name_of(path))) == ".otf";
}

// The source as the page can load it: a plain font or a WOFF/WOFF2 as it
// is, a collection's face as a font of its own.
std::string before_uri(const sfnt::FontPackage& package, const sfnt::Font& face,
                       std::span<const std::uint8_t> file, bool otf) {
  if (package.is_collection()) {
    return data_uri(face.to_bytes(), face.has_table("CFF "));
  }
  switch (package.compression()) {
  case sfnt::Compression::woff:
    return fmt::format("data:font/woff;base64,{}", platform::base64(file));
  case sfnt::Compression::woff2:
    return fmt::format("data:font/woff2;base64,{}", platform::base64(file));
  case sfnt::Compression::none:
    break;
  }
  return data_uri(file, otf);
}

} // namespace

std::string font_data_uri(const fs::path& path) {
  return data_uri(read_file(path), has_otf_extension(path));
}

// The source is read once: the analysis, the before face and the conversion
// all work on those bytes.
Json Api::make_preview(const Json& path, const Json& options) {
  return detail::failure_on_error([&] {
    const turkify::Options chosen = detail::options_arg(options);
    const fs::path source = detail::path_arg(path);
    if (!names_regular_file(source)) {
      return detail::failure("Font bulunamadı.");
    }
    std::vector<std::uint8_t> bytes = read_file(source);
    std::optional<sfnt::FontPackage> package;
    try {
      package.emplace(turkify::open_fonts(bytes, chosen));
    } catch (const std::exception& error) {
      // The bytes of a file go to the page only when it is a font: a page
      // that went wrong could otherwise read any file through a preview.
      return detail::failure(fmt::format("Font açılamadı: {}", error.what()));
    }
    // A collection shows its first face.
    std::optional<sfnt::Font> font{std::move(package->face(0))};
    const turkify::Analysis analysis = turkify::analyze(*font, source, chosen);
    if (analysis.format.empty()) {
      return detail::failure(analysis.message);
    }
    const std::string before = before_uri(*package, *font, bytes, has_otf_extension(source));
    bytes = {};
    if (!analysis.can_convert) {
      return preview_result(before, before, false, analysis.message);
    }
    const fs::path file = preview_file_for(source);
    turkify::ConvertedFont converted =
        turkify::convert(std::move(*font), file, true, true, " TR", chosen);
    if (converted.result.form != turkify::ConversionResult::Form::success) {
      return preview_result(before, before, false, converted.result.message);
    }
    const std::string after = data_uri(converted.bytes, false);
    sfnt::Font::from_bytes(std::move(converted.bytes)).save(file);
    const std::string note = fmt::format("Önizleme: {} karakter eklendi (geçici dosya).",
                                         converted.result.created.size());
    return preview_result(before, after, true, note);
  });
}

Json Api::forget_preview(const Json& path) {
  try {
    const fs::path source = detail::path_arg(path);
    if (!names_regular_file(source)) {
      return false;
    }
    std::error_code error;
    return fs::remove(preview_file_for(source), error);
  } catch (const std::exception&) {
    return false;
  }
}

int remove_old_previews(std::chrono::seconds age) {
  const fs::path folder = detail::app_data_dir() / "Ketrilo" / "preview";
  const auto cutoff = fs::file_time_type::clock::now() - age;
  std::error_code error;
  int removed = 0;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    const fs::path file = it->path();
    const std::string name = detail::file_name_of(file);
    if (!it->is_regular_file(ignored) || !name.ends_with("-TR.ttf")) {
      continue;
    }
    const auto written = fs::last_write_time(file, ignored);
    if (!ignored && written < cutoff && fs::remove(file, ignored)) {
      ++removed;
    }
  }
  return removed;
}

} // namespace app
