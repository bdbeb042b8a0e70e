/*
 * Turns a password and salt into a secret key with libsodium's Argon2id, blocking the calling
 * thread meanwhile.
 */
#include "chain/KeyDerivation.h"

#include <sodium.h>

namespace vantry::chain {

static_assert(KeyDerivation::KeySize == crypto_secretbox_KEYBYTES);

core::Result<KeyDerivation::Key> KeyDerivation::Derive(std::string_view password, core::ByteView salt,
                                                       KeystoreCost cost) {
  EnsureSodium();
  Key key;
  // crypto_pwhash takes no salt length and reads a fixed number of bytes, so a shorter salt must
  // be refused before the call.
  if (salt.size() != crypto_pwhash_SALTBYTES ||
      crypto_pwhash(key.Data(), Key::Size, password.data(), password.size(), salt.data(), cost.opsLimit, cost.memLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return core::Fail("keystore key derivation failed (out of memory?)");
  }
  return key;
}

}  // namespace vantry::chain
