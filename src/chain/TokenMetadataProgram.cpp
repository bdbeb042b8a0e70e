/*
 * Builds the two burn instructions of the Token Metadata program in two steps. ForMint derives the
 * addresses that follow from the mint and passes on the first derivation that fails; BurnNft or
 * BurnV1 then lays the accounts out in a fixed order. The program tells accounts apart by
 * position, so the order of the lists must not change.
 */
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

core::Result<BurnV1Accounts> BurnV1Accounts::ForMint(const PublicKey& owner, const PublicKey& mint,
                                                     const PublicKey& tokenAccount, const PublicKey& tokenProgram,
                                                     bool programmable) {
  auto metadata = MetadataAddress(mint);
  if (!metadata) return core::Fail(metadata.Error());
  auto edition = MasterEditionAddress(mint);
  if (!edition) return core::Fail(edition.Error());
  // Only a programmable token has a record, and its address depends on the token account as well
  // as the mint. Otherwise it stays empty and BurnV1 fills the slot.
  std::optional<PublicKey> record;
  if (programmable) {
    auto found = TokenRecordAddress(mint, tokenAccount);
    if (!found) return core::Fail(found.Error());
    record = found->address;
  }
  return BurnV1Accounts{owner, metadata->address, edition->address, mint, tokenAccount, record, tokenProgram};
}

TransactionInstruction TokenMetadataProgram::BurnV1(const BurnV1Accounts& accounts) {
  // Stands in for optional accounts that are not given: the program's own id, read-only. Leaving a
  // slot out would shift every account after it.
  const AccountMeta absent = AccountMeta::ReadOnly(Id);
  // The data is the same for each burn; only the accounts vary.
  std::vector<std::uint8_t> data{BurnDiscriminator, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  return TransactionInstruction{
      Id,
      {
          AccountMeta::Writable(accounts.authority, true),
          absent,  // collection metadata
          AccountMeta::Writable(accounts.metadata),
          AccountMeta::Writable(accounts.edition),
          AccountMeta::Writable(accounts.mint),
          AccountMeta::Writable(accounts.token),
          absent,  // master edition (of a print)
          absent,  // master edition mint
          absent,  // master edition token
          absent,  // edition marker
          accounts.tokenRecord ? AccountMeta::Writable(*accounts.tokenRecord) : absent,
          AccountMeta::ReadOnly(programs::System),
          AccountMeta::ReadOnly(programs::SysvarInstructions),
          AccountMeta::ReadOnly(accounts.splTokenProgram),
      },
      core::Bytes(data.begin(), data.end()),
  };
}

}  // namespace vantry::chain
