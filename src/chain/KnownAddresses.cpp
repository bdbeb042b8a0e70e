/*
 * Each function here derives one address by handing an ordered seed list and a program id to
 * FindProgramAddress and returning its Result unchanged, failure included. Seed order is part of
 * the address, so reordering a list yields a different one.
 */
#include "chain/KnownAddresses.h"

namespace vantry::chain {

core::Result<ProgramAddress> MetadataAddress(const PublicKey& mint) {
  return FindProgramAddress({TextSeed("metadata"), programs::TokenMetadata.View(), mint.View()},
                            programs::TokenMetadata);
}

core::Result<ProgramAddress> MasterEditionAddress(const PublicKey& mint) {
  return FindProgramAddress({TextSeed("metadata"), programs::TokenMetadata.View(), mint.View(), TextSeed("edition")},
                            programs::TokenMetadata);
}

core::Result<ProgramAddress> TokenRecordAddress(const PublicKey& mint, const PublicKey& tokenAccount) {
  // The token account comes last, so one mint has a separate record address for each token
  // account.
  return FindProgramAddress({TextSeed("metadata"), programs::TokenMetadata.View(), mint.View(),
                             TextSeed("token_record"), tokenAccount.View()},
                            programs::TokenMetadata);
}

core::Result<ProgramAddress> AssociatedTokenAddress(const PublicKey& owner, const PublicKey& mint,
                                                    const PublicKey& tokenProgram) {
  // The token program is a seed here, so the same owner and mint give another address under
  // another token program.
  return FindProgramAddress({owner.View(), tokenProgram.View(), mint.View()}, programs::AssociatedToken);
}

core::Result<ProgramAddress> HighscoreAddress(const PublicKey& mint, const PublicKey& program) {
  return FindProgramAddress({TextSeed("score"), mint.View()}, program);
}

core::Result<ProgramAddress> FarmerAddress(const PublicKey& wallet, const PublicKey& farm) {
  // The farm precedes the wallet, the reverse of the parameter order; both are PublicKey, so a
  // swap would still compile.
  return FindProgramAddress({TextSeed("farmer"), farm.View(), wallet.View()}, programs::GemFarm);
}

core::Result<ProgramAddress> FarmAuthorityAddress(const PublicKey& farm) {
  return FindProgramAddress({farm.View()}, programs::GemFarm);
}

}  // namespace vantry::chain
