// The GIO launcher behind open_folder, open_path and open_url, with a
// recording program registered as the desktop's default handler.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/api.h"
#include "support.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;

// GIO reads the handler lists once per process, so every test of this suite
// uses the one set-up made before the first GIO call.
class GioLauncher : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_temp = std::make_unique<TempFolder>();
    const fs::path& root = s_temp->path();
    fs::create_directories(root / "data" / "applications");
    fs::create_directories(root / "config");
    const fs::path recorder = root / "recorder.sh";
    std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> "
                            << (root / "record.txt") << "\n";
    chmod(recorder.c_str(), 0755);
    std::ofstream(root / "data" / "applications" / "ketrilo-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
        << " %u\nMimeType=inode/directory;x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Default Applications]\ninode/directory=ketrilo-recorder.desktop\n"
           "x-scheme-handler/http=ketrilo-recorder.desktop\n"
           "x-scheme-handler/https=ketrilo-recorder.desktop\n";
    s_data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (root / "data").string());
    s_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (root / "config").string());
  }
  static void TearDownTestSuite() {
    s_config.reset();
    s_data.reset();
    s_temp.reset();
  }

  // The lines the recorder wrote, once there are `count` of them.
  static std::vector<std::string> recorded(std::size_t count) {
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 100 && lines.size() < count; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      lines.clear();
      std::ifstream in(s_temp->path() / "record.txt");
      for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
      }
    }
    return lines;
  }

  static std::unique_ptr<TempFolder> s_temp;
  static std::unique_ptr<ScopedEnv> s_data;
  static std::unique_ptr<ScopedEnv> s_config;
};

std::unique_ptr<TempFolder> GioLauncher::s_temp;
std::unique_ptr<ScopedEnv> GioLauncher::s_data;
std::unique_ptr<ScopedEnv> GioLauncher::s_config;

TEST_F(GioLauncher, HandsFoldersAndAddressesToTheDefaultProgramVerbatim) {
  // Characters a shell would act on reach the handler untouched.
  const fs::path folder = s_temp->path() / "a b'$(touch pwned)\";x";
  fs::create_directories(folder);
  std::ofstream(folder / "font.ttf") << "x";
  Api api;
  EXPECT_EQ(api.open_path((folder / "font.ttf").string()), true);
  EXPECT_EQ(api.open_url("https://example.org/a?b=1&c=$(x)"), true);
  // The two handlers run side by side: either may write first.
  std::vector<std::string> lines = recorded(2);
  ASSERT_EQ(lines.size(), 2u);
  const auto url = std::find(lines.begin(), lines.end(), "https://example.org/a?b=1&c=$(x)");
  ASSERT_NE(url, lines.end()) << lines[0] << "\n" << lines[1];
  lines.erase(url);
  EXPECT_TRUE(lines[0] == folder.string() || lines[0] == "file://" + folder.string()) << lines[0];
  EXPECT_FALSE(fs::exists(s_temp->path() / "pwned"));
}

TEST_F(GioLauncher, ReportsAPathWithoutAProgramAsATurkishError) {
  const fs::path file = s_temp->path() / "data.ketrilo-unknown";
  std::ofstream(file, std::ios::binary) << std::string("\x00\x01\x02\x03", 4);
  try {
    Api().open_folder(file.string());
    FAIL() << "no program should open " << file;
  } catch (const std::runtime_error& error) {
    // Our own Turkish sentence with GIO's code, never GIO's own text (which
    // follows the system's language).
    const std::string text = error.what();
    EXPECT_EQ(text, fmt::format("“{}” açılamadı: bunu açacak bir uygulama bulunamadı (GIO hata "
                                "kodu {}).",
                                file.string(), 15 /* G_IO_ERROR_NOT_SUPPORTED */));
  }
}

} // namespace
} // namespace app
