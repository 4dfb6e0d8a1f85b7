// Converts one font with the engine and prints the conversion result as JSON,
// for the whole-folder check. Usage: turkify_convert_tool SOURCE DEST [--all]
// (--all: build every letter, not only the missing ones). An error the
// engine lets pass is printed as {"exception": "..."} with exit code 2.

#include <cstring>
#include <exception>
#include <iostream>

#include <nlohmann/json.hpp>

#include "turkify/convert.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: turkify_convert_tool SOURCE DEST [--all]\n";
    return 64;
  }
  const bool all = argc > 3 && std::strcmp(argv[3], "--all") == 0;
  try {
    std::cout << turkify::convert(argv[1], std::filesystem::path(argv[2]), !all).dump() << "\n";
  } catch (const std::exception& error) {
    std::cout << nlohmann::ordered_json{{"exception", error.what()}}.dump() << "\n";
    return 2;
  }
  return 0;
}
