#pragma once
// Dispatcher: hands work from other threads (the websocket client's) to the main thread.
// Post is thread-safe; Drain runs on the main thread once a frame and runs the actions in posting order.
// Actions posted while a drain runs wait for the next drain. Each post calls the wake-up (the main loop's,
// which ends its wait between frames).

#include <functional>
#include <mutex>
#include <vector>

namespace vantry::core {

class Dispatcher {
 public:
  using Action = std::function<void()>;

  // Any thread.
  void Post(Action action);
  // Main thread only. Returns the number of actions run.
  std::size_t Drain();
  std::size_t Pending() const;
  // Called after every Post, on the posting thread; set once, before other threads post.
  void SetWake(std::function<void()> wake) { _wake = std::move(wake); }

 private:
  mutable std::mutex _mutex;
  std::vector<Action> _queue;
  std::function<void()> _wake;
};

}  // namespace vantry::core
