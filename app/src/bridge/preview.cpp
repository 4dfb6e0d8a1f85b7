// Before/after preview: the preview folder, font data URIs and make_preview.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "app/api.h"
#include "glib_loader.h"
#include "internal.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace app {

namespace fs = std::filesystem;

namespace {

struct GFreeDeleter {
  void operator()(void* memory) const { detail::glib().free(memory); }
};
using GlibText = std::unique_ptr<char, GFreeDeleter>;

std::optional<std::string> nonempty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

fs::path home_dir() {
  return fs::path(detail::glib().get_home_dir());
}

// The platform's own per-user data folder, used when APPDATA is not set.
fs::path platform_data_dir() {
#ifdef _WIN32
  return home_dir() / "AppData" / "Roaming";
#else
  if (auto xdg = nonempty_env("XDG_DATA_HOME")) {
    return fs::path(*xdg);
  }
  return home_dir() / ".local" / "share";
#endif
}

std::vector<unsigned char> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error(fmt::format("Dosya okunamadı: {}", path.string()));
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw std::runtime_error(fmt::format("Dosya okunamadı: {}", path.string()));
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
  const std::string text = canonical.string();
  GlibText hex(detail::glib().compute_checksum_for_string(G_CHECKSUM_MD5, text.data(),
                                                          static_cast<gssize>(text.size())));
  return std::string(hex.get(), 10);
}

fs::path preview_file_for(const fs::path& source) {
  const fs::path canonical = fs::canonical(fs::absolute(source));
  const std::string stem = turkify::file_stem(detail::file_name_of(canonical));
  return preview_dir() / fmt::format("{}-{}-TR.ttf", stem, path_digest(canonical));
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
  if (auto appdata = nonempty_env("APPDATA")) {
    return fs::path(*appdata);
  }
  return platform_data_dir();
}

} // namespace detail

fs::path preview_dir() {
  const fs::path folder = detail::app_data_dir() / "Ketrilo" / "preview";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    throw std::runtime_error(fmt::format("Önizleme klasörü oluşturulamadı: {}", folder.string()));
  }
  return folder;
}

std::string font_data_uri(const fs::path& path) {
  const std::vector<unsigned char> bytes = read_file(path);
  const bool otf = lower_ascii(turkify::file_extension(detail::file_name_of(path))) == ".otf";
  GlibText base64(detail::glib().base64_encode(bytes.data(), bytes.size()));
  return fmt::format("data:{};base64,{}", otf ? "font/otf" : "font/ttf", base64.get());
}

Json Api::make_preview(const Json& path, const Json& options) {
  return detail::failure_on_error([&] {
    const turkify::Options chosen = detail::options_arg(options);
    const fs::path source = detail::path_arg(path);
    if (!names_regular_file(source)) {
      return detail::failure("Font bulunamadı.");
    }
    const std::string before = font_data_uri(source);
    const turkify::Analysis analysis = turkify::analyze(source, chosen);
    if (!analysis.can_convert) {
      return preview_result(before, before, false, analysis.message);
    }
    const turkify::ConversionResult converted =
        turkify::convert(source, preview_file_for(source), true, true, " TR", chosen);
    if (converted.form != turkify::ConversionResult::Form::success) {
      return preview_result(before, before, false, converted.message);
    }
    const std::string after = font_data_uri(converted.output);
    const std::string note =
        fmt::format("Önizleme: {} karakter eklendi (geçici dosya).", converted.created.size());
    return preview_result(before, after, true, note);
  });
}

} // namespace app
