/*
 * Runs queued jobs on a fixed set of threads sharing one queue, guarded by a mutex. Run, in the
 * header, wraps each job so that it stores its outcome and then posts the coroutine's resumption
 * to the loop. Destruction raises a flag and joins the workers once they have emptied the queue.
 */
#include "core/WorkerPool.h"

#include <algorithm>
#include <memory>

namespace vantry::core {

namespace {
std::optional<std::size_t>& ChosenSize() {
  static std::optional<std::size_t> size;
  return size;
}
}  // namespace

WorkerPool::WorkerPool(std::size_t threads, MainLoop& loop) : _loop(loop) {
  for (std::size_t i = 0; i < threads; ++i) _threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(_mutex);
    // Set under the lock, so a worker between testing its condition and going to sleep cannot miss
    // the notification.
    _stopping = true;
  }
  _ready.notify_all();
  for (auto& t : _threads) t.join();
}

WorkerPool& WorkerPool::Default() {
  static WorkerPool pool(DefaultSize());
  return pool;
}

std::size_t WorkerPool::DefaultSize() {
  if (ChosenSize()) return *ChosenSize();
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return 0;
#else
  const std::size_t cores = std::thread::hardware_concurrency();
  // Eight cores give 4 threads and three give 2; a single core, or a count reported as 0, gives 1.
  return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
#endif
}

void WorkerPool::SetDefaultSize(std::size_t threads) { ChosenSize() = threads; }

void WorkerPool::Submit(std::function<void()> job) {
  {
    std::lock_guard lock(_mutex);
    _jobs.push_back(std::move(job));
  }
  _ready.notify_one();
}

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(_mutex);
      _ready.wait(lock, [this] { return _stopping || !_jobs.empty(); });
      if (_jobs.empty()) return;  // stopping, and nothing left
      job = std::move(_jobs.front());
      _jobs.pop_front();
    }
    // Runs unlocked, so other workers can take jobs and Submit does not wait for this one to end.
    job();
  }
}

}  // namespace vantry::core
