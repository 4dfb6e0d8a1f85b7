#pragma once

// A dropped folder's search that a test holds, for the drop queue's tests on
// both hosts.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drop_queue.h"
#include "dropped_files.h"

namespace app::desktop {

// A search the test holds: each call is counted with its thread, and one
// whose paths include `held` waits until the gate opens. It gives up after
// a long while, so that a search made on the host's own thread fails the test
// instead of hanging it.
struct Gate {
  std::string held;
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  std::vector<std::vector<std::string>> calls;
  std::vector<std::thread::id> threads;
  bool gave_up = false;
  // Whether the held search was told to stop; outlives the gate.
  std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> gone;

  ~Gate() { gone.set_value(); }

  static DropQueue::Walk walk(const std::shared_ptr<Gate>& gate) {
    return [gate](const std::vector<std::string>& paths, const std::atomic<bool>& stop) {
      std::unique_lock lock(gate->mutex);
      gate->calls.push_back(paths);
      gate->threads.push_back(std::this_thread::get_id());
      gate->changed.notify_all();
      if (std::find(paths.begin(), paths.end(), gate->held) != paths.end()) {
        gate->gave_up =
            !gate->changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
        *gate->stopped = stop.load();
      }
      lock.unlock();
      return dropped_paths(paths, &stop);
    };
  }
  std::size_t count() {
    const std::lock_guard lock(mutex);
    return calls.size();
  }
  void release() {
    const std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

} // namespace app::desktop
