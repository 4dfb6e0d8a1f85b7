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

// The launcher that Api uses when it is given none.
Launcher& default_launcher();

// The program's arguments, without its name, as UTF-8, and the console set
// up to show UTF-8 (what the command-line tool writes).
std::vector<std::string> command_line(int argc, char** argv);

} // namespace app::platform
