#pragma once
// Instructions of the Metaplex Token Metadata program that the game sends.

#include "chain/ProgramIds.h"
#include "chain/PublicKey.h"
#include "chain/TransactionInstruction.h"
#include "core/Result.h"

namespace vantry::chain {

// The accounts of the legacy BurnNft instruction, in the program's order.
struct BurnNftAccounts {
  PublicKey metadata;       // writable
  PublicKey owner;          // writable signer; also receives the reclaimed rent
  PublicKey mint;           // writable
  PublicKey tokenAccount;   // writable; the owner's token account holding the NFT, closed by the burn
  PublicKey masterEdition;  // writable

  // Derives the metadata and master edition addresses of `mint`; fails only if no bump exists for them.
  [[nodiscard]] static core::Result<BurnNftAccounts> ForMint(const PublicKey& owner, const PublicKey& mint,
                                                             const PublicKey& tokenAccount);
};

struct TokenMetadataProgram {
  static constexpr PublicKey Id = programs::TokenMetadata;
  // The BurnNft variant of the program's instruction enum; it carries no arguments.
  static constexpr std::uint8_t BurnNftDiscriminator = 29;

  // The six-account burn: the accounts above, then the SPL Token program read-only. The optional seventh
  // account (the collection's metadata) is not passed; the program may refuse to burn a verified
  // collection member without it.
  static TransactionInstruction BurnNft(const BurnNftAccounts& accounts);
};

}  // namespace vantry::chain
