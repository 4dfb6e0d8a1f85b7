#pragma once

// What the window keeps for its page so that a page whose process ended
// comes back as it was, and when it stops trying.

#include <chrono>
#include <optional>
#include <string>

#include "app/api.h"

namespace app::desktop {

// The page's own account of what it shows (the fonts listed, the options,
// the output folder, the results), kept by the window between loads of the
// page. The page hands it over with "keep_page_state" after each change and
// asks for it with "page_state" when it starts.
class PageState {
public:
  static bool is_state_method(const std::string& method);
  // Answers one of the two methods; throws CallError (Turkish) when the
  // state given is not an object.
  Json answer(const std::string& method, const Json& args);

private:
  Json m_state; // null until the page kept one
};

// Whether a page whose process ended is loaded again: once, but not when it
// ended a short while after the last time, which a page that keeps ending
// would make into a loop.
class PageRecovery {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds SHORT_WHILE{30};

  enum class Verdict { Reload, GiveUp };
  Verdict ended(Clock::time_point now);
  // The user asked for the page again: its next end is taken as a first.
  void retried() { m_last_end.reset(); }

private:
  std::optional<Clock::time_point> m_last_end;
};

// What the window shows in place of a page that PageRecovery gave up on,
// the same on every platform; the button's mnemonic is the platform's own.
inline constexpr const char* PAGE_LOST_TITLE = "Pencerenin sayfası kapandı";
inline constexpr const char* PAGE_LOST_TEXT =
    "Sayfa kısa süre içinde iki kez beklenmedik biçimde kapandı. Fontlarınız, seçenekleriniz ve "
    "sonuçlarınız saklandı; sayfa yeniden yüklenince geri gelir.";
inline constexpr const char* PAGE_RELOAD_LABEL = "Yeniden yükle";

} // namespace app::desktop
