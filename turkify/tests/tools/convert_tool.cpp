// Converts one font with the engine and prints the conversion result as JSON,
// for the whole-folder check. Usage: turkify_convert_tool SOURCE DEST [--all]
// [--no-rename] [--placement rules|font] (--all: build every letter, not only
// the missing ones; --no-rename: keep the names). An error the engine lets
// pass is printed as {"exception": "..."} with exit code 2.

#include <cstring>
#include <exception>
#include <iostream>

#include <nlohmann/json.hpp>

#include "turkify/convert.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: turkify_convert_tool SOURCE DEST [--all] [--no-rename] "
                 "[--placement rules|font]\n";
    return 64;
  }
  bool all = false;
  bool rename = true;
  const char* placement = "rules";
  for (int i = 3; i < argc; ++i) {
    all = all || std::strcmp(argv[i], "--all") == 0;
    rename = rename && std::strcmp(argv[i], "--no-rename") != 0;
    if (std::strcmp(argv[i], "--placement") == 0 && i + 1 < argc) {
      placement = argv[++i];
    }
  }
  try {
    std::cout << turkify::convert(argv[1], std::filesystem::path(argv[2]), !all, rename, " TR",
                                  turkify::placement_from_name(placement))
                     .dump()
              << "\n";
  } catch (const std::exception& error) {
    std::cout << nlohmann::ordered_json{{"exception", error.what()}}.dump() << "\n";
    return 2;
  }
  return 0;
}
