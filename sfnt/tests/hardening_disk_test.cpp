// Saving when the disk gives out part-way through the file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "external_tools.h"
#include "font_builder.h"
#include "font_files.h"
#include "sfnt/error.h"
#include "sfnt/font.h"

namespace sfnt {
namespace {

// Saves `font` to `destination` in a child process whose files may not grow
// past `limit` bytes, with SIGXFSZ ignored so the write fails with EFBIG as
// on a full disk. Gives the error's text, or "" when the save succeeded.
std::string save_with_file_limit(const Font& font, const std::filesystem::path& destination,
                                 rlim_t limit) {
  std::array<int, 2> channel{};
  if (pipe(channel.data()) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const rlimit file_limit{limit, limit};
    setrlimit(RLIMIT_FSIZE, &file_limit);
    signal(SIGXFSZ, SIG_IGN);
    std::string message;
    try {
      font.save(destination);
    } catch (const Error& error) {
      message = error.what();
    }
    const ssize_t ignored = write(channel[1], message.data(), message.size());
    static_cast<void>(ignored);
    _exit(0);
  }
  close(channel[1]);
  std::string message;
  std::array<char, 512> block{};
  for (ssize_t n; (n = read(channel[0], block.data(), block.size())) > 0;) {
    message.append(block.data(), static_cast<std::size_t>(n));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "the saving process died";
  return message;
}

TEST(SaveFile, AWriteCutShortByTheDiskKeepsTheOldFileAndLeavesNoTemporaryOne) {
  testing::TempDir dir;
  testing::FontBuilder builder;
  for (int i = 0; i < 20; ++i) {
    builder.rect_glyph("g" + std::to_string(i), 0, 0, 100 + i, 200);
  }
  const Font font = builder.open();
  ASSERT_GT(font.to_bytes().size(), 1024u);
  const auto existing = dir.write("out.ttf", std::string("old"));

  EXPECT_EQ(save_with_file_limit(font, existing, 1024),
            "Dosya yazılamadı: dosya boyutu sınırı aşıldı");
  EXPECT_EQ(testing::read_file(existing), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // Within the limit the same save succeeds.
  EXPECT_EQ(save_with_file_limit(font, existing, 1 << 20), "");
  EXPECT_EQ(testing::read_file(existing), font.to_bytes());
}

} // namespace
} // namespace sfnt
