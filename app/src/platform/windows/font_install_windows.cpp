// Installing a font for the user on Windows, as the system's own per-user
// install does: a copy in %LOCALAPPDATA%\Microsoft\Windows\Fonts (written
// under a temporary name and moved over an older copy; a copy this session
// has loaded is let go of first), the font's value under HKCU's Fonts key,
// and the running session told (AddFontResourceW, WM_FONTCHANGE).

#include <windows.h>

#include <shlobj.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/install_failure.h"
#include "platform/platform.h"

namespace app::platform {

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* FONTS_KEY = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

const char* reason_of(DWORD code) {
  const char* reason = nullptr;
  switch (code) {
  case ERROR_ACCESS_DENIED:
    reason = "yazma izni yok";
    break;
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
    reason = "dosya başka bir programca kullanılıyor";
    break;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    reason = "diskte yer kalmadı";
    break;
  case ERROR_WRITE_PROTECT:
    reason = "disk yazmaya karşı korumalı";
    break;
  case ERROR_PATH_NOT_FOUND:
  case ERROR_FILE_NOT_FOUND:
    reason = "dosya ya da klasör yok";
    break;
  default:
    reason = "sistem hatası";
    break;
  }
  return reason;
}

[[noreturn]] void fail(std::string_view what, const fs::path& where, DWORD code) {
  throw_install_failure(what, where, reason_of(code), code);
}

// The value's name, as the system's own install gives it: the font's name
// and its kind.
std::wstring value_name_of(const fs::path& font) {
  const std::wstring extension = font.extension().wstring();
  const bool opentype = _wcsicmp(extension.c_str(), L".otf") == 0;
  return font.stem().wstring() + (opentype ? L" (OpenType)" : L" (TrueType)");
}

void register_font(const fs::path& installed) {
  HKEY key = nullptr;
  LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, FONTS_KEY, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    const std::wstring path = installed.wstring();
    status = ::RegSetValueExW(key, value_name_of(installed).c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(path.c_str()),
                              static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) {
    fail("Font kayıt defterine yazılamadı", installed, static_cast<DWORD>(status));
  }
}

} // namespace

fs::path user_fonts_dir() {
  PWSTR folder = nullptr;
  if (FAILED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder))) {
    ::CoTaskMemFree(folder);
    throw std::runtime_error("Kullanıcının yerel uygulama verisi klasörü bulunamadı");
  }
  fs::path path(folder);
  ::CoTaskMemFree(folder);
  return path / "Microsoft" / "Windows" / "Fonts";
}

fs::path install_user_font(const fs::path& font) {
  const auto bytes = read_font_bytes(font);
  if (!bytes) {
    fail("Yüklenecek font okunamadı", font, ERROR_FILE_NOT_FOUND);
  }
  const fs::path dir = user_fonts_dir();
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) {
    fail("Font klasörü oluşturulamadı", dir, static_cast<DWORD>(error.value()));
  }
  const fs::path target = dir / font.filename();
  const fs::path temporary = dir / (L"." + font.filename().wstring() + L".ketrilo-yeni");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    out.close();
    if (!out) {
      const DWORD code = ::GetLastError();
      ::DeleteFileW(temporary.c_str());
      fail("Font klasörüne yazılamadı", dir, code != 0 ? code : ERROR_WRITE_FAULT);
    }
  }
  // A copy this session has loaded is in use: let go of, replaced, loaded again.
  const bool was_loaded = fs::exists(target, error) && ::RemoveFontResourceW(target.c_str()) != 0;
  if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    if (was_loaded) {
      ::AddFontResourceW(target.c_str());
    }
    fail("Font klasörüne yazılamadı", dir, code);
  }
  register_font(target);
  if (::AddFontResourceW(target.c_str()) == 0) {
    fail("Windows fontu tanımadı", target, ::GetLastError());
  }
  ::SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr);
  return target;
}

} // namespace app::platform
