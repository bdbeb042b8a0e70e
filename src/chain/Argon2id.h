#pragma once
// Argon2id: Argon2id v1.3 with one lane, byte for byte what libsodium's crypto_pwhash(...,
// crypto_pwhash_ALG_ARGON2ID13) gives, but with its memory in a block store of the caller's instead of one
// allocation. The page's key derivation worker (web/kdf-worker.*) keeps the blocks in many small buffers that
// it can give back one at a time: a single buffer of 1 GiB is unmapped in one go when it goes, and that holds
// every thread of the page's process that maps or protects memory meanwhile (150-250 ms, the page's own
// thread among them). Everywhere else crypto_pwhash (KeyDerivation::Derive) is the one to use.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantry::chain {

class Argon2id {
 public:
  static constexpr std::size_t BlockWords = 128;  // one block: 1 KiB, little-endian 64-bit words

  // Where the blocks live. Open is called once, before any Read or Write, for `count` blocks; it answers
  // false when the memory cannot be had. Read and Write copy block `index` (below count) out and in.
  class BlockStore {
   public:
    virtual ~BlockStore() = default;
    virtual bool Open(std::uint32_t count) = 0;
    virtual void Read(std::uint32_t index, std::uint64_t* into) = 0;
    virtual void Write(std::uint32_t index, const std::uint64_t* from) = 0;
  };

  // Fills `key` (16 bytes or more) for the password and the 16-byte salt at opsLimit passes over memLimit
  // bytes. False where crypto_pwhash fails: a cost it refuses (fewer than 1 pass, less than 8 KiB, more than
  // 4 TiB), a short key, or a store that cannot open.
  [[nodiscard]] static bool Derive(std::span<std::uint8_t> key, std::string_view password,
                                   std::span<const std::uint8_t, 16> salt, std::uint64_t opsLimit,
                                   std::uint64_t memLimit, BlockStore& store);
};

}  // namespace vantry::chain
