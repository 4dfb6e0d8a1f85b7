#pragma once

// What the bridge asks of the system, one file per platform in linux/ and
// windows/: checksums and Base64, the environment, the user's folders, the
// program's own file, the default launcher and the command line. Texts are
// UTF-8 on every platform.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/api.h"

namespace app::platform {

// The MD5 of `bytes` in lower-case hex digits.
std::string md5_hex(std::string_view bytes);
// Standard Base64 with padding and no line breaks.
std::string base64(std::span<const std::uint8_t> bytes);

// An environment variable's value as UTF-8; none when unset or empty.
std::optional<std::string> environment(const char* name);
// The platform's own per-user data folder, for when APPDATA is not set.
std::filesystem::path user_data_dir();
// The running program's file; empty when the system cannot tell.
std::filesystem::path program_file();

// The folder of the current user's own fonts, which the desktop's font
// settings and every program of the user see.
std::filesystem::path user_fonts_dir();
// Installs the font file `font` for the current user, as the desktop's own
// font settings would: copied into user_fonts_dir() (a copy of the same name
// replaced atomically, never left half written) and made known to the
// system. Returns the installed copy's path. Throws std::runtime_error with
// a Turkish text and the system's error code.
std::filesystem::path install_user_font(const std::filesystem::path& font);

// The launcher that Api uses when it is given none.
Launcher& default_launcher();

// The program's arguments, without its name, as UTF-8, and the console set
// up to show UTF-8 (what the command-line tool writes).
std::vector<std::string> command_line(int argc, char** argv);

} // namespace app::platform
