#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace sfnt {

// Every failure of the font library is reported as an Error whose message is a
// Turkish text fit to show to the user (it reaches the page as
// "Font açılamadı: {message}" and the like). Parsers name the table and the
// field that failed, e.g. "maxp tablosu bozuk: glif sayısı 0".
class Error : public std::runtime_error {
public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The Turkish text for what the system reported (an errno value), for
// messages about files and folders, e.g. "erişim izni yok".
std::string system_error_text(int error_number);
// The same for an error of the standard library (std::filesystem), which on
// Windows may carry the system's own code rather than an errno value.
std::string system_error_text(const std::error_code& error);

} // namespace sfnt
