#pragma once
// NftDevNodeTest: the base fixture of the NFT suites that load from the dev node. One node per suite, with
// the gift collection and finality after 300 ms unless the suite starts it with its own flags. Before each
// test: a fresh data folder named after
// `folderPrefix`, the NFT test scene on that node, started, and the in-app wallet logged in with its
// airdrop's polling over, so request counts that follow belong to the test alone. After each test the
// node's faults are cleared, the scene goes, then the folder.
//
// Thread: the test's (the main loop's) only.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../support/DevNodeProcess.h"
#include "../support/TestFolder.h"
#include "NftTestScene.h"

namespace vantry::testing {

class NftDevNodeTest : public ::testing::Test {
 protected:
  explicit NftDevNodeTest(std::string folderPrefix) : _folderPrefix(std::move(folderPrefix)) {}

  static void SetUpTestSuite() { StartNode({"--gift", "--finalize-ms", "300"}); }
  // For a suite's own SetUpTestSuite, which hides the one above.
  static void StartNode(std::vector<std::string> flags) { node = new DevNodeProcess(std::move(flags)); }
  static void TearDownTestSuite() {
    delete node;
    node = nullptr;
  }

  void SetUp() override {
    dir = FreshTestFolder(_folderPrefix);
    scene = std::make_unique<NftTestScene>(dir, node->Rpc());
    runner = scene->runner.get(), rpc = scene->rpc, holder = scene->holder, nfts = scene->nfts;
    burner = scene->burner;
    runner->Start();
    Listen(*runner->router);
    key = scene->LogIn();
    ASSERT_FALSE(key.empty());
  }
  void TearDown() override {
    node->AdminCall("POST", "/admin/faults/clear", "{}");
    scene.reset();
    std::filesystem::remove_all(dir);
  }

  // Where a suite adds its message handlers: once the scene has started, before the login.
  virtual void Listen(MessageRouter&) {}

  std::shared_ptr<VantryNft> Named(const std::string& name) const { return scene->Named(name); }

  static inline DevNodeProcess* node = nullptr;
  std::filesystem::path dir;
  std::unique_ptr<NftTestScene> scene;
  SceneRunner* runner = nullptr;
  std::shared_ptr<chain::RpcClient> rpc;
  WalletHolderService* holder = nullptr;
  NftService* nfts = nullptr;
  MetaPlexInteractionService* burner = nullptr;
  // The logged-in wallet's public key, base58.
  std::string key;

 private:
  std::string _folderPrefix;
};

}  // namespace vantry::testing
