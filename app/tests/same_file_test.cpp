// Fonts of one batch whose outputs are one file under two names. Where the
// file system makes two spellings one file (letter case on Windows or a FAT
// stick; here a bind mount, which no path resolution sees through), the
// second font must not replace the first's output.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "app/api.h"
#include "support.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Exit status of a child that may not make a mount here.
constexpr int NO_MOUNT = 77;

TEST(SameFile, ABatchKeepsTwoOutputsThatAreOneFileUnderTwoNames) {
  const TempFolder temp;
  const fs::path real = temp / "fonts";
  const fs::path alias = temp / "alias";
  testing::write_bytes(real / "Sample.ttf", testing::cedilla_font());
  fs::create_directories(alias);
  const fs::path report = temp / "batch.json";

  // In a mount namespace of its own, so the mount goes with the child.
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount(real.c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      _exit(NO_MOUNT);
    }
    Api api;
    const Json batch = api.convert_fonts(
        Json::array({(real / "Sample.ttf").string(), (alias / "Sample.ttf").string()}));
    std::ofstream(report) << batch.dump();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == NO_MOUNT) {
    GTEST_SKIP() << "a bind mount needs privileges this run does not have";
  }
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const Json batch = Json::parse(std::ifstream(report));
  ASSERT_EQ(batch["converted"], 2);
  EXPECT_EQ(batch["results"][0]["output"], (real / "Sample-TR.ttf").string());
  EXPECT_EQ(batch["results"][1]["output"], (alias / "Sample-TR-2.ttf").string());
  // Both reported outputs are there, each its own file.
  EXPECT_TRUE(fs::is_regular_file(real / "Sample-TR.ttf"));
  EXPECT_TRUE(fs::is_regular_file(real / "Sample-TR-2.ttf"));
}

} // namespace
} // namespace app
