#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/api.h"

namespace app::desktop {

// The system's file dialogs (IFileOpenDialog), modal on the main window and
// run inside the bridge call; the calling thread has COM initialised
// (apartment-threaded). Paths come back as UTF-8.
class Win32DialogHost : public DialogHost {
public:
  void set_parent(HWND parent) { m_parent = parent; }

  // Multiple selection, the filters in order with the first one active.
  std::vector<std::string> choose_fonts(const std::vector<std::string>& filters) override;
  std::vector<std::string> choose_folder() override;

private:
  HWND m_parent = nullptr;
  bool m_open = false; // one dialog at a time: a second call is a cancelled one
};

// A filter text as the system's dialog takes it: the label as written and
// the patterns of its last parentheses joined by ';' ("*.ttf;*.otf"). The
// system's patterns ignore letter case already.
struct Win32FileType {
  std::wstring label;
  std::wstring patterns;
};
Win32FileType win32_file_type(const std::string& filter);

} // namespace app::desktop
