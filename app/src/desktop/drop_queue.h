#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dropped_files.h"

namespace app::desktop {

// Files dropped on a window or handed to it, searched one drop after another
// on a thread of their own, so that a dropped home folder does not hold up
// the window's thread, and handed back to that thread in the order they came.
// Made, used and destroyed on the window's thread.
class DropQueue {
public:
  // Searches one drop's local paths, as dropped_paths does; may give up once
  // `stop` is set (its result is then not used).
  using Walk =
      std::function<Dropped(const std::vector<std::string>& paths, const std::atomic<bool>& stop)>;
  // Called on the searching thread when a drop has been searched: asks the
  // window's thread to call take_finished. Never called once the queue is
  // destroyed.
  using Wake = std::function<void()>;

  // Without `walk`, dropped_paths.
  explicit DropQueue(Wake wake, Walk walk = {});
  // A search under way is told to stop and its result dropped; the thread
  // ends by itself and touches nothing of the window.
  ~DropQueue();
  DropQueue(const DropQueue&) = delete;
  DropQueue& operator=(const DropQueue&) = delete;

  // While a drag moves over the window: its URI list, only noted, since
  // the window is asked for it again and again.
  void note_drag(std::vector<std::string> uris);
  // A new drag begins: the noted one is forgotten.
  void forget_drag();
  // The noted drag is dropped: taken, and its search queued, when it names
  // a local file or folder that exists; otherwise left to the web view.
  bool drop_dragged();

  // Local paths (UTF-8 on Windows) dropped or handed over, to be searched.
  void add(std::vector<std::string> paths);
  // The drops searched so far that hold anything, in the order they came.
  std::vector<Dropped> take_finished();
  // Drops taken that name a folder and whose search take_finished has not
  // handed back yet, those that came to nothing included: while there are
  // any, the window says that a search is under way. Drops of files alone
  // are quick and not counted.
  int folder_searches() const { return m_folder_searches; }

private:
  struct Shared;
  static void search(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> m_shared;
  std::vector<std::string> m_dragged; // URIs of the drag in progress
  int m_folder_searches = 0;
};

} // namespace app::desktop
