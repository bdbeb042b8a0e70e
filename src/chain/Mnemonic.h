#pragma once
// Mnemonic: a BIP-0039 recovery phrase (English list) and the 64-byte seed it stands for.
// @warning The phrase is the wallet: never log, print or store it unencrypted. The text wipes itself
// when the object goes away; copies made by callers do not.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "chain/SecretBytes.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

class Mnemonic {
 public:
  using Seed = SecretBytes<64>;

  // 12 words from 128 bits of the secure random generator, with their checksum.
  static Mnemonic Generate();
  // The phrase of 16, 20, 24, 28 or 32 bytes of entropy (12 to 24 words); fails on any other size.
  [[nodiscard]] static core::Result<Mnemonic> FromEntropy(core::ByteView entropy);
  // Checks a typed phrase: 12, 15, 18, 21 or 24 words of the English list separated by whitespace, and
  // a matching checksum. The reason names the first unknown word's position, never the word.
  [[nodiscard]] static core::Result<Mnemonic> Parse(std::string_view phrase);

  Mnemonic(const Mnemonic&) = default;
  Mnemonic& operator=(const Mnemonic&) = default;
  Mnemonic(Mnemonic&&) = default;
  Mnemonic& operator=(Mnemonic&&) = default;
  ~Mnemonic();

  // The words joined by single spaces.
  // @warning Secret; see the type's comment.
  const std::string& Phrase() const { return _phrase; }

  // PBKDF2-HMAC-SHA512(phrase, "mnemonic" + passphrase, 2048 rounds). The passphrase must be ASCII:
  // BIP-0039 wants NFKD-normalised text, and without Unicode tables here another text would silently
  // give another wallet, so non-ASCII passphrases are refused.
  [[nodiscard]] core::Result<Seed> ToSeed(std::string_view passphrase = {}) const;

 private:
  explicit Mnemonic(std::string phrase) : _phrase(std::move(phrase)) {}

  std::string _phrase;
};

}  // namespace vantry::chain
