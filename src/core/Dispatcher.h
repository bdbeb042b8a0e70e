#pragma once
// Dispatcher: hands work from other threads (the websocket client's) to the main thread.
// Post is thread-safe; Drain runs on the main thread once a frame and runs the actions in posting order.
// Actions posted while a drain runs wait for the next drain.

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

 private:
  mutable std::mutex _mutex;
  std::vector<Action> _queue;
};

}  // namespace vantry::core
