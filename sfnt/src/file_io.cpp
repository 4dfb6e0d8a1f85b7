/*
 * Turns errno values into the Turkish reasons that error messages carry, with one shared switch
 * behind both the internal function and the public one.
 */
#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "sfnt/error.h"

namespace sfnt::detail {

std::string system_reason(int error_number) {
  switch (error_number) {
  case ENOENT:
    return "dosya ya da klasör bulunamadı";
  case EACCES:
  case EPERM:
    return "erişim izni yok";
  case EISDIR:
    return "bu bir klasör";
  case ENOTDIR:
    return "yoldaki bir öğe klasör değil";
  case ENOSPC:
    return "diskte yer kalmadı";
  case EFBIG:
    return "dosya boyutu sınırı aşıldı";
#ifdef EDQUOT
  // Not every platform defines this code, hence the guard around the case.
  case EDQUOT:
    return "disk kotası doldu";
#endif
  case EROFS:
    return "dosya sistemi salt okunur";
  case ENAMETOOLONG:
    return "dosya adı çok uzun";
  case EIO:
    return "giriş/çıkış hatası";
  case EMFILE:
  case ENFILE:
    return "çok fazla açık dosya var";
  case EBUSY:
  case ETXTBSY:
    return "dosya kullanımda";
  case ELOOP:
    return "yolda çok fazla sembolik bağ var";
  case EXDEV:
    return "dosya başka bir diske taşınamıyor";
  // An errno with no text of its own still shows its number and the system's wording, so a report
  // stays traceable.
  default:
    return "sistem hatası " + std::to_string(error_number) + " (" + std::strerror(error_number) +
           ")";
  }
}

} // namespace sfnt::detail

namespace sfnt {

// Gives code outside the detail namespace the same texts, so the wording is kept in one place.
std::string system_error_text(int error_number) {
  return detail::system_reason(error_number);
}

} // namespace sfnt
