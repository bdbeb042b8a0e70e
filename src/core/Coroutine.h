#pragma once
// The one place that includes the coroutine support header: libstdc++ has <coroutine>, while the
// browser toolchain's libc++ 13 only has <experimental/coroutine>. Everything else uses `coro::`.

#if __has_include(<coroutine>)
#include <coroutine>
namespace vantry::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace vantry::coro
#else
#include <experimental/coroutine>
namespace vantry::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace vantry::coro
#endif
