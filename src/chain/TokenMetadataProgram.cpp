#include "chain/TokenMetadataProgram.h"

#include "chain/KnownAddresses.h"

namespace vantry::chain {

core::Result<BurnNftAccounts> BurnNftAccounts::ForMint(const PublicKey& owner, const PublicKey& mint,
                                                       const PublicKey& tokenAccount) {
  auto metadata = MetadataAddress(mint);
  if (!metadata) return core::Fail(metadata.Error());
  auto edition = MasterEditionAddress(mint);
  if (!edition) return core::Fail(edition.Error());
  return BurnNftAccounts{metadata->address, owner, mint, tokenAccount, edition->address};
}

TransactionInstruction TokenMetadataProgram::BurnNft(const BurnNftAccounts& accounts) {
  return TransactionInstruction{
      Id,
      {
          AccountMeta::Writable(accounts.metadata),
          AccountMeta::Writable(accounts.owner, true),
          AccountMeta::Writable(accounts.mint),
          AccountMeta::Writable(accounts.tokenAccount),
          AccountMeta::Writable(accounts.masterEdition),
          AccountMeta::ReadOnly(programs::Token),
      },
      {BurnNftDiscriminator},
  };
}

}  // namespace vantry::chain
