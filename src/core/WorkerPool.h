#pragma once
// WorkerPool: a few threads for CPU work that would stall a frame (decoding, resizing and encoding images).
// `Run(job)` hands the job to a worker and resumes the awaiting coroutine on the main thread, through the
// loop's dispatcher (whose post wakes the loop between frames). A pool of size 0 runs every job at once on
// the calling thread: the browser build, which has one thread, and tests that want one.
//
// Jobs must not touch scene objects, the preference store, the log's receivers or anything else of the
// main thread; they get their inputs by value and return their outputs. An exception a job throws is
// rethrown to the awaiting coroutine. Jobs run in submission order per worker, in no order overall.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/Coroutine.h"
#include "core/MainLoop.h"
#include "core/Task.h"

namespace vantry::core {

class WorkerPool {
 public:
  // `threads` workers (0: inline); completions go through `loop`'s dispatcher.
  explicit WorkerPool(std::size_t threads, MainLoop& loop = MainLoop::Main());
  // Finishes the jobs already queued, then joins the workers. @warning Awaiting coroutines of jobs that
  // finish during destruction are resumed only if the loop still drains.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The pool of this process, made on first use with DefaultSize() threads. Main thread.
  static WorkerPool& Default();
  // The size Default() gets: the setting if one was given, else up to 4 threads, one core left for the
  // main thread; 0 where the build has no threads.
  static std::size_t DefaultSize();
  // Sets the size of the pool Default() makes; only before its first use.
  static void SetDefaultSize(std::size_t threads);

  std::size_t Size() const { return _threads.size(); }

  // Runs `job` off the main thread and yields its result on the main thread.
  template <class T>
  Task<T> Run(std::function<T()> job);

 private:
  template <class T>
  struct Awaiter;
  void Submit(std::function<void()> job);
  void Work();

  MainLoop& _loop;
  std::mutex _mutex;
  std::condition_variable _ready;
  std::deque<std::function<void()>> _jobs;
  bool _stopping = false;
  std::vector<std::thread> _threads;
};

template <class T>
struct WorkerPool::Awaiter {
  WorkerPool& pool;
  std::function<T()> job;
  std::optional<T> value;
  std::exception_ptr error;
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> h) {
    pool.Submit([this, h] {
      try {
        value.emplace(job());
      } catch (...) {
        error = std::current_exception();
      }
      pool._loop.GetDispatcher().Post([h] {
        coro::coroutine_handle<> resumed = h;
        resumed.resume();
      });
    });
  }
  T await_resume() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <class T>
Task<T> WorkerPool::Run(std::function<T()> job) {
  static_assert(!std::is_void_v<T>, "a job yields a value");
  if (_threads.empty()) co_return job();
  Awaiter<T> awaiter{*this, std::move(job), std::nullopt, nullptr};
  co_return co_await awaiter;
}

}  // namespace vantry::core
