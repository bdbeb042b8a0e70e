// libFuzzer target: getAssetsByOwner answers. Any bytes give a failure with a reason or a page whose
// items are all well formed (keys that are keys, at most as many items as the answer held), never a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chain/PublicKey.h"
#include "chain/RpcResponseParser.h"

namespace {

using vantry::chain::PublicKey;

void NeedKey(const std::string& text, bool mayBeEmpty) {
  if (text.empty() && mayBeEmpty) return;
  if (!PublicKey::FromBase58(text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto r = vantry::chain::RpcResponseParser::AssetsByOwner({200, text});
  if (r.success != r.result.has_value()) std::abort();
  if (!r.success) {
    if (r.reason.empty()) std::abort();
    return 0;
  }
  const auto& page = *r.result;
  if (page.items.size() + page.skipped.size() > page.itemsSeen) std::abort();
  for (const auto& asset : page.items) {
    NeedKey(asset.id, false);
    NeedKey(asset.owner, true);
    NeedKey(asset.tokenAccount, true);
    NeedKey(asset.tokenProgram, true);
    NeedKey(asset.updateAuthority, true);
    for (const auto& c : asset.creators) NeedKey(c.address, false);
    if (asset.decimals && (*asset.decimals < 0 || *asset.decimals > 255)) std::abort();
    if (asset.sellerFeeBasisPoints < 0 || asset.sellerFeeBasisPoints > 10000) std::abort();
  }
  return 0;
}
