#pragma once

// What both platforms' font installs say when they fail, in one shape:
// "{what}: {where} — {reason} (hata kodu {code})", the reason in Turkish
// (each platform names its own codes), never the system's own text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app::platform {

[[noreturn]] void throw_install_failure(std::string_view what, const std::filesystem::path& where,
                                        std::string_view reason, unsigned long code);

// The font's bytes, or nothing when it cannot be opened or read whole.
std::optional<std::string> read_font_bytes(const std::filesystem::path& font);

} // namespace app::platform
