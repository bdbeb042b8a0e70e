/*
 * Chains phrase to seed, seed to the key node at `path`, and node key to keypair, passing on
 * ToSeed's error when it refuses the passphrase.
 */
#include "chain/MnemonicKeypair.h"

namespace vantry::chain {

core::Result<Keypair> KeypairFromMnemonic(const Mnemonic& mnemonic, const DerivationPath& path,
                                          std::string_view passphrase) {
  auto seed = mnemonic.ToSeed(passphrase);
  if (!seed) return core::Fail(seed.Error());
  const Slip10Node node = DeriveSlip10Ed25519(core::ByteView(seed->Data(), Mnemonic::Seed::Size), path);
  return Keypair::FromSeed(node.key.View());
}

}  // namespace vantry::chain
