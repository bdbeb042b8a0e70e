#include "core/Task.h"

#include <mutex>
#include <unordered_set>

#include "core/Log.h"

namespace vantry::core {

namespace {

struct DetachedFrames {
  std::mutex mutex;
  std::unordered_set<void*> frames;
};

// Never destroyed: tasks may detach or finish during static destruction.
DetachedFrames& Detached() {
  static auto* frames = new DetachedFrames;
  return *frames;
}

}  // namespace

namespace detail {

void RememberDetached(void* frame) {
  auto& d = Detached();
  std::lock_guard lock(d.mutex);
  d.frames.insert(frame);
}

void ForgetDetached(void* frame) {
  auto& d = Detached();
  std::lock_guard lock(d.mutex);
  d.frames.erase(frame);
}

}  // namespace detail

std::size_t DestroyWaitingTasks() {
  std::size_t destroyed = 0;
  auto& d = Detached();
  for (;;) {
    void* frame = nullptr;
    {
      std::lock_guard lock(d.mutex);
      if (d.frames.empty()) break;
      frame = *d.frames.begin();
      d.frames.erase(d.frames.begin());
    }
    // Its locals go with it, among them the tasks it was awaiting: those detach and are met next.
    coro::coroutine_handle<>::from_address(frame).destroy();
    ++destroyed;
  }
  return destroyed;
}

void LogUnobservedTaskException(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Exception(e.what());
  } catch (...) {
    Log::Exception("unknown exception in a task");
  }
}

}  // namespace vantry::core
