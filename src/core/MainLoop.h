#pragma once
// MainLoop: the main-thread pieces the engine drives once a frame: network completions (every registered
// poller), the dispatcher queue and real-time timers. Time is the loop's own clock in seconds, advanced by
// the driver (real time on the desktop, fixed 1/60 s steps in headless runs), so tests stay deterministic.

#include <functional>
#include <vector>

#include "core/Coroutine.h"
#include "core/Dispatcher.h"
#include "core/Task.h"

namespace vantry::core {

class MainLoop {
 public:
  using Poller = std::function<void()>;
  using PollerId = int;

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

 private:
  struct Timer {
    double due;
    std::function<void()> action;
  };
  Dispatcher _dispatcher;
  std::vector<std::pair<PollerId, Poller>> _pollers;
  std::vector<Timer> _timers;
  PollerId _nextPoller = 1;
  double _now = 0;
};

}  // namespace vantry::core
