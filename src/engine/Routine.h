#pragma once
// Routine: a resumable procedure that belongs to a component and is advanced by the scene once a frame,
// after the frame updates. It starts at once when started (running up to its first wait) and then waits
// for one of:
//   co_await WaitSeconds{2.5f};      seconds of scaled game time (frozen at time scale 0)
//   co_await NextFrame{};            the next frame
//   co_await WaitUntil{predicate};   a condition, tested once a frame from the next frame on
//   co_await OtherRoutine();         another routine, run as part of this one
//   co_await someTask;               a core::Task, tested once a frame; yields its result
// A routine stops when its component's object is deactivated or destroyed, or when it is stopped by its
// handle; its frame is destroyed then, with everything it owns (a Task it awaited runs on detached).
// @warning Locals that reference scene objects may dangle after the awaited wait if those objects were
// destroyed meanwhile; re-check what you hold after each wait.

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "core/Coroutine.h"
#include "core/Task.h"
#include "engine/Time.h"

namespace vantry::engine {

struct WaitSeconds {
  float seconds;
};
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> condition;
};

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct SecondsLeft {
    float remaining;
  };
  struct Frame {};
  struct Until {
    std::function<bool()> condition;
  };
  struct Child {
    std::unique_ptr<Routine> routine;
  };
  using Wait = std::variant<std::monostate, SecondsLeft, Frame, Until, Child>;

  struct promise_type {
    Wait wait;
    long frameSet = 0;  // frame in which the current wait began; it is not counted
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    struct SetWait {
      promise_type& promise;
      Wait wait;
      bool await_ready() const noexcept { return false; }
      void await_suspend(coro::coroutine_handle<>) {
        promise.wait = std::move(wait);
        promise.frameSet = Time::FrameCount();
      }
      void await_resume() const noexcept {}
    };
    SetWait await_transform(WaitSeconds w) { return {*this, SecondsLeft{w.seconds}}; }
    SetWait await_transform(NextFrame) { return {*this, Frame{}}; }
    SetWait await_transform(WaitUntil w) { return {*this, Until{std::move(w.condition)}}; }

    struct ChildAwaiter {
      promise_type& promise;
      std::unique_ptr<Routine> child;
      bool await_ready() {
        // The child runs at once up to its first wait; one that finishes then does not suspend the parent.
        return child->Step(0);
      }
      void await_suspend(coro::coroutine_handle<>) {
        promise.wait = Child{std::move(child)};
        promise.frameSet = Time::FrameCount();
      }
      void await_resume() {
        if (child && child->Error()) std::rethrow_exception(child->Error());
        if (auto* c = std::get_if<Child>(&promise.wait); c && c->routine && c->routine->Error())
          std::rethrow_exception(c->routine->Error());
      }
    };
    ChildAwaiter await_transform(Routine child) { return {*this, std::make_unique<Routine>(std::move(child))}; }

    // Waits for a task, tested once a frame; `Holder` is a reference to a task the routine keeps, or the
    // task itself when it was a temporary (kept alive here for the length of the wait).
    template <class T, class Holder>
    struct TaskAwaiter {
      promise_type& promise;
      Holder task;
      bool await_ready() const noexcept { return task.IsDone(); }
      void await_suspend(coro::coroutine_handle<>) {
        core::Task<T>* t = &task;
        promise.wait = Until{[t] { return t->IsDone(); }};
        promise.frameSet = Time::FrameCount();
      }
      decltype(auto) await_resume() { return task.Result(); }
    };
    template <class T>
    TaskAwaiter<T, core::Task<T>&> await_transform(core::Task<T>& task) {
      return {*this, task};
    }
    template <class T>
    TaskAwaiter<T, core::Task<T>> await_transform(core::Task<T>&& task) {
      return {*this, std::move(task)};
    }
  };

  Routine() = default;
  explicit Routine(Handle h) : _handle(h) {}
  Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (_handle) _handle.destroy();
      _handle = std::exchange(o._handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (_handle) _handle.destroy();
  }

  bool Valid() const { return static_cast<bool>(_handle); }
  bool Done() const { return !_handle || _handle.done(); }
  std::exception_ptr Error() const { return _handle ? _handle.promise().error : nullptr; }

  // Advances the routine by one frame of `dt` scaled seconds; the first call runs it up to its first wait.
  // Returns true once it has finished (also by an exception, see Error()).
  bool Step(float dt);

 private:
  bool Ready(float dt);
  Handle _handle;
  bool _started = false;
};

}  // namespace vantry::engine
