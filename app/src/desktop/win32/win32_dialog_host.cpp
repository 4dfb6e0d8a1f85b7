/*
 * Shows the system's file and folder pickers and returns the chosen paths as UTF-8. Both choosers
 * go the same way: refuse if a dialog is already open, set the flag, build the dialog, run it,
 * then turn the shell items into paths. An empty list stands for a cancelled pick, a refused
 * second call or results that could not be read, while a dialog that cannot be created or shown
 * throws. COM must already be initialized on the calling thread, or creating the dialog fails.
 */
#include "win32_dialog_host.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include <filesystem>
#include <stdexcept>

#include "file_filters.h"
#include "sfnt/path_text.h"

namespace app::desktop {

namespace {

using Microsoft::WRL::ComPtr;

std::wstring wide(const std::string& text) {
  return sfnt::path_from_utf8(text).wstring();
}

// The file system path of a chosen item, as UTF-8.
std::string path_of(IShellItem* item) {
  PWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
    return {};
  }
  std::string path;
  // The shell allocated the name, so an exception must not leave before CoTaskMemFree below has
  // run.
  try {
    path = sfnt::utf8_of(std::filesystem::path(name));
  } catch (const std::exception&) {
    // a name UTF-8 cannot spell is left out, as a cancelled pick
  }
  ::CoTaskMemFree(name);
  return path;
}

// The wanted flags are added to the dialog's default ones instead of replacing them.
// FOS_FORCEFILESYSTEM limits the choice to items that have a file system path, which path_of asks
// for.
ComPtr<IFileOpenDialog> make_dialog(const wchar_t* title, FILEOPENDIALOGOPTIONS wanted) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog)))) {
    throw std::runtime_error("Dosya seçme penceresi açılamadı.");
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | wanted | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(title);
  return dialog;
}

// Runs the dialog; false when the user cancelled.
bool show(IFileOpenDialog* dialog, HWND parent) {
  const HRESULT shown = dialog->Show(parent);
  // Cancelling arrives as a failure code, so it must be tested before the general FAILED check,
  // which would throw.
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
    return false;
  }
  if (FAILED(shown)) {
    throw std::runtime_error("Dosya seçme penceresi açılamadı.");
  }
  return true;
}

// Clears the flag however the dialog ends.
struct OpenFlag {
  // Keeps a reference, so the bool must outlive this object.
  explicit OpenFlag(bool& flag) : m_flag(flag) { m_flag = true; }
  ~OpenFlag() { m_flag = false; }
  bool& m_flag;
};

} // namespace

Win32FileType win32_file_type(const std::string& filter) {
  const FileFilter parsed = parse_file_filter(filter, false);
  std::string patterns;
  for (const auto& pattern : parsed.patterns) {
    // Joins the patterns with semicolons, as the dialog expects: "*.ttf" and "*.otf" become
    // "*.ttf;*.otf".
    patterns += (patterns.empty() ? "" : ";") + pattern;
  }
  return {wide(parsed.name), wide(patterns)};
}

std::vector<std::string> Win32DialogHost::choose_fonts(const std::vector<std::string>& filters) {
  // Show runs its own message loop, so another call can arrive while a dialog is still up; it gets
  // an empty list.
  if (m_open) {
    return {};
  }
  OpenFlag open(m_open);
  auto dialog = make_dialog(L"Fontları seçin", FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST);
  std::vector<Win32FileType> types;
  for (const auto& filter : filters) {
    types.push_back(win32_file_type(filter));
  }
  // The specs only point into the strings of `types`, so they are built once that vector has
  // stopped growing, and it must stay alive and unchanged while they are in use.
  std::vector<COMDLG_FILTERSPEC> specs;
  for (const auto& type : types) {
    specs.push_back({type.label.c_str(), type.patterns.c_str()});
  }
  if (!specs.empty()) {
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    dialog->SetFileTypeIndex(1); // one-based: the first filter
  }
  if (!show(dialog.Get(), m_parent)) {
    return {};
  }
  ComPtr<IShellItemArray> items;
  DWORD count = 0;
  if (FAILED(dialog->GetResults(&items)) || FAILED(items->GetCount(&count))) {
    return {};
  }
  std::vector<std::string> paths;
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IShellItem> item;
    // An item that cannot be read or has no usable path is skipped, so the list can be shorter
    // than `count`.
    if (SUCCEEDED(items->GetItemAt(i, &item))) {
      if (auto path = path_of(item.Get()); !path.empty()) {
        paths.push_back(std::move(path));
      }
    }
  }
  return paths;
}

std::vector<std::string> Win32DialogHost::choose_folder() {
  if (m_open) {
    return {};
  }
  OpenFlag open(m_open);
  auto dialog = make_dialog(L"Çıktı klasörünü seçin", FOS_PICKFOLDERS);
  if (!show(dialog.Get(), m_parent)) {
    return {};
  }
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(&item))) {
    return {};
  }
  auto path = path_of(item.Get());
  if (path.empty()) {
    return {};
  }
  // At most one folder comes back, in a list like the one choose_fonts returns.
  return {path};
}

} // namespace app::desktop
