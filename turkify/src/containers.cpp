// Opening and writing fonts in their containers, the container's refusals
// worded for the user.

#include "turkify/open.h"

#include "font_access.h"
#include "texts.h"

namespace turkify {

namespace {

// Only ContainerError is reworded; other exceptions pass through as they are. The body's result is
// handed back, so one wrapper serves opening, saving and making bytes.
template <typename Body> auto worded(Body&& body) {
  try {
    return body();
  } catch (const sfnt::ContainerError& error) {
    throw sfnt::Error(texts::container_refusal(error));
  }
}

} // namespace

sfnt::FontPackage open_fonts(const std::filesystem::path& path, const Options& options) {
  if (options.containers == Containers::sfnt) {
    // The single font is wrapped as a package, so callers handle one type whichever containers are
    // allowed.
    return sfnt::FontPackage::of(_open_font(path));
  }
  return worded([&] { return sfnt::FontPackage::open(path); });
}

sfnt::FontPackage open_fonts(std::vector<std::uint8_t> bytes, const Options& options) {
  if (options.containers == Containers::sfnt) {
    return sfnt::FontPackage::of(sfnt::Font::from_bytes(std::move(bytes)));
  }
  // The bytes are captured by reference and moved from inside the body, which runs once.
  return worded([&] { return sfnt::FontPackage::from_bytes(std::move(bytes)); });
}

std::vector<std::uint8_t> package_bytes(const sfnt::FontPackage& package) {
  return worded([&] { return package.to_bytes(); });
}

void save_package(const sfnt::FontPackage& package, const std::filesystem::path& destination) {
  worded([&] {
    package.save(destination);
    return 0;
  });
}

// Compression is asked before the number of fonts, so a collection packed as WOFF2 is named
// "woff2" and not "collection".
std::string container_name(const sfnt::FontPackage& package) {
  switch (package.compression()) {
  case sfnt::Compression::woff:
    return "woff";
  case sfnt::Compression::woff2:
    return "woff2";
  case sfnt::Compression::none:
    break;
  }
  return package.is_collection() ? "collection" : "";
}

} // namespace turkify
