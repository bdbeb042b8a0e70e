#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>
#include <vector>

#include "chain/Argon2id.h"

namespace vantry::chain {
namespace {

// The blocks in one vector; records what was asked of it.
class VectorBlocks final : public Argon2id::BlockStore {
 public:
  bool Open(std::uint32_t count) override {
    if (refuse) return false;
    blocks.assign(count * Argon2id::BlockWords, 0);
    return true;
  }
  void Read(std::uint32_t index, std::uint64_t* into) override {
    ASSERT_LT(index * Argon2id::BlockWords, blocks.size());
    std::copy_n(blocks.begin() + index * Argon2id::BlockWords, Argon2id::BlockWords, into);
  }
  void Write(std::uint32_t index, const std::uint64_t* from) override {
    ASSERT_LT(index * Argon2id::BlockWords, blocks.size());
    std::copy_n(from, Argon2id::BlockWords, blocks.begin() + index * Argon2id::BlockWords);
  }
  bool refuse = false;
  std::vector<std::uint64_t> blocks;
};

constexpr std::array<std::uint8_t, 16> Salt = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 255};

// The same bytes as crypto_pwhash over costs that take each road through it: the smallest memory (the first
// segment is only the two seed blocks), memory that is not a whole number of segments or of KiB (rounded down
// for the blocks, hashed as given), more blocks in a segment than one address block covers, several passes,
// keys shorter and longer than one BLAKE2b output.
TEST(Argon2idTest, GivesCryptoPwhashBytes) {
  struct Case {
    std::uint64_t ops;
    std::uint64_t mem;
    std::string password;
    std::size_t keyLength;
  };
  const std::vector<Case> cases = {
      {1, 8192, "", 32},
      {2, 9 * 1024, "pw", 32},
      {3, 67 * 1024, "hunter2", 16},
      {1, 1u << 20, "x", 64},
      {2, (1u << 20) + 1000, std::string(100, 'p') + "\xc3\xa9", 100},
      {4, 2u << 20, "correct horse battery staple", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ops << " passes, " << c.mem << " bytes, key " << c.keyLength);
    std::vector<std::uint8_t> expected(c.keyLength), key(c.keyLength);
    ASSERT_EQ(crypto_pwhash(expected.data(), expected.size(), c.password.data(), c.password.size(), Salt.data(), c.ops,
                            c.mem, crypto_pwhash_ALG_ARGON2ID13),
              0);
    VectorBlocks store;
    ASSERT_TRUE(Argon2id::Derive(key, c.password, Salt, c.ops, c.mem, store));
    EXPECT_EQ(key, expected);
  }
}

// Where crypto_pwhash fails, so does this, without touching the store; a store that cannot open fails it too.
TEST(Argon2idTest, FailsWhereCryptoPwhashDoesAndWhenTheStoreCannotOpen) {
  struct Case {
    std::uint64_t ops;
    std::uint64_t mem;
    std::size_t keyLength;
  };
  for (const Case& c : {Case{0, 8192, 32}, Case{1, 8191, 32}, Case{1, 8192, 15}}) {
    std::vector<std::uint8_t> key(c.keyLength);
    ASSERT_NE(crypto_pwhash(key.data(), key.size(), "", 0, Salt.data(), c.ops, c.mem, crypto_pwhash_ALG_ARGON2ID13), 0);
    VectorBlocks store;
    EXPECT_FALSE(Argon2id::Derive(key, "", Salt, c.ops, c.mem, store));
    EXPECT_TRUE(store.blocks.empty());
  }
  std::vector<std::uint8_t> key(32);
  VectorBlocks refusing;
  refusing.refuse = true;
  EXPECT_FALSE(Argon2id::Derive(key, "", Salt, 1, 8192, refusing));
}

}  // namespace
}  // namespace vantry::chain
