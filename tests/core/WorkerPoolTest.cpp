/*
 * Checks on which thread a WorkerPool job and its awaiting coroutine run, and how a job's
 * exception travels. The tests idle the MainLoop until the task is done, because the coroutine is
 * resumed from there when a worker ran the job.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/WorkerPool.h"

namespace vantry::core {
namespace {

// A job's thread, and the thread its awaiting coroutine resumed on.
Task<std::pair<std::thread::id, std::thread::id>> Where(WorkerPool& pool) {
  std::function<std::thread::id()> job = [] { return std::this_thread::get_id(); };
  std::thread::id ran = co_await pool.Run(std::move(job));
  co_return std::make_pair(ran, std::this_thread::get_id());
}

Task<int> Throwing(WorkerPool& pool) {
  std::function<int()> job = []() -> int { throw std::runtime_error("bad image"); };
  co_return co_await pool.Run(std::move(job));
}

TEST(WorkerPoolTest, JobsRunOffTheMainThreadAndResumeOnItOrInlineWithoutThreads) {
  for (std::size_t size : {0u, 3u}) {
    MainLoop loop;
    WorkerPool pool(size, loop);
    auto where = Where(pool);
    // The bound of 2000 passes of 0.005 s, about 10 s, turns a lost completion into a failure
    // instead of a hang.
    for (int i = 0; i < 2000 && !where.IsDone(); ++i) loop.Idle(0.005);
    ASSERT_TRUE(where.IsDone()) << size;
    auto [ran, resumed] = where.Result();
    EXPECT_EQ(resumed, std::this_thread::get_id()) << size;
    EXPECT_EQ(ran == std::this_thread::get_id(), size == 0) << size;
  }
}

TEST(WorkerPoolTest, AJobsExceptionReachesTheAwaitingCoroutine) {
  MainLoop loop;
  WorkerPool pool(2, loop);
  auto thrown = Throwing(pool);
  for (int i = 0; i < 2000 && !thrown.IsDone(); ++i) loop.Idle(0.005);
  ASSERT_TRUE(thrown.IsDone());
  // The job's exception is rethrown at the co_await, leaves the coroutine and comes out of Result.
  EXPECT_THROW(thrown.Result(), std::runtime_error);
}

}  // namespace
}  // namespace vantry::core
