#pragma once
// MainLoop: the main-thread pieces the engine drives once a frame: network completions (every registered
// poller), the dispatcher queue and real-time timers. Time is the loop's own clock in seconds, advanced by
// the driver (real time on the desktop, fixed 1/60 s steps in headless runs), so tests stay deterministic.
//
// Between frames a desktop driver calls Idle instead of sleeping: it blocks on the waiter (the HTTP
// transport's sockets) and runs network completions and dispatcher actions as they come, so a chain of
// awaited requests costs round trips, not frames. A browser driver never calls it: its fetch callbacks
// complete requests as they arrive.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "core/Coroutine.h"
#include "core/Dispatcher.h"
#include "core/Task.h"

namespace vantry::core {

class MainLoop {
 public:
  using Poller = std::function<void()>;
  using PollerId = int;

  MainLoop();

  // The loop of this process. Main thread only.
  static MainLoop& Main();

  Dispatcher& GetDispatcher() { return _dispatcher; }

  PollerId AddPoller(Poller poller);
  void RemovePoller(PollerId id);

  // Runs `action` on the main thread once the loop's clock has advanced `seconds`.
  void After(double seconds, std::function<void()> action);
  // Awaitable form of After. Unscaled loop time: not frozen by the game's time scale.
  Task<void> Delay(double seconds);

  // One pass: pollers, dispatcher, due timers. `now` is the loop clock in seconds.
  void RunOnce(double now);
  double Now() const { return _now; }

  // What Idle blocks on: `wait(seconds)` returns after at most that long, early when there is news;
  // `wake()` (any thread) ends a wait. One waiter at a time; a second registration is ignored (its
  // source is still polled every pass). Returns whether it became the waiter. Main thread.
  bool SetWaiter(const void* owner, std::function<void(double)> wait, std::function<void()> wake);
  void ClearWaiter(const void* owner);
  // Real seconds to spend before the next frame: pollers and dispatcher actions run as their work arrives;
  // timers wait for RunOnce. Main thread; never where the main thread may not block (the browser).
  void Idle(double seconds);
  // Ends an Idle early (the dispatcher calls it when an action is posted). Any thread.
  void Wake();

 private:
  void RunPollers();

  struct Timer {
    double due;
    std::function<void()> action;
  };
  Dispatcher _dispatcher;
  std::vector<std::pair<PollerId, Poller>> _pollers;
  std::vector<Timer> _timers;
  PollerId _nextPoller = 1;
  double _now = 0;
  // The waiter, guarded by _waitMutex (Wake reads it from other threads).
  std::mutex _waitMutex;
  std::condition_variable _woken;
  bool _wakeRequested = false;
  const void* _waiterOwner = nullptr;
  std::function<void(double)> _wait;
  std::function<void()> _wake;
};

}  // namespace vantry::core
