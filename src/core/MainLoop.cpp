/*
 * Drives pollers, dispatcher actions and timers from one thread, while Wake may come from others.
 * RunOnce sets the clock and runs all three; Idle repeats only the first two until its real-time
 * deadline, blocking between passes. The wait mutex guards the waiter and the wake flag, and
 * nothing else here is locked.
 */
#include "core/MainLoop.h"

#include <algorithm>
#include <chrono>

namespace vantry::core {

MainLoop::MainLoop() {
  _dispatcher.SetWake([this] { Wake(); });
}

MainLoop& MainLoop::Main() {
  static MainLoop loop;
  return loop;
}

MainLoop::PollerId MainLoop::AddPoller(Poller poller) {
  PollerId id = _nextPoller++;
  _pollers.emplace_back(id, std::move(poller));
  return id;
}

void MainLoop::RemovePoller(PollerId id) {
  std::erase_if(_pollers, [id](const auto& p) { return p.first == id; });
}

void MainLoop::After(double seconds, std::function<void()> action) {
  // The clock moves only in RunOnce, so a timer added during Idle counts from the last frame's
  // time: at 2.0, a delay of 0.5 is due at 2.5.
  _timers.push_back(Timer{_now + seconds, std::move(action)});
}

namespace {
struct DelayAwaiter {
  MainLoop& loop;
  double seconds;
  // Suspends even for a delay of zero, so the coroutine resumes from a later timer pass and not
  // inline.
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> h) {
    loop.After(seconds, [h]() mutable { h.resume(); });  // libc++ 13: resume is not const
  }
  void await_resume() const noexcept {}
};
}  // namespace

Task<void> MainLoop::Delay(double seconds) { co_await DelayAwaiter{*this, seconds}; }

void MainLoop::RunPollers() {
  auto pollers = _pollers;  // a poller may add or remove pollers
  for (auto& [id, poller] : pollers) poller();
}

bool MainLoop::SetWaiter(const void* owner, std::function<void(double)> wait, std::function<void()> wake) {
  std::lock_guard lock(_waitMutex);
  if (_waiterOwner) return false;
  _waiterOwner = owner;
  _wait = std::move(wait);
  _wake = std::move(wake);
  return true;
}

void MainLoop::ClearWaiter(const void* owner) {
  // Wake calls the waiter's function under this same mutex, so once this returns no such call is
  // still running. For the same reason that function must not call back into Wake, SetWaiter or
  // ClearWaiter.
  std::lock_guard lock(_waitMutex);
  if (_waiterOwner != owner) return;
  _waiterOwner = nullptr;
  _wait = nullptr;
  _wake = nullptr;
}

void MainLoop::Wake() {
  std::lock_guard lock(_waitMutex);
  _wakeRequested = true;
  if (_wake) _wake();
  _woken.notify_one();
}

void MainLoop::Idle(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    RunPollers();
    _dispatcher.Drain();
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left < 0.001) return;  // the waits count whole milliseconds
    std::function<void(double)> wait;
    {
      std::unique_lock lock(_waitMutex);
      // A wake that arrived during the pass above leads to another pass instead of a block. The
      // exchange comes first so the flag is cleared even when actions are pending.
      if (std::exchange(_wakeRequested, false) || _dispatcher.Pending() > 0) continue;
      if (!_wait) {
        _woken.wait_for(lock, std::chrono::duration<double>(left), [this] { return _wakeRequested; });
        continue;
      }
      // Copied so the wait runs unlocked; otherwise Wake would block on the mutex for the whole
      // wait.
      wait = _wait;
    }
    wait(left);
  }
}

void MainLoop::RunOnce(double now) {
  _now = now;
  RunPollers();
  _dispatcher.Drain();
  std::vector<Timer> due;
  // Timers not yet due stay in front; one due at exactly the current time counts as due.
  auto split = std::stable_partition(_timers.begin(), _timers.end(), [&](const Timer& t) { return t.due > _now; });
  std::move(split, _timers.end(), std::back_inserter(due));
  // Due timers leave the list before any runs, because an action may call After and grow it. A
  // timer added that way waits for the next RunOnce, even with zero seconds.
  _timers.erase(split, _timers.end());
  // The sort is stable, so timers due at the same moment run in the order they were added.
  std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
  for (auto& t : due) t.action();
}

}  // namespace vantry::core
