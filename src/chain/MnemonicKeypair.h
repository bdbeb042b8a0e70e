#pragma once
// The in-app wallet's key: a recovery phrase, through its BIP-0039 seed and SLIP-0010 ed25519, to a keypair.

#include <string_view>

#include "chain/DerivationPath.h"
#include "chain/Keypair.h"
#include "chain/Mnemonic.h"
#include "core/Result.h"

namespace vantry::chain {

// Fails only for a passphrase Mnemonic::ToSeed refuses.
[[nodiscard]] core::Result<Keypair> KeypairFromMnemonic(const Mnemonic& mnemonic, const DerivationPath& path,
                                                        std::string_view passphrase = {});

}  // namespace vantry::chain
