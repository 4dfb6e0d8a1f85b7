// Installing a font for the user on Windows is not built yet: the window
// says so in Turkish rather than copying the font where no program looks.

#include <windows.h>

#include <shlobj.h>

#include <stdexcept>

#include "platform/platform.h"

namespace app::platform {

namespace fs = std::filesystem;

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

fs::path install_user_font(const fs::path&) {
  throw std::runtime_error("Bu sürüm Windows'ta fontu kendisi yükleyemiyor: yeni dosyayı açıp "
                           "“Yükle” düğmesiyle yükleyin.");
}

} // namespace app::platform
