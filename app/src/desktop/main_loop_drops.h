#pragma once

#include <functional>
#include <memory>

#include "drop_queue.h"

namespace app::desktop {

// A DropQueue whose searched drops are handed to `deliver` on GLib's
// default main context, in the order they came; after them `searched` is
// told how many folder searches are still under way. Searches finishing
// after it has gone are let go.
class MainLoopDrops {
public:
  explicit MainLoopDrops(std::function<void(const Dropped&)> deliver, DropQueue::Walk walk = {},
                         std::function<void(int searching)> searched = {});
  MainLoopDrops(const MainLoopDrops&) = delete; // the wakes know it by its address
  MainLoopDrops& operator=(const MainLoopDrops&) = delete;

  DropQueue& queue() { return *m_queue; }

private:
  void deliver_finished();

  std::function<void(const Dropped&)> m_deliver;
  std::function<void(int)> m_searched;
  // Not owning; the main loop's wakes hold weak copies, which lapse with it.
  std::shared_ptr<MainLoopDrops> m_self;
  std::unique_ptr<DropQueue> m_queue; // goes first: no wake after it
};

} // namespace app::desktop
