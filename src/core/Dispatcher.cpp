/*
 * Swaps the queue out under the lock and runs the actions after releasing it, so an action may
 * itself call Post without deadlocking.
 */
#include "core/Dispatcher.h"

#include <exception>

#include "core/Log.h"

namespace vantry::core {

void Dispatcher::Post(Action action) {
  {
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(action));
  }
  if (_wake) _wake();
}

std::size_t Dispatcher::Drain() {
  std::vector<Action> batch;
  {
    std::lock_guard lock(_mutex);
    batch.swap(_queue);
  }
  for (auto& action : batch) {
    // Caught per action, so one that throws a std::exception does not stop the rest.
    try {
      action();
    } catch (const std::exception& e) {
      Log::Exception(e.what());
    }
  }
  return batch.size();
}

std::size_t Dispatcher::Pending() const {
  std::lock_guard lock(_mutex);
  return _queue.size();
}

}  // namespace vantry::core
