/*
 * Converts between raw entropy, an English word phrase and the 64-byte seed. FromEntropy appends
 * checksum bits to the entropy and reads the result 11 bits at a time as word numbers. Parse packs
 * the words back into bits, compares the checksum and passes the recovered entropy to FromEntropy,
 * so phrases from either path have the same form. ToSeed hashes that stored text, not the entropy.
 */
#include "chain/Mnemonic.h"

#include <algorithm>
#include <vector>

#include "chain/Bip39WordList.h"
#include "chain/HmacSha512.h"
#include "chain/Sha256.h"

namespace vantry::chain {

namespace {

constexpr std::uint32_t SeedRounds = 2048;

// Bit `i` of `bytes`, most significant first.
bool Bit(core::ByteView bytes, std::size_t i) { return ((bytes[i / 8] >> (7 - i % 8)) & 1) != 0; }

// The returned views point into `phrase`, so they are valid only while its text lives. Runs of
// whitespace, and whitespace at either end, give no empty words.
std::vector<std::string_view> SplitWords(std::string_view phrase) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < phrase.size()) {
    while (i < phrase.size() && (phrase[i] == ' ' || phrase[i] == '\t' || phrase[i] == '\n' || phrase[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < phrase.size() && !(phrase[i] == ' ' || phrase[i] == '\t' || phrase[i] == '\n' || phrase[i] == '\r')) ++i;
    if (i > start) words.push_back(phrase.substr(start, i - start));
  }
  return words;
}

// Binary search, so the word list must stay sorted. The match is exact and case-sensitive; -1
// means the word is not in the list.
int WordIndex(std::string_view word) {
  auto it = std::lower_bound(Bip39EnglishWords.begin(), Bip39EnglishWords.end(), word);
  if (it == Bip39EnglishWords.end() || *it != word) return -1;
  return static_cast<int>(it - Bip39EnglishWords.begin());
}

}  // namespace

Mnemonic Mnemonic::Generate() {
  SecretBytes<16> entropy;
  FillRandom(entropy.Data(), entropy.Size);
  // Value() needs no check here: 16 bytes pass FromEntropy's size test, its only way to fail.
  return std::move(FromEntropy(entropy.View())).Value();
}

core::Result<Mnemonic> Mnemonic::FromEntropy(core::ByteView entropy) {
  if (entropy.size() < 16 || entropy.size() > 32 || entropy.size() % 4 != 0) {
    return core::Fail("mnemonic entropy must be 16, 20, 24, 28 or 32 bytes");
  }
  const Sha256::Digest checksum = Sha256::Hash(entropy);
  // One checksum bit is added per 4 bytes of entropy: 16 bytes give 128 + 4 = 132 bits, or 12
  // words, and 32 bytes give 256 + 8 = 264 bits, or 24 words.
  const std::size_t bits = entropy.size() * 8 + entropy.size() / 4;
  std::string phrase;
  for (std::size_t word = 0; word < bits / 11; ++word) {
    unsigned index = 0;
    for (std::size_t b = word * 11; b < word * 11 + 11; ++b) {
      const bool bit = b < entropy.size() * 8 ? Bit(entropy, b) : Bit(checksum, b - entropy.size() * 8);
      index = index << 1 | (bit ? 1u : 0u);
    }
    if (!phrase.empty()) phrase.push_back(' ');
    phrase += Bip39EnglishWords[index];
  }
  return Mnemonic(std::move(phrase));
}

core::Result<Mnemonic> Mnemonic::Parse(std::string_view phrase) {
  const std::vector<std::string_view> words = SplitWords(phrase);
  if (words.size() < 12 || words.size() > 24 || words.size() % 3 != 0) {
    return core::Fail("a mnemonic has 12, 15, 18, 21 or 24 words, not " + std::to_string(words.size()));
  }
  const std::size_t bits = words.size() * 11;
  // Of every 33 bits, 32 are entropy: 12 words hold 132 bits, so 128 bits or 16 bytes.
  const std::size_t entropyBytes = bits * 32 / 33 / 8;
  SecretBytes<33> packed;  // entropy (at most 32 bytes) and checksum bits
  for (std::size_t w = 0; w < words.size(); ++w) {
    const int index = WordIndex(words[w]);
    if (index < 0) return core::Fail("mnemonic word " + std::to_string(w + 1) + " is not in the English list");
    for (std::size_t b = 0; b < 11; ++b) {
      // Bits go in most significant first, as Bit reads them. The first bit of the second word is
      // bit 11, which is mask 0x10 of byte 1.
      if ((index >> (10 - b)) & 1)
        packed.Data()[(w * 11 + b) / 8] |= static_cast<std::uint8_t>(0x80 >> ((w * 11 + b) % 8));
    }
  }
  const core::ByteView entropy(packed.Data(), entropyBytes);
  const Sha256::Digest checksum = Sha256::Hash(entropy);
  for (std::size_t b = 0; b < entropyBytes / 4; ++b) {
    if (Bit(core::ByteView(packed.Data(), 33), entropyBytes * 8 + b) != Bit(checksum, b)) {
      return core::Fail("mnemonic checksum does not match (a word is wrong or out of order)");
    }
  }
  // Rebuilding the phrase reduces the typed whitespace to single spaces. ToSeed hashes the text
  // byte for byte, so a leftover double space would give another seed.
  return FromEntropy(entropy);
}

Mnemonic::~Mnemonic() { WipeMemory(_phrase.data(), _phrase.size()); }

core::Result<Mnemonic::Seed> Mnemonic::ToSeed(std::string_view passphrase) const {
  if (std::any_of(passphrase.begin(), passphrase.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return core::Fail("only ASCII passphrases are supported (others need Unicode NFKD normalisation)");
  }
  std::string salt = "mnemonic";
  salt.append(passphrase);
  Seed seed;
  HmacSha512::Pbkdf2(core::ByteView(reinterpret_cast<const std::uint8_t*>(_phrase.data()), _phrase.size()),
                     core::ByteView(reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size()), SeedRounds,
                     std::span<std::uint8_t>(seed.Data(), Seed::Size));
  // The salt contains the passphrase, so this copy is wiped as well.
  WipeMemory(salt.data(), salt.size());
  return seed;
}

}  // namespace vantry::chain
