#include "core/MainLoop.h"

#include <algorithm>

namespace vantry::core {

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
  _timers.push_back(Timer{_now + seconds, std::move(action)});
}

namespace {
struct DelayAwaiter {
  MainLoop& loop;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> h) {
    loop.After(seconds, [h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};
}  // namespace

Task<void> MainLoop::Delay(double seconds) { co_await DelayAwaiter{*this, seconds}; }

void MainLoop::RunOnce(double now) {
  _now = now;
  auto pollers = _pollers;  // a poller may add or remove pollers
  for (auto& [id, poller] : pollers) poller();
  _dispatcher.Drain();
  std::vector<Timer> due;
  auto split = std::stable_partition(_timers.begin(), _timers.end(), [&](const Timer& t) { return t.due > _now; });
  std::move(split, _timers.end(), std::back_inserter(due));
  _timers.erase(split, _timers.end());
  std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
  for (auto& t : due) t.action();
}

}  // namespace vantry::core
