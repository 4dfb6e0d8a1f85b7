#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace app::cli {

// Exit statuses of ketrilo-cli.
inline constexpr int EXIT_ALL_OK = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// Runs ketrilo-cli with its arguments (without the program name), writing
// results to `out` and messages to `err`; returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace app::cli
