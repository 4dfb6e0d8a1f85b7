#pragma once

// What the Windows window tests share: a folder of their own with a Turkish
// name, and running the thread's messages until something holds.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "sfnt/path_text.h"

namespace app::desktop::test_support {

// A folder of its own under the temporary folder, with a Turkish name.
class Folder {
public:
  Folder() {
    m_path = std::filesystem::temp_directory_path() /
             sfnt::path_from_utf8("ketrilo pencere Çğ " + std::to_string(::GetCurrentProcessId()) +
                                  "-" + std::to_string(++s_count));
    std::filesystem::create_directories(m_path);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::filesystem::path file(const std::string& name, const std::string& text = "x") const {
    const std::filesystem::path path = (m_path / sfnt::path_from_utf8(name)).make_preferred();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path sub(const std::string& name) const {
    return m_path / sfnt::path_from_utf8(name);
  }

private:
  std::filesystem::path m_path;
  static inline int s_count = 0;
};

// Runs the thread's messages until `done` holds or `most` has passed.
template <class Done>
bool pump_until(const Done& done, std::chrono::milliseconds most = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + most;
  MSG message;
  while (!done() && std::chrono::steady_clock::now() < until) {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::Sleep(5);
  }
  return done();
}

} // namespace app::desktop::test_support
