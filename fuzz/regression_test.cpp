// The fuzz targets' bodies in the normal test suite: over every input that
// once broke a promise (regressions/<target>/), and over the project's own
// fonts and the small seeds, which start the fuzzing and must keep every
// promise too.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "bodies.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// Runs each target's body over files on disk and turns whatever std::exception it throws into a
// test failure. Both tests list inputs with files_in and hand them, one by one, to
// expect_promises_kept, which reads the file and calls the body. Failures are non-fatal, so one
// bad input does not hide the next.
struct Target {
  // Also the name of the target's folder under the regressions directory.
  const char* name;
  void (*body)(std::span<const std::uint8_t>);
};

constexpr Target TARGETS[] = {
    {"open", open_font},
    {"analyze", analyze_font},
    {"convert", convert_font},
};

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  // A missing folder gives an empty list, so a target may have no regressions yet.
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename() != "README.md") {
        files.push_back(entry.path());
      }
    }
  }
  // Directory iteration has no specified order; sorting keeps runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

void expect_promises_kept(const Target& target, const fs::path& input) {
  const std::vector<std::uint8_t> bytes = read_bytes(input);
  try {
    target.body(bytes);
  } catch (const BrokenPromise& broken) {
    ADD_FAILURE() << target.name << " " << input.filename() << ": " << broken.what();
  } catch (const std::exception& error) {
    ADD_FAILURE() << target.name << " " << input.filename() << ": escaped " << error.what();
  }
}

TEST(FuzzRegressions, InputsThatOnceBrokeATargetKeepItsPromises) {
  std::size_t inputs = 0;
  for (const Target& target : TARGETS) {
    for (const fs::path& input : files_in(fs::path(KETRILO_FUZZ_REGRESSIONS_DIR) / target.name)) {
      expect_promises_kept(target, input);
      ++inputs;
    }
  }
  // Counts over all targets: 0, 0 and 3 inputs pass, but none at all fails, as with a wrong path.
  EXPECT_GT(inputs, 0u) << "no regression inputs under " << KETRILO_FUZZ_REGRESSIONS_DIR;
}

TEST(FuzzSeeds, TheProjectsFontsKeepEveryTargetsPromises) {
  std::vector<fs::path> fonts = files_in(fs::path(KETRILO_TESTDATA_DIR) / "fonts");
  const std::vector<fs::path> seeds = files_in(KETRILO_FUZZ_SEEDS_DIR);
  // Without these checks, an empty folder would let the loops pass unnoticed.
  ASSERT_FALSE(fonts.empty());
  ASSERT_FALSE(seeds.empty());
  fonts.insert(fonts.end(), seeds.begin(), seeds.end());
  for (const Target& target : TARGETS) {
    for (const fs::path& font : fonts) {
      expect_promises_kept(target, font);
    }
  }
}

} // namespace
} // namespace fuzz
