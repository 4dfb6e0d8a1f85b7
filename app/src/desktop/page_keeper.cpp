/*
 * Keeps the page's last state in memory and decides on a reload by the time since the page's
 * previous end.
 */
#include "page_keeper.h"

namespace app::desktop {

namespace {
constexpr const char* KEEP = "keep_page_state";
constexpr const char* GIVE = "page_state";
} // namespace

bool PageState::is_state_method(const std::string& method) {
  return method == KEEP || method == GIVE;
}

Json PageState::answer(const std::string& method, const Json& args) {
  if (method == GIVE) {
    return m_state;
  }
  // Checked before m_state changes, so a refused call leaves the earlier state; null passes and
  // clears it.
  if (!args.is_array() || args.size() != 1 || !(args[0].is_object() || args[0].is_null())) {
    throw CallError("Sayfanın durumu saklanamadı: beklenen bir nesne.");
  }
  m_state = args[0];
  return true;
}

PageRecovery::Verdict PageRecovery::ended(Clock::time_point now) {
  const bool again = m_last_end && now - *m_last_end < SHORT_WHILE;
  // Noted on GiveUp too, so the time runs from the latest end.
  m_last_end = now;
  return again ? Verdict::GiveUp : Verdict::Reload;
}

} // namespace app::desktop
