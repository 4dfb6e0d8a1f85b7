// ketrilo-cli: the bridge's calls from the command line.

#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = app::platform::command_line(argc, argv);
  return app::cli::run(args, std::cout, std::cerr);
}
