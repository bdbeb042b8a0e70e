// Which node the game talks to: the cluster's public endpoints, --rpc and --ws over them, the websocket
// derived from the JSON-RPC address, and the headers sent to the node.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/TestFolder.h"
#include "app/NodeChoice.h"
#include "app/Settings.h"

namespace vantry::app {
namespace {

// Runs the real path from command line to settings to node choice. The empty data folder means no
// settings.json can add values of its own.
NodeChoice ChoiceFor(std::vector<std::string> args) {
  // Inside namespace vantry, plain testing means vantry::testing, which is why the framework's own
  // names are written with a leading :: in this file.
  const auto folder = testing::FreshTestFolder("vantry-node-choice");
  args.insert(args.begin(), {"vantry", "--data-dir", folder.string()});
  // These pointers refer to the strings in args, so args must not change between here and the call
  // to Load.
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  auto settings = Settings::Load(static_cast<int>(argv.size()), argv.data());
  EXPECT_TRUE(settings) << settings.Error();
  std::filesystem::remove_all(folder);
  // A failed load has already been recorded as a test failure. The default choice only lets the
  // caller carry on without reading a missing value.
  return settings ? NodeChoice::From(*settings) : NodeChoice{};
}

TEST(NodeChoiceTest, TheClusterPicksEndpointsThatRpcAndWsOverride) {
  struct Case {
    std::vector<std::string> args;
    chain::Cluster cluster;
    std::string rpc, ws;
  };
  // Without --ws, the websocket address follows from the JSON-RPC one: https becomes wss with path
  // and query kept, and the local port 8899 becomes 8900. The word none leaves it empty. An
  // unknown cluster name falls back to the local one.
  const Case cases[] = {
      {{}, chain::Cluster::Local, "http://127.0.0.1:8899", "ws://127.0.0.1:8900"},
      {{"--cluster", "localnet"}, chain::Cluster::Local, "http://127.0.0.1:8899", "ws://127.0.0.1:8900"},
      {{"--cluster", "devnet"},
       chain::Cluster::Development,
       "https://api.devnet.solana.com",
       "wss://api.devnet.solana.com"},
      {{"--cluster", "testnet"},
       chain::Cluster::Test,
       "https://api.testnet.solana.com",
       "wss://api.testnet.solana.com"},
      {{"--cluster", "mainnet-beta"},
       chain::Cluster::Main,
       "https://api.mainnet-beta.solana.com",
       "wss://api.mainnet-beta.solana.com"},
      {{"--cluster", "mainnet-beta", "--rpc", "https://rpc.example.com/v2/k?api-key=A"},
       chain::Cluster::Main,
       "https://rpc.example.com/v2/k?api-key=A",
       "wss://rpc.example.com/v2/k?api-key=A"},
      {{"--rpc", "http://127.0.0.1:41000", "--ws", "ws://127.0.0.1:5000/"},
       chain::Cluster::Local,
       "http://127.0.0.1:41000",
       "ws://127.0.0.1:5000/"},
      {{"--rpc", "http://127.0.0.1:41000", "--ws", "none"}, chain::Cluster::Local, "http://127.0.0.1:41000", ""},
      {{"--cluster", "nowhere"}, chain::Cluster::Local, "http://127.0.0.1:8899", "ws://127.0.0.1:8900"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const NodeChoice choice = ChoiceFor(c.args);
    EXPECT_EQ(choice.cluster, c.cluster);
    EXPECT_EQ(choice.rpc, c.rpc);
    EXPECT_EQ(choice.ws, c.ws);
    // This depends on the cluster and not on the address: a mainnet-beta choice with its own --rpc
    // is still not a development one.
    EXPECT_EQ(choice.DevelopmentDefaults(), c.cluster == chain::Cluster::Local);
  }
  // The fallback to the local cluster is not silent; it leaves exactly one warning.
  EXPECT_EQ(ChoiceFor({"--cluster", "nowhere"}).warnings.size(), 1u);
  EXPECT_EQ(chain::ClusterLinkName(ChoiceFor({"--cluster", "testnet"}).cluster), "testnet")
      << "the wallet is told the cluster the node is chosen from";
}

TEST(NodeChoiceTest, HeadersAreRepeatableAndALineThatIsNoHeaderIsLeftOut) {
  // Two of the five lines are headers. The others have no colon, a space in the name, or an empty
  // name, and give one warning each. Spaces around a value are trimmed, while the one inside
  // "Bearer t0k" stays.
  const NodeChoice choice =
      ChoiceFor({"--rpc-header", "x-api-key: SECRET2", "--rpc-header", "Authorization:  Bearer t0k ", "--rpc-header",
                 "no colon here", "--rpc-header", "bad name: v", "--rpc-header", ": empty name"});
  const core::HttpHeaders expected = {{"x-api-key", "SECRET2"}, {"Authorization", "Bearer t0k"}};
  EXPECT_EQ(choice.headers, expected);
  ASSERT_EQ(choice.warnings.size(), 3u);
  for (const std::string& warning : choice.warnings) EXPECT_EQ(warning.find("SECRET"), std::string::npos);

  std::vector<std::string> warnings;
  // One string may carry several headers separated by line breaks. Here the first is kept and the
  // second is dropped with a warning.
  EXPECT_TRUE(NodeChoice::ParseHeaders("a: b\r\nc: d\x01", warnings).size() == 1) << "a control character";
  EXPECT_EQ(warnings.size(), 1u);

  // settings.json holds them as a list.
  const auto folder = testing::FreshTestFolder("vantry-node-choice-file");
  std::filesystem::create_directories(folder);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before Load reads it.
  std::ofstream(folder / "settings.json") << R"({"rpc-header": ["x-one: 1", "x-two: 2"]})";
  // A named string, because argv keeps a pointer into it until Load has run.
  const std::string dir = folder.string();
  const char* argv[] = {"vantry", "--data-dir", dir.c_str()};
  auto settings = Settings::Load(3, argv);
  ASSERT_TRUE(settings) << settings.Error();
  const core::HttpHeaders fromFile = {{"x-one", "1"}, {"x-two", "2"}};
  EXPECT_EQ(NodeChoice::From(*settings).headers, fromFile);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vantry::app
