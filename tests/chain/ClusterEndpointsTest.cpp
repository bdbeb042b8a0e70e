// Websocket addresses derived from JSON-RPC addresses as the ecosystem's clients derive them, and
// addresses as they may be logged.
#include <gtest/gtest.h>

#include "chain/ClusterEndpoints.h"

namespace vantry::chain {
namespace {

TEST(ClusterEndpointsTest, WebsocketFromRpcAddress) {
  const struct {
    const char* rpc;
    std::optional<std::string> ws;
  } cases[] = {
      {"http://127.0.0.1:8899", "ws://127.0.0.1:8900"},
      {"https://api.devnet.solana.com", "wss://api.devnet.solana.com"},
      {"https://api.devnet.solana.com/", "wss://api.devnet.solana.com/"},
      {"https://node.example:443/path?api-key=K", "wss://node.example:444/path?api-key=K"},
      {"http://user:pw@[::1]:8899/x", "ws://user:pw@[::1]:8900/x"},
      {"http://[::1]", "ws://[::1]"},
      {"ftp://host:21", std::nullopt},
      {"http://:8899", std::nullopt},
      {"http://host:88a9", std::nullopt},
      {"http://host:65535", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClusterEndpoints::WebsocketFor(c.rpc), c.ws) << c.rpc;
}

TEST(ClusterEndpointsTest, RedactedKeepsNoKey) {
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"http://127.0.0.1:8899", "http://127.0.0.1:8899"},
      {"http://127.0.0.1:8899/", "http://127.0.0.1:8899/"},
      {"https://rpc.example.com?api-key=SECRET", "https://rpc.example.com"},
      {"https://user:SECRET@rpc.example.com:8443/?x=1#frag", "https://rpc.example.com:8443/"},
      {"https://sol.example.com/v2/SECRET", "https://sol.example.com/…"},
      {"wss://[::1]:8900/SECRET/", "wss://[::1]:8900/…"},
      {"SECRET", "(not a URL)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClusterEndpoints::Redacted(c.url), c.logged) << c.url;
}

}  // namespace
}  // namespace vantry::chain
