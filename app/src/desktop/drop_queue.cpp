#include "drop_queue.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "sfnt/path_text.h"

namespace app::desktop {

namespace {

bool names_folder(const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(sfnt::path_from_utf8(path), error);
  });
}

} // namespace

struct DropQueue::Shared {
  struct Drop {
    std::vector<std::string> paths;
    bool folder = false; // counted in folder_searches
  };
  struct Searched {
    Dropped dropped;
    bool folder = false;
  };
  Walk walk;
  std::mutex mutex; // guards all below
  Wake wake;        // cleared when the queue goes
  std::atomic<bool> stop = false;
  bool searching = false; // a thread runs
  std::deque<Drop> waiting;
  std::deque<Searched> finished; // empty ones only when counted
};

DropQueue::DropQueue(Wake wake, Walk walk) : m_shared(std::make_shared<Shared>()) {
  m_shared->wake = std::move(wake);
  m_shared->walk = walk ? std::move(walk)
                        : [](const std::vector<std::string>& paths, const std::atomic<bool>& stop) {
                            return dropped_paths(paths, &stop);
                          };
}

DropQueue::~DropQueue() {
  const std::lock_guard lock(m_shared->mutex);
  m_shared->stop = true;
  m_shared->wake = nullptr;
  m_shared->waiting.clear();
}

void DropQueue::note_drag(std::vector<std::string> uris) {
  m_dragged = std::move(uris);
}

void DropQueue::forget_drag() {
  m_dragged.clear();
}

bool DropQueue::drop_dragged() {
  std::vector<std::string> paths = local_paths(std::exchange(m_dragged, {}));
  if (!names_local_files(paths)) {
    return false;
  }
  add(std::move(paths));
  return true;
}

void DropQueue::add(std::vector<std::string> paths) {
  const bool folder = names_folder(paths);
  m_folder_searches += folder ? 1 : 0;
  const std::lock_guard lock(m_shared->mutex);
  m_shared->waiting.push_back({std::move(paths), folder});
  if (!m_shared->searching) {
    // One thread at a time takes the drops in turn, which keeps their order;
    // it is not joined, so that closing the window never waits for a search.
    std::thread(search, m_shared).detach(); // it starts once the lock is let go
    m_shared->searching = true;
  }
}

std::vector<Dropped> DropQueue::take_finished() {
  const std::lock_guard lock(m_shared->mutex);
  std::vector<Dropped> finished;
  for (auto& searched : m_shared->finished) {
    m_folder_searches -= searched.folder ? 1 : 0;
    if (!searched.dropped.empty()) {
      finished.push_back(std::move(searched.dropped));
    }
  }
  m_shared->finished.clear();
  return finished;
}

void DropQueue::search(std::shared_ptr<Shared> shared) {
  std::unique_lock lock(shared->mutex);
  while (!shared->stop && !shared->waiting.empty()) {
    const auto drop = std::move(shared->waiting.front());
    shared->waiting.pop_front();
    lock.unlock();
    Dropped dropped;
    try {
      dropped = shared->walk(drop.paths, shared->stop);
    } catch (const std::exception& e) {
      std::cerr << "Bırakılan dosyalar alınamadı: " << e.what() << '\n';
    }
    lock.lock();
    if (shared->stop) {
      break;
    }
    if (dropped.empty() && !drop.folder) {
      continue; // nothing there any more, or nothing could be read
    }
    // A counted drop comes back even so: the window stops saying it searches.
    shared->finished.push_back({std::move(dropped), drop.folder});
    // Under the lock, so that no wake comes once the queue has gone.
    if (shared->wake) {
      shared->wake();
    }
  }
  shared->searching = false;
}

} // namespace app::desktop
