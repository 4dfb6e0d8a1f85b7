/*
 * Looks up the installed WebView2 version in the registry. The lookup tries the machine-wide
 * places before the user's own, and the first usable version ends it; a failed read counts as not
 * installed, so the caller sees either a version or none.
 */
#include "webview2_runtime.h"

#include <windows.h>

#include <filesystem>

#include "sfnt/path_text.h"

namespace app::desktop {

const char* const WEBVIEW2_MISSING_MESSAGE =
    "Ketrilo'nun penceresi için Microsoft Edge WebView2 çalışma ortamı gerekli. Lütfen kurun: "
    "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

namespace {

// The runtime's installer keeps its version as "pv" under its client key;
// an empty one or 0.0.0.0 means it was removed.
constexpr const wchar_t* CLIENT_KEY =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::string> version_under(HKEY root, const std::wstring& software) {
  const std::wstring key = software + L"\\" + CLIENT_KEY;
  // Holds 63 characters and the closing null. The size passed along is in bytes, and a longer
  // value makes the read fail, which gives none.
  wchar_t value[64];
  DWORD size = sizeof value;
  if (::RegGetValueW(root, key.c_str(), L"pv", RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring version(value);
  if (version.empty() || version == L"0.0.0.0") {
    return std::nullopt;
  }
  return sfnt::utf8_of(std::filesystem::path(version));
}

} // namespace

std::optional<std::string> webview2_runtime_version() {
  // 64-bit Windows keeps the machine keys of 32-bit programs under WOW6432Node, so that branch is
  // tried as well as the plain one.
  for (const auto& [root, software] :
       {std::pair{HKEY_LOCAL_MACHINE, std::wstring(L"SOFTWARE\\WOW6432Node")},
        std::pair{HKEY_LOCAL_MACHINE, std::wstring(L"SOFTWARE")},
        std::pair{HKEY_CURRENT_USER, std::wstring(L"Software")}}) {
    if (auto version = version_under(root, software)) {
      return version;
    }
  }
  return std::nullopt;
}

} // namespace app::desktop
