#pragma once
// The program-derived addresses the game reads and writes, each with its seeds in one place.

#include "chain/ProgramAddress.h"
#include "chain/ProgramIds.h"
#include "chain/PublicKey.h"
#include "core/Result.h"

namespace vantry::chain {

// Seeds "metadata", the Token Metadata program id, the mint; program Token Metadata.
[[nodiscard]] core::Result<ProgramAddress> MetadataAddress(const PublicKey& mint);
// Seeds "metadata", the Token Metadata program id, the mint, "edition"; program Token Metadata.
[[nodiscard]] core::Result<ProgramAddress> MasterEditionAddress(const PublicKey& mint);
// Seeds "metadata", the Token Metadata program id, the mint, "token_record", the token account; program
// Token Metadata. The record of a programmable NFT's token account.
[[nodiscard]] core::Result<ProgramAddress> TokenRecordAddress(const PublicKey& mint, const PublicKey& tokenAccount);
// Seeds the owner, the token program, the mint; program Associated Token Account.
[[nodiscard]] core::Result<ProgramAddress> AssociatedTokenAddress(const PublicKey& owner, const PublicKey& mint,
                                                                  const PublicKey& tokenProgram = programs::Token);
// Seeds "score", the mint; program Highscore (or the one deployed on the cluster). The bump goes into the
// highscore write instruction.
[[nodiscard]] core::Result<ProgramAddress> HighscoreAddress(const PublicKey& mint,
                                                            const PublicKey& program = programs::Highscore);
// Seeds "farmer", the farm, the wallet; program GemFarm.
[[nodiscard]] core::Result<ProgramAddress> FarmerAddress(const PublicKey& wallet,
                                                         const PublicKey& farm = programs::GameFarm);
// Seed: the farm; program GemFarm.
[[nodiscard]] core::Result<ProgramAddress> FarmAuthorityAddress(const PublicKey& farm = programs::GameFarm);

}  // namespace vantry::chain
