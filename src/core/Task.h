#pragma once
// Task<T>: an eager, awaitable coroutine, the application's form of an asynchronous operation.
//
// A task runs synchronously up to its first suspension, like an async method. Awaiting it resumes the
// awaiting coroutine when it completes, on the thread that completes it; every completion source of this
// application (HTTP polling, the dispatcher, routines) runs on the main thread, so results resume there.
//
// Dropping a Task that has not completed detaches it ("start without waiting"): it runs on and frees itself
// when done. An exception that escapes a task nobody awaits is logged at error level (which also shows a
// notice). @warning Awaiting a task from a thread other than the main thread is undefined.

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/Coroutine.h"

namespace vantry::core {

// Logs an exception that escaped a task nobody awaited.
void LogUnobservedTaskException(const std::exception_ptr& error);

// Destroys the frames of detached tasks that are still waiting (for an answer, a timer, a wallet app …)
// and, in turn, of the tasks they were awaiting. For the end of the process only, once nothing can resume
// them any more: what they wait on may still hold their handles. Returns how many frames it destroyed.
std::size_t DestroyWaitingTasks();

template <class T>
class Task;

namespace detail {

// The frames of detached tasks that have not finished (any thread; guarded).
void RememberDetached(void* frame);
void ForgetDetached(void* frame);

struct TaskPromiseBase {
  coro::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool detached = false;  // the Task object is gone; the frame frees itself at the end
  bool observed = false;  // someone took the result (or the exception)

  coro::suspend_never initial_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }

  template <class Promise>
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    coro::coroutine_handle<> await_suspend(coro::coroutine_handle<Promise> self) noexcept {
      Promise& p = self.promise();
      if (p.continuation) return p.continuation;
      if (p.detached) {
        ForgetDetached(self.address());
        if (p.error) LogUnobservedTaskException(p.error);
        self.destroy();
      }
      return coro::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
};

template <class T>
struct TaskPromise : TaskPromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T Take() {
    observed = true;
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  Task<void> get_return_object() noexcept;
  FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void Take() {
    observed = true;
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = coro::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : _handle(h) {}
  Task(Task&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Release();
      _handle = std::exchange(other._handle, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Release(); }

  bool Valid() const { return static_cast<bool>(_handle); }
  // True once the coroutine has returned or thrown.
  bool IsDone() const { return !_handle || _handle.done(); }

  // The result of a completed task; rethrows its exception. @warning Only when IsDone().
  decltype(auto) Result() { return _handle.promise().Take(); }

  // Starts without waiting: the task runs on and logs an exception nobody catches.
  void Detach() && { Release(); }

  bool await_ready() const noexcept { return IsDone(); }
  void await_suspend(coro::coroutine_handle<> awaiting) noexcept { _handle.promise().continuation = awaiting; }
  decltype(auto) await_resume() { return _handle.promise().Take(); }

 private:
  void Release() {
    if (!_handle) return;
    if (_handle.done()) {
      auto& p = _handle.promise();
      if (p.error && !p.observed) LogUnobservedTaskException(p.error);
      _handle.destroy();
    } else {
      _handle.promise().detached = true;
      detail::RememberDetached(_handle.address());
    }
    _handle = {};
  }

  Handle _handle;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(coro::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(coro::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

// Starts a task without waiting for it (a button handler's "start").
template <class T>
void StartDetached(Task<T> task) {
  std::move(task).Detach();
}

}  // namespace vantry::core
