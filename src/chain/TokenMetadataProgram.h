#pragma once
// Instructions of the Metaplex Token Metadata program that the game sends.

#include <optional>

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

// The accounts of Burn (BurnV1) for a master-edition NFT, programmable or not. The print-edition and
// collection accounts are never passed (the program's id stands in for them, as the generated client does).
struct BurnV1Accounts {
  PublicKey authority;                   // writable signer: the owner, who also receives the reclaimed rent
  PublicKey metadata;                    // writable
  PublicKey edition;                     // writable: the master edition
  PublicKey mint;                        // writable
  PublicKey token;                       // writable: the owner's token account, closed by the burn
  std::optional<PublicKey> tokenRecord;  // writable: a programmable NFT's token record
  PublicKey splTokenProgram;             // the token account's program: SPL Token or Token-2022

  // Derives the metadata, edition and (when `programmable`) token record addresses.
  [[nodiscard]] static core::Result<BurnV1Accounts> ForMint(const PublicKey& owner, const PublicKey& mint,
                                                            const PublicKey& tokenAccount,
                                                            const PublicKey& tokenProgram, bool programmable);
};

struct TokenMetadataProgram {
  static constexpr PublicKey Id = programs::TokenMetadata;
  // The BurnNft variant of the program's instruction enum; it carries no arguments.
  static constexpr std::uint8_t BurnNftDiscriminator = 29;

  // The six-account burn: the accounts above, then the SPL Token program read-only. The optional seventh
  // account (the collection's metadata) is not passed; the program may refuse to burn a verified
  // collection member without it.
  static TransactionInstruction BurnNft(const BurnNftAccounts& accounts);

  // The Burn variant (41) with BurnArgs::V1 (0) and its amount.
  static constexpr std::uint8_t BurnDiscriminator = 41;
  // Burn of one NFT: data [41, 0, amount 1 as u64 LE]; the fourteen accounts in the program's order.
  static TransactionInstruction BurnV1(const BurnV1Accounts& accounts);
};

}  // namespace vantry::chain
