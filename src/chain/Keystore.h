#pragma once
// Keystore: the in-app wallet's recovery phrase, encrypted under a password, in one small file.
//
// File format (UTF-8 JSON, one object, keys in any order; version 1):
//   {"format":"vantry-keystore","version":1,
//    "kdf":{"algorithm":"argon2id13","opsLimit":2,"memLimit":67108864,"salt":"<base64, 16 bytes>"},
//    "cipher":{"algorithm":"xsalsa20poly1305","nonce":"<base64, 24 bytes>","box":"<base64>"}}
// - kdf: libsodium crypto_pwhash (Argon2id v1.3) turns the password into a 32-byte key; opsLimit is the
//   pass count, memLimit bytes of memory. Readers accept opsLimit 1..10 and memLimit 8 KiB..1 GiB, so a
//   damaged file cannot make them spend unbounded memory or time.
// - cipher: crypto_secretbox (XSalsa20-Poly1305) of the payload; "box" is the 16-byte MAC followed by the
//   ciphertext. A wrong password and a damaged file both fail the MAC and cannot be told apart.
// - payload: the derivation path, a newline, and the phrase's words separated by single spaces.
// Unknown extra fields are ignored; a different "format" or a newer "version" is refused.
//
// Files are written atomically with mode 0600. Reading never changes the file. Nothing here logs, and no
// error text contains the password, the phrase or key material.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chain/DerivationPath.h"
#include "chain/Mnemonic.h"
#include "core/Result.h"
#include "core/Storage.h"
#include "core/Task.h"

namespace vantry::chain {

// How hard Argon2id works per unlock.
struct KeystoreCost {
  std::uint64_t opsLimit = 2;        // libsodium's "interactive" level
  std::size_t memLimit = 64u << 20;  // bytes (64 MiB, "interactive")

  // The cheapest settings libsodium allows; for tests only, as they protect a weak password poorly.
  static KeystoreCost Minimal() { return KeystoreCost{1, 8192}; }
};

// What a keystore holds.
struct KeystoreContents {
  Mnemonic mnemonic;
  DerivationPath path;
};

class Keystore {
 public:
  static constexpr int Version = 1;

  // The file text for `contents` under `password` (which may be empty), with a fresh salt and nonce.
  [[nodiscard]] static core::Result<std::string> Seal(const KeystoreContents& contents, std::string_view password,
                                                      KeystoreCost cost = {});
  // The contents of a file text, or why not: malformed (with what is wrong), or does not decrypt.
  [[nodiscard]] static core::Result<KeystoreContents> Open(std::string_view fileText, std::string_view password);

  // Writes a new keystore file (only this user may read it). Fails, without touching anything, when
  // something already exists at `file`: an existing wallet is never replaced by a new one.
  [[nodiscard]] static core::Status Create(core::Storage& storage, const std::string& file,
                                           const KeystoreContents& contents, std::string_view password,
                                           KeystoreCost cost = {});
  // Reads and opens `file`; fails when there is none (see Exists), it cannot be read, it is malformed or
  // it does not decrypt.
  [[nodiscard]] static core::Result<KeystoreContents> Load(const core::Storage& storage, const std::string& file,
                                                           std::string_view password);
  static bool Exists(const core::Storage& storage, const std::string& file);

  // The same four with the key derivation where the main thread does not wait for it (see KeyDerivation):
  // what the game calls, so that it keeps drawing while a costly keystore opens. Storage is touched on
  // the calling (main) thread only. Copies of the password are wiped once used.
  [[nodiscard]] static core::Task<core::Result<std::string>> SealInBackground(KeystoreContents contents,
                                                                              std::string password,
                                                                              KeystoreCost cost = {});
  [[nodiscard]] static core::Task<core::Result<KeystoreContents>> OpenInBackground(std::string fileText,
                                                                                   std::string password);
  // Checks again after the derivation that nothing appeared at `file` meanwhile.
  [[nodiscard]] static core::Task<core::Status> CreateInBackground(core::Storage& storage, std::string file,
                                                                   KeystoreContents contents, std::string password,
                                                                   KeystoreCost cost = {});
  [[nodiscard]] static core::Task<core::Result<KeystoreContents>> LoadInBackground(const core::Storage& storage,
                                                                                   std::string file,
                                                                                   std::string password);
};

}  // namespace vantry::chain
