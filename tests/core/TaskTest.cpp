/*
 * Drives coroutine Tasks by hand and then the MainLoop's posts and timers. A Gate keeps the handle
 * of the coroutine suspended on it until the test calls Open, which resumes the chain on the spot,
 * so the expectations after it already see the outcome. The fixture gathers errors sent to Log,
 * which tells an exception that escaped a detached task from one its awaiter caught. Tests of
 * freed frames count the live objects those frames hold.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/Task.h"

namespace vantry::core {
namespace {

// An awaitable the test completes by hand, standing in for a network completion.
struct Gate {
  coro::coroutine_handle<> waiter;
  int value = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> h) { waiter = h; }
  int await_resume() const { return value; }
  void Open(int v) {
    value = v;
    // A coroutine must already be waiting, as resuming a null handle is undefined. The value is
    // stored first because await_resume reads it during this call, and the handle is taken out
    // first so that a coroutine awaiting the gate again can store a new one.
    std::exchange(waiter, {}).resume();
  }
};

Task<int> Twice(Gate& gate) { co_return 2 * co_await gate; }
Task<int> Immediate(int v) { co_return v; }
Task<void> Throws(Gate& gate) {
  co_await gate;
  throw std::runtime_error("boom in task");
}

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The receiver captures this, so TearDown has to remove it before the fixture is destroyed.
    id = Log::AddReceiver([this](const std::string& text, const std::string&, LogLevel level) {
      if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
    });
  }
  void TearDown() override { Log::RemoveReceiver(id); }
  std::vector<std::string> errors;
  Log::ReceiverId id = 0;
};

TEST_F(TaskTest, RunsEagerlyUpToItsFirstSuspension) {
  bool ran = false;
  Gate gate;
  // The lambda captures nothing: its closure is gone after this statement while the coroutine is
  // still suspended, so the state comes in as parameters, which the frame keeps.
  auto task = [](bool& flag, Gate& g) -> Task<int> {
    flag = true;
    co_return co_await g;
  }(ran, gate);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(task.IsDone());
  gate.Open(7);
  ASSERT_TRUE(task.IsDone());
  EXPECT_EQ(task.Result(), 7);
}

TEST_F(TaskTest, AwaitingChainsResults) {
  Gate gate;
  int seen = 0;
  auto outer = [](Gate& g, int& out) -> Task<void> { out = co_await Twice(g) + co_await Immediate(1); }(gate, seen);
  // Twice gives 2 * 20 = 40 and Immediate adds 1, hence 41.
  gate.Open(20);
  EXPECT_TRUE(outer.IsDone());
  EXPECT_EQ(seen, 41);
}

TEST_F(TaskTest, DetachedTaskRunsOnAndLogsItsEscapingException) {
  Gate gate;
  StartDetached(Throws(gate));
  EXPECT_TRUE(errors.empty());
  gate.Open(0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "boom in task");
}

TEST_F(TaskTest, AwaitedExceptionReachesTheAwaiterAndIsNotLogged) {
  Gate gate;
  std::string caught;
  auto outer = [](Gate& g, std::string& out) -> Task<void> {
    try {
      co_await Throws(g);
    } catch (const std::exception& e) {
      out = e.what();
    }
  }(gate, caught);
  gate.Open(0);
  EXPECT_EQ(caught, "boom in task");
  EXPECT_TRUE(errors.empty());
}

// Counts its live copies: a frame that is freed destroys the one it holds.
struct Witness {
  int* alive;
  explicit Witness(int* a) : alive(a) { ++*alive; }
  // Declaring this copy constructor suppresses the implicit move, so a Witness moved into a frame
  // is counted too.
  Witness(const Witness& o) : alive(o.alive) { ++*alive; }
  ~Witness() { --*alive; }
};

TEST_F(TaskTest, WaitingDetachedTasksAreFreedAtTheEndWithTheTasksTheyAwait) {
  int alive = 0;
  Gate never, opened;
  auto inner = [](Witness w, Gate& g) -> Task<int> { co_return co_await g + (w.alive ? 0 : 1); };
  auto outer = [inner](Witness w, Gate& g) -> Task<int> { co_return co_await inner(w, g); };
  StartDetached(outer(Witness(&alive), never));  // waits for good: an answer that never comes
  StartDetached(outer(Witness(&alive), opened));
  // Both chains are alike and still waiting, so half the count belongs to each, however many
  // copies a call makes.
  const int perChain = alive / 2;  // copies in the outer frame and in the inner one
  ASSERT_GT(perChain, 0);
  opened.Open(1);  // one that finishes frees itself and is not met again
  EXPECT_EQ(alive, perChain);
  EXPECT_EQ(DestroyWaitingTasks(), 2u);  // the outer frame, then the inner one it was awaiting
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(DestroyWaitingTasks(), 0u);
}

TEST(MainLoopTest, DispatcherRunsPostsFromOtherThreadsInOrderOnTheLoop) {
  MainLoop loop;
  std::vector<int> seen;
  std::thread producer([&] {
    // The posts run inside RunOnce on the test's own thread, after the join, so seen needs no
    // lock.
    for (int i = 0; i < 100; ++i) loop.GetDispatcher().Post([&seen, i] { seen.push_back(i); });
  });
  producer.join();
  EXPECT_TRUE(seen.empty()) << "nothing runs before the loop drains";
  loop.RunOnce(0);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(MainLoopTest, TimersFireWhenTheClockPassesThem) {
  MainLoop loop;
  std::vector<int> fired;
  loop.After(0.5, [&] { fired.push_back(2); });
  // Registered second but due first: when one pass finds both timers due, they must fire by due
  // time.
  loop.After(0.1, [&] { fired.push_back(1); });
  loop.RunOnce(0.05);
  EXPECT_TRUE(fired.empty());
  loop.RunOnce(1.0);
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace vantry::core
