// Converts one font with the engine and prints the conversion result in the
// bridge's JSON form, for the converted-font checks. Usage: app_convert_tool
// SOURCE DEST [--all] [--no-rename] [--placement rules|font] [--derive]
// (--all: build every letter, not only the missing ones; --no-rename: keep
// the names; --derive: take missing marks from the font's own outlines). An
// error the engine lets pass is printed as {"exception": "..."} with exit
// code 2.

#include <cstring>
#include <exception>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/records_json.h"
#include "turkify/convert.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: app_convert_tool SOURCE DEST [--all] [--no-rename] "
                 "[--placement rules|font] [--derive]\n";
    return 64;
  }
  bool all = false;
  bool rename = true;
  const char* placement = "rules";
  bool derive = false;
  for (int i = 3; i < argc; ++i) {
    all = all || std::strcmp(argv[i], "--all") == 0;
    rename = rename && std::strcmp(argv[i], "--no-rename") != 0;
    derive = derive || std::strcmp(argv[i], "--derive") == 0;
    if (std::strcmp(argv[i], "--placement") == 0 && i + 1 < argc) {
      placement = argv[++i];
    }
  }
  try {
    turkify::Options options(turkify::placement_from_name(placement));
    options.derive_marks = derive;
    std::cout << app::conversion_json(turkify::convert(argv[1], std::filesystem::path(argv[2]),
                                                       !all, rename, " TR", options))
                     .dump()
              << "\n";
  } catch (const std::exception& error) {
    std::cout << nlohmann::ordered_json{{"exception", error.what()}}.dump() << "\n";
    return 2;
  }
  return 0;
}
