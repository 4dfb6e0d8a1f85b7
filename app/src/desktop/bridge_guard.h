#pragma once

#include <set>
#include <string>

#include "app/api.h"

namespace app::desktop {

// What the window's bridge may act on: the files and folders the user picked
// or dropped in this run, and the fonts the bridge wrote. The page is
// trusted, but a page that went wrong must not read or write elsewhere.
// The command-line tool, whose arguments the user gives directly, has no
// such guard.
class BridgeGuard {
public:
  // A file or folder the user handed over.
  void allow(const std::string& path);
  bool allows(const std::string& path) const;

  // Throws CallError (Turkish) unless every path argument of the call is
  // allowed. Arguments that are not texts are left to the method.
  void check(const std::string& method, const Json& args) const;

  // Takes note of what a call gave: the paths a dialog returned and the
  // fonts a conversion wrote.
  void note(const std::string& method, const Json& result);
  // A font a conversion wrote in this run: the only files that may be
  // installed.
  bool wrote(const std::string& path) const;

private:
  void require(const Json& path) const;
  void require_list(const Json& paths) const;
  void require_folder(const Json& folder) const;
  void require_written(const Json& path) const;

  std::set<std::string> m_allowed; // as given, and in canonical form
  std::set<std::string> m_written; // the same for the fonts conversions wrote
};

} // namespace app::desktop
