#pragma once

#include <string>

namespace app::desktop {

enum class NavigationVerdict {
  Allow,          // the page itself (a reload, an anchor on it)
  OpenExternally, // an http(s) address: hand it to the browser, stay here
  Refuse,         // anything else: the window shows only its own page
};

// What the main window does with a navigation (or new-window) request to
// `target` while showing the page at `page_uri`.
NavigationVerdict judge_navigation(const std::string& page_uri, const std::string& target);

} // namespace app::desktop
