#pragma once
// KeyDerivation: the keystore's password-to-key step, libsodium's crypto_pwhash (Argon2id v1.3). At the
// default cost it takes about a tenth of a second; at the highest cost a keystore file may ask for, about
// ten. Derive runs it on the calling thread. DeriveInBackground runs it where the main thread does not wait
// for it and resumes the awaiting coroutine on the main thread: on the desktop a core::WorkerPool thread, in
// the page a Web Worker (web/kdf-worker.*). Both give the same bytes, so a keystore opens on either.

#include <cstdint>
#include <string>
#include <string_view>

#include "chain/Keystore.h"
#include "chain/SecretBytes.h"
#include "core/Bytes.h"
#include "core/Result.h"
#include "core/Task.h"

namespace vantry::chain {

class KeyDerivation {
 public:
  static constexpr std::size_t KeySize = 32;  // crypto_secretbox_KEYBYTES
  using Key = SecretBytes<KeySize>;

  // Fails only when the derivation cannot run (out of memory). `salt` is crypto_pwhash_SALTBYTES long.
  [[nodiscard]] static core::Result<Key> Derive(std::string_view password, core::ByteView salt, KeystoreCost cost);
  // The same, off the main thread. The password is wiped from this call's copies once used. Main thread.
  [[nodiscard]] static core::Task<core::Result<Key>> DeriveInBackground(std::string password, core::Bytes salt,
                                                                        KeystoreCost cost);
};

}  // namespace vantry::chain
