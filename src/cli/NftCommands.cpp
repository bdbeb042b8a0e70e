/*
 * Turns command-line options into calls on the chain and NFT loading code and returns the outcome
 * as JSON. Each function reads its options in order and returns the first error it meets, so
 * decoding, account derivation or loading starts only once its options have been accepted. The
 * functions call none of each other and share no variables here.
 */
#include "cli/NftCommands.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "chain/TokenMetadata.h"
#include "chain/TokenMetadataProgram.h"
#include "cli/NftLoadRun.h"
#include "core/Log.h"
#include "gemfarm/InstructionJson.h"

namespace vantry::cli {

using nlohmann::json;

core::Result<json> RunMetadataDecode(const CliArguments& args) {
  auto data = args.Require("base64");
  if (!data) return core::Fail(data.Error());
  auto parsed = chain::TokenMetadata::ParseBase64(*data);
  if (!parsed) return core::Fail(parsed.Error());
  const auto& m = parsed.Value();
  // Starting from an array rather than a default value makes metadata without creators give []
  // instead of null.
  json creators = json::array();
  for (auto& c : m.creators)
    creators.push_back(json{{"address", c.address.ToBase58()}, {"verified", c.verified}, {"share", c.share}});
  nlohmann::ordered_json out{{"authority", m.updateAuthority.ToBase58()},
                             {"mint", m.mint.ToBase58()},
                             {"data", nlohmann::ordered_json{{"name", m.name},
                                                             {"symbol", m.symbol},
                                                             {"url", m.uri},
                                                             {"seller_fee_basis_points", m.sellerFeeBasisPoints},
                                                             {"creators", creators}}}};
  // Going through text turns the ordered object into the plain json type returned here, which
  // keeps keys sorted: authority, data, mint.
  return json::parse(out.dump());
}

core::Result<json> RunBurnInstruction(const CliArguments& args) {
  auto mint = args.RequireKey("mint");
  if (!mint) return core::Fail(mint.Error());
  auto owner = args.RequireKey("owner");
  if (!owner) return core::Fail(owner.Error());
  auto tokenAccount = args.RequireKey("token-account");
  if (!tokenAccount) return core::Fail(tokenAccount.Error());
  auto accounts = chain::BurnNftAccounts::ForMint(*owner, *mint, *tokenAccount);
  if (!accounts) return core::Fail(accounts.Error());
  return gemfarm::InstructionToJson(chain::TokenMetadataProgram::BurnNft(accounts.Value()));
}

core::Result<json> RunLoadNfts(const CliArguments& args) {
  auto rpcUrl = args.Require("rpc");
  if (!rpcUrl) return core::Fail(rpcUrl.Error());
  auto owner = args.RequireKey("owner");
  if (!owner) return core::Fail(owner.Error());
  auto cache = args.Require("cache");
  if (!cache) return core::Fail(cache.Error());
  bool cold = args.Get("cold").has_value(), warm = args.Get("warm").has_value();
  // Equal means both or neither were given; past this check `cold` alone tells the mode.
  if (cold == warm) return core::Fail("give exactly one of --cold and --warm");
  core::Log::SetStderrLevel(core::LogLevel::Error);
  // The absolute path keeps the folder independent of later changes of the working directory.
  auto stats = NftLoadRun::Run(*rpcUrl, *owner, std::filesystem::absolute(*cache), cold);
  if (!stats) return core::Fail(stats.Error());
  // Adding 0.5 before the cast rounds to the nearest millisecond: 12.6 becomes 13.1, then 13.
  return json{{"nfts", stats->nfts},
              {"tokenAccounts", stats->tokenAccounts},
              {"ms", static_cast<long long>(stats->ms + 0.5)},
              {"rpcCalls", stats->rpcCalls},
              {"httpGets", stats->httpGets}};
}

}  // namespace vantry::cli
