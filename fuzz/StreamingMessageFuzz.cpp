// libFuzzer target: a message from the node's websocket, as the streaming client reads it. Never crashes;
// every message is classified, and one that is not JSON-RPC says why.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chain/RpcResponseParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantry::chain::StreamingMessage;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const StreamingMessage m = vantry::chain::RpcResponseParser::Streaming(text);
  if (m.kind == StreamingMessage::Kind::Malformed && m.reason.empty()) __builtin_trap();
  return 0;
}
