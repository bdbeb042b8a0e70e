#pragma once
// MetaPlexInteractionService: burns an NFT through the Metaplex Token Metadata program — one BurnNft
// instruction with its six accounts, or for a programmable NFT (token standard 4 or 5, read from its
// metadata account when burning) or one under Token-2022 one Burn (BurnV1) with its fourteen — signed by
// the in-app wallet's key and sent with preflight. It does not follow the signature or reload anything.
// Registers itself in the service registry. Main thread only.

#include <cstdint>
#include <optional>

#include "chain/RpcRecords.h"
#include "chain/Signature.h"
#include "chain/Transaction.h"
#include "core/Result.h"
#include "core/Task.h"
#include "engine/Component.h"
#include "nft/VantryNft.h"

namespace vantry {

class MetaPlexInteractionService : public engine::Component {
 public:
  void Awake() override;

  // Starts the burn and returns at once.
  void BurnNFt(const VantryNft& nft);
  // The burn as a task, for screens that show what happened: the signature the node accepted, or why not.
  core::Task<core::Result<chain::Signature>> BurnAsync(VantryNft nft);
  // The unsigned transaction, or none when nobody is logged in or the NFT's keys are not keys.
  // `tokenStandard`: the metadata's token_standard (none: not known, an ordinary NFT).
  std::optional<chain::Transaction> CreateBurnNFTTransaction(
      const VantryNft& nft, const chain::RecentBlockhash& blockHash,
      std::optional<std::uint8_t> tokenStandard = std::nullopt) const;
};

}  // namespace vantry
