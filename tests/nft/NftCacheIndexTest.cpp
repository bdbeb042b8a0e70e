// The index of the mints each owner's last load listed: what it keeps, and what of a bad file it trusts.
#include <gtest/gtest.h>

#include "chain/Keypair.h"
#include "chain/Sha256.h"
#include "core/MemoryStorage.h"
#include "nft/NftCacheIndex.h"

namespace vantry {
namespace {

// The seed is a hash of the number, so a number gives the same valid key in every run and
// different numbers give different keys.
std::string Key(int i) {
  return chain::Keypair::FromSeed(chain::Sha256::Hash(core::ToBytes("index" + std::to_string(i))))
      .PublicKey()
      .ToBase58();
}

TEST(NftCacheIndex, KeepsEachOwnersMintsInOrderOnceEachAndKeysOnly) {
  core::MemoryStorage files;
  const std::string alice = Key(0), bob = Key(1);
  // Of the five entries two are kept: the repeated key, the path and the empty string are dropped,
  // and the call still succeeds. An owner that is not a key makes it fail instead.
  ASSERT_TRUE(NftCacheIndex::Remember(files, alice, {Key(10), "../prefs.json", Key(11), Key(10), ""}));
  ASSERT_TRUE(NftCacheIndex::Remember(files, bob, {Key(20)}));
  EXPECT_EQ(NftCacheIndex::Mints(files, alice), (std::vector<std::string>{Key(10), Key(11)}));
  EXPECT_EQ(NftCacheIndex::Mints(files, bob), (std::vector<std::string>{Key(20)}));
  EXPECT_TRUE(NftCacheIndex::Mints(files, Key(2)).empty());
  ASSERT_TRUE(NftCacheIndex::Remember(files, alice, {Key(12)}));
  EXPECT_EQ(NftCacheIndex::Mints(files, alice), (std::vector<std::string>{Key(12)})) << "replaced, not merged";
  EXPECT_EQ(NftCacheIndex::Mints(files, bob), (std::vector<std::string>{Key(20)}));
  EXPECT_FALSE(NftCacheIndex::Remember(files, "not a key", {Key(10)}));
}

TEST(NftCacheIndex, KeepsTheMostRecentOwnersOnly) {
  core::MemoryStorage files;
  // The loop includes MaxOwners itself, so it stores one owner more than fit, and the first must
  // go.
  for (int i = 0; i <= static_cast<int>(NftCacheIndex::MaxOwners); ++i)
    ASSERT_TRUE(NftCacheIndex::Remember(files, Key(i), {Key(100 + i)}));
  EXPECT_TRUE(NftCacheIndex::Mints(files, Key(0)).empty()) << "the oldest dropped out";
  for (int i = 1; i <= static_cast<int>(NftCacheIndex::MaxOwners); ++i)
    EXPECT_EQ(NftCacheIndex::Mints(files, Key(i)), (std::vector<std::string>{Key(100 + i)})) << i;
  // Remembering an owner again moves it to the front, so the next newcomer pushes out another one.
  ASSERT_TRUE(NftCacheIndex::Remember(files, Key(1), {Key(101)}));
  // Key 2 is now the one remembered longest ago, so it drops out and not key 1. Key 50 counts as a
  // newcomer as long as MaxOwners is below 50.
  ASSERT_TRUE(NftCacheIndex::Remember(files, Key(50), {Key(150)}));
  EXPECT_FALSE(NftCacheIndex::Mints(files, Key(1)).empty());
  EXPECT_TRUE(NftCacheIndex::Mints(files, Key(2)).empty());
}

TEST(NftCacheIndex, ABadFileReadsAsEmptyOrAsItsWellFormedPartAndIsReplaced) {
  const std::string owner = Key(0), mint = Key(10);
  // Damage to the structure or a wrong type for the list leaves nothing, while a bad entry among
  // good ones is skipped by itself: in the last case one mint of four survives.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"{\"owners\":[{\"owner\":\"" + owner, {}},  // cut off
      {"[1,2]", {}},
      {"{\"owners\":{}}", {}},
      {"{\"owners\":[{\"owner\":\"" + owner + "\",\"mints\":\"" + mint + "\"}]}", {}},
      {"{\"owners\":[{\"owner\":7,\"mints\":[]},{\"owner\":\"" + owner + "\",\"mints\":[\"" + mint +
           "\",\"../../etc/passwd\",3,\"" + mint + ".json\"]}]}",
       {mint}},
  };
  for (const auto& [text, expected] : cases) {
    core::MemoryStorage files;
    ASSERT_TRUE(files.WriteAtomically(NftCacheIndex::File, text));
    EXPECT_EQ(NftCacheIndex::Mints(files, owner), expected) << text;
    ASSERT_TRUE(NftCacheIndex::Remember(files, Key(1), {Key(11)})) << text;
    EXPECT_EQ(NftCacheIndex::Mints(files, Key(1)), (std::vector<std::string>{Key(11)})) << text;
    // Writing for another owner rewrites the file, and the well-formed part has to come through
    // that.
    EXPECT_EQ(NftCacheIndex::Mints(files, owner), expected) << "what was well formed is kept: " << text;
  }
}

}  // namespace
}  // namespace vantry
