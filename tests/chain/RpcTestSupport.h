#pragma once
// What the RPC and streaming client tests share: a main loop with its own HTTP client, driving tasks to
// completion, waiting for conditions in real time, and a dev node per test suite.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "../support/DevNodeProcess.h"
#include "chain/Keypair.h"
#include "chain/RpcClient.h"
#include "core/CurlTransport.h"
#include "core/HttpClient.h"
#include "core/MainLoop.h"

namespace vantry::chain::test {

class RpcLoop {
 public:
  explicit RpcLoop(core::HttpSettings settings = {}) : http(std::make_unique<core::CurlTransport>(settings), loop) {}

  // Runs the loop until `task` is done (at most `seconds` of real time) and returns its result.
  template <class T>
  T Run(core::Task<T> task, double seconds = 15) {
    Until([&] { return task.IsDone(); }, seconds);
    EXPECT_TRUE(task.IsDone()) << "the task did not finish within " << seconds << " s";
    if (!task.IsDone()) {
      std::move(task).Detach();  // an unfinished exchange: the test has failed; give it a failure to read
      return T{};
    }
    return task.Result();
  }

  // Runs the loop until `condition` holds or `seconds` pass; whether it held.
  bool Until(const std::function<bool()>& condition, double seconds = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      loop.RunOnce(std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  core::MainLoop loop;
  core::HttpClient http;

 private:
  std::chrono::steady_clock::time_point _started = std::chrono::steady_clock::now();  // the loop's clock
};

// A dev node shared by the tests of one suite, with its faults cleared before each test.
template <const char* Flag>
class DevNodeSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> flags;
    if (Flag[0]) flags.push_back(Flag);
    node = std::make_unique<testing::DevNodeProcess>(flags);
  }
  static void TearDownTestSuite() { node.reset(); }
  void SetUp() override { node->AdminCall("POST", "/admin/faults/clear"); }

  // Funds a fresh keypair through an airdrop and waits until the airdrop is finalized.
  Keypair FundedKeypair(std::uint64_t lamports) {
    Keypair keypair = Keypair::Generate();
    auto airdrop = rpc.Run(client.RequestAirdrop(keypair.PublicKey(), Lamports(lamports)));
    EXPECT_TRUE(airdrop.Ok()) << airdrop.reason;
    if (airdrop.Ok()) WaitForLevel(*airdrop.result, Commitment::Finalized);
    return keypair;
  }

  // Polls the signature's status until it reaches `level`; the levels seen on the way, in order.
  std::vector<std::string> WaitForLevel(const Signature& signature, Commitment level, double seconds = 15) {
    std::vector<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<Signature> one{signature};
      auto statuses = rpc.Run(client.GetSignatureStatuses(one));
      if (statuses.Ok() && statuses.result->value.size() == 1 && statuses.result->value[0]) {
        const SignatureStatus& status = *statuses.result->value[0];
        if (seen.empty() || seen.back() != status.confirmationStatus) seen.push_back(status.confirmationStatus);
        if (status.Level() && *status.Level() >= level) return seen;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the signature did not reach " << CommitmentName(level);
    return seen;
  }

  void Fault(const std::string& json) { node->AdminCall("POST", "/admin/fault", json); }

  static inline std::unique_ptr<testing::DevNodeProcess> node;
  RpcLoop rpc;
  RpcClient client{node->Rpc(), rpc.http};
};

inline constexpr char DefaultNode[] = "";
inline constexpr char LegacyNode[] = "--legacy-rpc";

}  // namespace vantry::chain::test
