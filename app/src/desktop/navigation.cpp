/*
 * Sorts a navigation target by comparing it with the current page first, as text and then as a
 * decoded file path, and by its scheme only when they differ.
 */
#include "navigation.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "uri_text.h"

namespace app::desktop {

namespace {

std::string without_fragment(const std::string& uri) {
  return uri.substr(0, uri.find('#'));
}

std::string lower_scheme(const std::string& uri) {
  const auto colon = uri.find(':');
  if (colon == std::string::npos) {
    return {};
  }
  std::string scheme = uri.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

// File URIs may be escaped differently by the web view and by the system, so two of them
// are compared by the file they name.
std::optional<std::string> file_of(const std::string& uri) {
  // A query rules out the comparison by file, so index.html?x=1 is not taken for index.html.
  if (lower_scheme(uri) != "file" || uri.find('?') != std::string::npos) {
    return std::nullopt;
  }
  return path_of_file_uri(uri);
}

bool same_document(const std::string& page_uri, const std::string& target) {
  const auto page = without_fragment(page_uri);
  const auto wanted = without_fragment(target);
  if (page == wanted) {
    return true;
  }
  const auto page_file = file_of(page);
  // Without the first test two non-file addresses would both give nullopt and compare equal.
  return page_file && page_file == file_of(wanted);
}

} // namespace

NavigationVerdict judge_navigation(const std::string& page_uri, const std::string& target) {
  // With no page known yet, an empty target would equal the empty page_uri and be allowed.
  if (!page_uri.empty() && same_document(page_uri, target)) {
    return NavigationVerdict::Allow;
  }
  const auto scheme = lower_scheme(target);
  if (scheme == "http" || scheme == "https") {
    return NavigationVerdict::OpenExternally;
  }
  return NavigationVerdict::Refuse;
}

} // namespace app::desktop
