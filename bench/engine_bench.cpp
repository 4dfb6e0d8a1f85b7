// Microbenchmarks of the engine in memory: opening a font from its bytes,
// analysing it, converting it. Each timed step gets a freshly opened font, so
// no cache of an earlier iteration makes it look cheaper than a real call.
//
// Fonts: the mid-size and the largest of the developers' set when it is
// there, else the project's own test fonts. Extra font paths may follow the
// benchmark options on the command line.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "sfnt/font.h"
#include "turkify/analyze.h"
#include "turkify/convert.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> default_fonts() {
  const fs::path shared = KETRILO_SHARED_FONTS_DIR;
  if (fs::exists(shared / "UnDotum.ttf"))
    return {shared / "NotoSans-Regular-latin1.ttf", shared / "NanumSquareR.ttf",
            shared / "UnDotum.ttf"};
  const fs::path own = fs::path(KETRILO_TESTDATA_DIR) / "fonts";
  return {own / "DejaVuSansMono-latin1.ttf", own / "FreeSerif-ascii-marks.ttf"};
}

// A font opened from its bytes outside the timed region.
sfnt::Font fresh_font(benchmark::State& state, const Bytes& bytes) {
  state.PauseTiming();
  sfnt::Font font = sfnt::Font::from_bytes(bytes);
  state.ResumeTiming();
  return font;
}

void set_bytes_processed(benchmark::State& state, const Bytes& bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

void bm_open(benchmark::State& state, const Bytes& bytes) {
  for (auto _ : state) {
    state.PauseTiming();
    Bytes copy = bytes;
    state.ResumeTiming();
    sfnt::Font font = sfnt::Font::from_bytes(std::move(copy));
    benchmark::DoNotOptimize(font);
    state.PauseTiming();
    // The font is released outside the timed region.
    { sfnt::Font released = std::move(font); }
    state.ResumeTiming();
  }
  set_bytes_processed(state, bytes);
}

void bm_open_file(benchmark::State& state, const fs::path& path) {
  for (auto _ : state) {
    sfnt::Font font = sfnt::Font::open(path);
    benchmark::DoNotOptimize(font);
  }
}

void bm_best_unicode_map(benchmark::State& state, const Bytes& bytes) {
  for (auto _ : state) {
    const sfnt::Font font = fresh_font(state, bytes);
    auto map = font.best_unicode_map();
    benchmark::DoNotOptimize(map);
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
}

void bm_analyze(benchmark::State& state, const Bytes& bytes, const fs::path& path) {
  for (auto _ : state) {
    const sfnt::Font font = fresh_font(state, bytes);
    turkify::Analysis analysis = turkify::analyze(font, path);
    benchmark::DoNotOptimize(analysis);
  }
}

void bm_convert(benchmark::State& state, const Bytes& bytes, const fs::path& path,
                bool only_missing) {
  const fs::path output = path.parent_path() / turkify::tr_file_name(path.filename().string());
  for (auto _ : state) {
    sfnt::Font font = fresh_font(state, bytes);
    turkify::ConvertedFont converted = turkify::convert(std::move(font), output, only_missing);
    benchmark::DoNotOptimize(converted);
  }
  set_bytes_processed(state, bytes);
}

// What `ketrilo-cli convert` does between reading and writing the file: open,
// convert, lay the file out, release everything.
void bm_convert_whole(benchmark::State& state, const Bytes& bytes, const fs::path& path) {
  const fs::path output = path.parent_path() / turkify::tr_file_name(path.filename().string());
  for (auto _ : state) {
    state.PauseTiming();
    Bytes copy = bytes;
    state.ResumeTiming();
    {
      turkify::ConvertedFont converted =
          turkify::convert(sfnt::Font::from_bytes(std::move(copy)), output);
      benchmark::DoNotOptimize(converted);
    }
  }
  set_bytes_processed(state, bytes);
}

void register_font(const fs::path& path) {
  // Kept alive for the whole run: the benchmarks refer to it.
  static std::vector<std::unique_ptr<Bytes>> loaded;
  loaded.push_back(std::make_unique<Bytes>(read_file(path)));
  const Bytes& bytes = *loaded.back();
  const std::string name = path.filename().string();
  const auto unit = bytes.size() > (1u << 20) ? benchmark::kMillisecond : benchmark::kMicrosecond;
  benchmark::RegisterBenchmark(("open/" + name).c_str(), bm_open, bytes)->Unit(unit);
  benchmark::RegisterBenchmark(("open_file/" + name).c_str(), bm_open_file, path)->Unit(unit);
  benchmark::RegisterBenchmark(("best_unicode_map/" + name).c_str(), bm_best_unicode_map, bytes)
      ->Unit(unit);
  benchmark::RegisterBenchmark(("analyze/" + name).c_str(), bm_analyze, bytes, path)->Unit(unit);
  benchmark::RegisterBenchmark(("convert/" + name).c_str(), bm_convert, bytes, path, true)
      ->Unit(unit);
  benchmark::RegisterBenchmark(("convert_all/" + name).c_str(), bm_convert, bytes, path, false)
      ->Unit(unit);
  benchmark::RegisterBenchmark(("convert_whole/" + name).c_str(), bm_convert_whole, bytes, path)
      ->Unit(unit);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<fs::path> fonts(argv + 1, argv + argc);
  if (fonts.empty())
    fonts = default_fonts();
  for (const fs::path& font : fonts) {
    if (!fs::exists(font)) {
      std::fprintf(stderr, "font not found: %s\n", font.c_str());
      return 2;
    }
    register_font(font);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
