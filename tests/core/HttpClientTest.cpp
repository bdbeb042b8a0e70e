/*
 * Sends real requests through HttpClient and CurlTransport to a loopback server, with the test
 * itself turning the MainLoop. A request is a task that completes only while the loop runs: Run
 * steps it with RunOnce until the answer is there, while later tests use Idle, which also waits
 * for network traffic and posted work. Tests that need other limits change settings before they
 * build the transport from it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "../support/LoopbackHttpServer.h"
#include "core/CurlTransport.h"
#include "core/HttpClient.h"

namespace vantry::core {
namespace {

using vantry::testing::LoopbackHttpServer;
using vantry::testing::TestRequest;
using vantry::testing::TestResponse;

class HttpClientTest : public ::testing::Test {
 protected:
  HttpResponse Run(Task<HttpResponse> task) {
    // Ten seconds bound a request that never finishes, so it is reported as a failure instead of
    // hanging the run. The check below is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) {
      loop.RunOnce(0);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(task.IsDone());
    return task.Result();
  }
  // Each client is a local of its test body and is therefore destroyed before these members.
  LoopbackHttpServer server;
  MainLoop loop;
  HttpSettings settings;
};

TEST_F(HttpClientTest, AnswersCarryStatusAndBodyAndReuseTheConnection) {
  server.On("/doc", [](const TestRequest&) { return TestResponse{200, "{\"a\":1}"}; });
  server.On("/missing", [](const TestRequest&) { return TestResponse{404, "nope"}; });
  server.On("/echo", [](const TestRequest& r) { return TestResponse{200, r.method + ":" + r.body}; });
  HttpClient client(std::make_unique<CurlTransport>(settings), loop);
  auto ok = Run(client.Get(server.Url("/doc")));
  EXPECT_TRUE(ok.Succeeded());
  EXPECT_EQ(ok.body, "{\"a\":1}");
  auto missing = Run(client.Get(server.Url("/missing")));
  // Any HTTP answer counts as arrived, even a 404; success also depends on the status.
  EXPECT_TRUE(missing.Arrived());
  EXPECT_FALSE(missing.Succeeded());
  EXPECT_EQ(missing.status, 404);
  auto echo = Run(client.PostJson(server.Url("/echo"), "[1]"));
  EXPECT_EQ(echo.body, "POST:[1]");
  // The three requests ran one after another, so each could take over the connection the previous
  // one had finished with.
  EXPECT_EQ(server.Connections(), 1) << "keep-alive reuses one connection";
}

TEST_F(HttpClientTest, FailuresAreValuesWithAReason) {
  server.On("/slow", [](const TestRequest&) {
    TestResponse r{200, "late"};
    r.delayMs = 1500;
    return r;
  });
  server.On("/big", [](const TestRequest&) { return TestResponse{200, std::string(5000, 'x')}; });
  server.On("/drop", [](const TestRequest&) {
    TestResponse r;
    r.closeWithoutAnswer = true;
    return r;
  });
  // Both limits are well inside what the handlers do: 0.3 s against a delay of 1.5 s, and 1000
  // bytes against a body of 5000.
  settings.timeoutSeconds = 0.3;
  settings.maxResponseBytes = 1000;
  HttpClient client(std::make_unique<CurlTransport>(settings), loop);
  // reasonPart is searched for within the error text. "imeout" leaves out the first letter so that
  // either capitalisation matches.
  struct Case {
    std::string url;
    std::string reasonPart;
  };
  const Case cases[] = {
      {server.Url("/slow"), "imeout"},
      {server.Url("/big"), "larger than 1000 bytes"},
      {server.Url("/drop"), ""},
      {"file:///etc/passwd", "only http and https"},
      {"ftp://127.0.0.1/x", "only http and https"},
      {"http://127.0.0.1:1/closed", ""},
  };
  for (const Case& c : cases) {
    auto r = Run(client.Get(c.url));
    EXPECT_FALSE(r.Arrived()) << c.url;
    EXPECT_EQ(r.status, 0) << c.url;
    EXPECT_NE(r.error.find(c.reasonPart), std::string::npos) << c.url << ": " << r.error;
  }
}

// A chain of requests, each started by the previous one's continuation.
Task<int> Chain(HttpClient& client, std::string url, int count) {
  // Only one request is in flight at a time, since the next Get waits for the previous answer. url
  // is taken by value because the coroutine outlives the caller's temporary string; client is a
  // reference and must outlive the task.
  int answered = 0;
  for (int i = 0; i < count; ++i)
    if ((co_await client.Get(url)).Succeeded()) ++answered;
  co_return answered;
}

TEST_F(HttpClientTest, BetweenFramesAChainOfAwaitedRequestsCostsRoundTripsNotFrames) {
  server.On("/ping", [](const TestRequest&) { return TestResponse{200, "pong"}; });
  HttpClient client(std::make_unique<CurlTransport>(settings), loop);
  auto chain = Chain(client, server.Url("/ping"), 30);
  // One frame's idle time: with the network waited on, every link completes inside it.
  loop.Idle(0.5);
  // 30 requests in 0.5 s leave under 17 ms for each, so a loop that slept between answers instead
  // of waking on network traffic would run out of time.
  ASSERT_TRUE(chain.IsDone()) << "30 requests in one idle period";
  EXPECT_EQ(chain.Result(), 30);
}

TEST_F(HttpClientTest, WorkPostedFromAnotherThreadEndsTheWaitAtOnce) {
  // Without a transport there is no network to wait on, so both ways of waiting have to be woken
  // by a post.
  for (bool withTransport : {false, true}) {
    MainLoop own;
    std::unique_ptr<HttpClient> client;
    if (withTransport) client = std::make_unique<HttpClient>(std::make_unique<CurlTransport>(settings), own);
    const auto start = std::chrono::steady_clock::now();
    // Stays at -1 if the posted work never runs, which then fails the lower bound.
    double ranAfter = -1;
    std::thread poster([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      own.GetDispatcher().Post(
          [&] { ranAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
    });
    own.Idle(1.2);
    poster.join();
    // The work is posted after about 50 ms. The lower bound allows for some timer slack, and the
    // upper one is half of the 1.2 s wait, so work that ran only when the wait ended would fail.
    EXPECT_GE(ranAfter, 0.04) << withTransport;
    EXPECT_LT(ranAfter, 0.6) << "run when posted, not at the end of the wait; transport " << withTransport;
  }
}

TEST_F(HttpClientTest, ConnectionsToOneHostAreLimitedAndTheRestQueue) {
  server.On("/slow", [](const TestRequest&) {
    TestResponse r{200, "late"};
    r.delayMs = 150;
    return r;
  });
  settings.maxConnectionsPerHost = 3;
  HttpClient client(std::make_unique<CurlTransport>(settings), loop);
  std::vector<Task<HttpResponse>> requests;
  // All seven are started before the loop turns. With three connections they go in rounds of 3, 3
  // and 1, about 450 ms in total.
  for (int i = 0; i < 7; ++i) requests.push_back(client.Get(server.Url("/slow")));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto allDone = [&] {
    for (auto& r : requests)
      if (!r.IsDone()) return false;
    return true;
  };
  while (!allDone() && std::chrono::steady_clock::now() < deadline) loop.Idle(0.02);
  // Has to stop the test on failure, because the results below may be read only from finished
  // tasks.
  ASSERT_TRUE(allDone());
  for (auto& r : requests) EXPECT_TRUE(r.Result().Succeeded());
  // More than three would break the limit; fewer would mean the allowed connections were not used
  // in parallel.
  EXPECT_EQ(server.Connections(), 3) << "queued requests wait for one of the three connections";
}

}  // namespace
}  // namespace vantry::core
