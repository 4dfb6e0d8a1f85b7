// The parts of the tests' support that ask the system: temporary folders,
// the environment and running programs, on Linux.

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <glib.h>

#include "support.h"

namespace app::testing {

namespace {

// Gives each test its own folder and environment value, both undone by destructors, and runs
// outside programs to completion. run_cli and ots_accepts each build an argument list for
// run_program, which starts it through GLib without a shell. The child inherits the current
// environment, so a ScopedEnv alive at the call reaches it.
struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};
using GlibText = std::unique_ptr<char, GFreeDeleter>;

ProgramRun run_program(const std::vector<std::string>& argv_strings, const fs::path& cwd) {
  std::vector<char*> argv;
  for (const std::string& arg : argv_strings) {
    // Only pointers are stored, so argv_strings must outlive the spawn.
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  char* out = nullptr;
  char* err = nullptr;
  int wait_status = 0;
  GError* error = nullptr;
  const std::string folder = cwd.string();
  // G_SPAWN_DEFAULT does no PATH search: the first argument must already be the program's path.
  if (!g_spawn_sync(folder.c_str(), argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                    &err, &wait_status, &error)) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot run " + argv_strings.front() + ": " + message);
  }
  GlibText out_text(out);
  GlibText err_text(err);
  ProgramRun run;
  // Exit code 3 arrives as wait status 0x300 and gives 3; death by a signal gives -1.
  run.exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.out = out_text.get();
  run.err = err_text.get();
  return run;
}

} // namespace

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "ketrilo-app-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern then names the new folder.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  // Canonical, so tests may compare it with the paths the bridge resolves.
  m_path = fs::canonical(pattern);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(m_path, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)) {
  // Copied before the change, since setenv may invalidate getenv's pointer; an empty m_saved means
  // the variable was unset.
  if (const char* saved = std::getenv(m_name.c_str())) {
    m_saved = saved;
  }
  if (value) {
    setenv(m_name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (m_saved) {
    setenv(m_name.c_str(), m_saved->c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

ProgramRun run_cli(const std::vector<std::string>& args, const fs::path& cwd) {
  std::vector<std::string> argv = {KETRILO_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, cwd);
}

bool ots_accepts(const fs::path& font, std::string* report) {
  GlibText ots(g_find_program_in_path("ots-sanitize"));
  // A missing tool throws, so it is not mistaken for a rejected font.
  if (!ots) {
    throw std::runtime_error("ots-sanitize is not installed (scripts/deps.sh test)");
  }
  const ProgramRun run = run_program({ots.get(), font.string()}, font.parent_path());
  if (report) {
    *report = run.out + run.err;
  }
  return run.exit_status == 0;
}

} // namespace app::testing
