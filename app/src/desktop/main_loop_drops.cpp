/*
 * Brings searched drops back to the main loop. When the queue has something finished, its wake
 * posts an idle source carrying a weak link. Once that runs on the main context it takes the
 * finished drops and delivers them, or does nothing if the link has lapsed.
 */
#include "main_loop_drops.h"

#include <exception>
#include <iostream>
#include <utility>

#include <glib.h>

#include "thread_handoff.h"

namespace app::desktop {

namespace {

using Link = std::weak_ptr<MainLoopDrops>;

} // namespace

MainLoopDrops::MainLoopDrops(std::function<void(const Dropped&)> deliver, DropQueue::Walk walk,
                             std::function<void(int)> searched)
    : m_deliver(std::move(deliver)), m_searched(std::move(searched)),
      m_self(this, [](MainLoopDrops*) {}) {
  // Called on the searching thread: only the main loop is told.
  auto wake = [link = Link(m_self)] {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          taken_over(data);
          if (auto drops = static_cast<Link*>(data)->lock()) {
            drops->deliver_finished();
          }
          return G_SOURCE_REMOVE;
        },
        handed_over(new Link(link)), [](gpointer data) { delete static_cast<Link*>(data); });
  };
  m_queue = std::make_unique<DropQueue>(std::move(wake), std::move(walk));
}

void MainLoopDrops::deliver_finished() {
  for (const auto& dropped : m_queue->take_finished()) {
    try {
      // A delivery that throws is reported here, so the drops after it still go out and the count
      // below is still told.
      m_deliver(dropped);
    } catch (const std::exception& e) {
      std::cerr << "Bırakılan dosyalar alınamadı: " << e.what() << '\n';
    }
  }
  if (m_searched) {
    m_searched(m_queue->folder_searches());
  }
}

} // namespace app::desktop
