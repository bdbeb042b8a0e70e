// libFuzzer target: the RPC response parsers and the websocket message parser take any bytes without
// crashing, and a success always carries a result.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chain/RpcResponseParser.h"

namespace {

using vantry::chain::RpcAnswer;
using vantry::chain::RpcResponseParser;

template <class Result>
void Check(const Result& r) {
  if (r.success != r.result.has_value()) std::abort();
  if (!r.success && r.reason.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RpcAnswer answer(200, text);
  Check(RpcResponseParser::AccountInfo(answer));
  Check(RpcResponseParser::MultipleAccounts(answer));
  Check(RpcResponseParser::TokenAccountsByOwner(answer));
  Check(RpcResponseParser::SignatureStatuses(answer));
  Check(RpcResponseParser::RecentBlockhash(answer));
  Check(RpcResponseParser::LatestBlockhash(answer));
  Check(RpcResponseParser::FeeForMessage(answer));
  Check(RpcResponseParser::Balance(answer));
  Check(RpcResponseParser::Signature(answer));
  Check(RpcResponseParser::Simulation(answer));
  Check(RpcResponseParser::ProgramAccounts(answer));
  Check(RpcResponseParser::Version(answer));
  Check(RpcResponseParser::RecentPrioritizationFees(answer));
  // A rate-limited answer with the first bytes as its Retry-After header.
  Check(RpcResponseParser::Balance(RpcAnswer(429, text, 0, text.substr(0, 8))));
  (void)RpcResponseParser::SimulationData(text);
  (void)RpcResponseParser::Streaming(text);
  return 0;
}
