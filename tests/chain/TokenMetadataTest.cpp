#include <gtest/gtest.h>

#include "chain/Base64.h"
#include "chain/TokenMetadata.h"

namespace vantry::chain {
namespace {

// A 679-byte metadata account (the size of current mainnet NFT metadata accounts) whose first 437 bytes
// were written by the Metaplex JS client (mpl-token-metadata 3.x getMetadataAccountDataSerializer) with
// name, symbol and uri padded with NULs to 32, 10 and 200 bytes, two creators, primary sale happened,
// immutable, edition nonce 253, token standard NonFungible, a verified collection, and no uses,
// collection details or programmable config; the rest is zero, as on chain.
constexpr const char* RealAccount =
    "BOvZuqvzGc65HjEjbjASeZ8lDvfDtztQ5F2jxo7kbP6MBpuIV/6rgYT7aH9jRhjANdrEOdwa6ztVmKDwAAAAAAEgAAAAR2xpbW1ldCAjNDIA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAKAAAAR0xJTQAAAAAAAMgAAABodHRwczovL2V4YW1wbGUub3JnL25mdC80Mi5qc29uAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAPQBAQIA"
    "AADwNidiRqdbneM0ntQrFeIy9lGPwg9fzU8dZOgfm9JY9wFG0L2A8bb/HwPOZV2SR5QSz8WTYwIFOCrHcA+z3McG8CYAHgEAAf0BAAEBU5oG"
    "fGLJ3nxdlJSks3SRl/HQjDWjog53chmYbsmJ6woAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==";

core::Bytes Account() { return *Base64::Decode(RealAccount); }

TEST(TokenMetadata, ParsesARealAccount) {
  ASSERT_EQ(Account().size(), 679u);
  auto parsed = TokenMetadata::ParseBase64(RealAccount);
  ASSERT_TRUE(parsed.Ok()) << parsed.Error();
  const TokenMetadata& m = *parsed;
  EXPECT_EQ(m.updateAuthority.ToBase58(), "GsfNSuZFrT2r4xzSndnCSs9tTXwt47etPqU8yFVnDcXd");
  EXPECT_EQ(m.mint.ToBase58(), "So11111111111111111111111111111111111111112");
  EXPECT_EQ(m.name, "Glimmet #42");
  EXPECT_EQ(m.symbol, "GLIM");
  EXPECT_EQ(m.uri, "https://example.org/nft/42.json");
  EXPECT_EQ(m.sellerFeeBasisPoints, 500);
  ASSERT_EQ(m.creators.size(), 2u);
  EXPECT_EQ(m.creators[0].address.ToBase58(), "HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk");
  EXPECT_TRUE(m.creators[0].verified);
  EXPECT_EQ(m.creators[0].share, 70);
  EXPECT_FALSE(m.creators[1].verified);
  EXPECT_EQ(m.creators[1].share, 30);
  EXPECT_EQ(m.primarySaleHappened, true);
  EXPECT_EQ(m.isMutable, false);
  EXPECT_EQ(m.editionNonce, 253);
  EXPECT_EQ(m.tokenStandard, 0);
  ASSERT_TRUE(m.collection.has_value());
  EXPECT_TRUE(m.collection->verified);
  EXPECT_EQ(m.collection->key.ToBase58(), "6dM4TqWyWJsbx7obrdLcviBkTafD5E8av61zfU6jq57X");
}

// Offsets of the fixed part: creators start at 326; the tail after two creators at 394.
TEST(TokenMetadata, FailsWhenCutBeforeTheTailAndToleratesACutTail) {
  const core::Bytes account = Account();
  for (std::size_t size = 0; size < account.size(); ++size) {
    auto parsed = TokenMetadata::Parse(core::ByteView(account.data(), size));
    if (size < 394) {
      EXPECT_FALSE(parsed.Ok()) << "prefix of " << size;
    } else {
      ASSERT_TRUE(parsed.Ok()) << "prefix of " << size << ": " << parsed.Error();
      EXPECT_EQ(parsed->creators.size(), 2u);
      EXPECT_EQ(parsed->collection.has_value(), size >= 434) << size;
    }
  }
}

TEST(TokenMetadata, RefusesOtherAccountsAndBadFields) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"master edition key", 0, 6},
      {"name longer than the account", 68, 0x10},
      {"symbol length beyond the data", 104, 0xFF},
      {"name not UTF-8", 69, 0xFF},
      {"creators tag 2", 321, 2},
      {"creator count beyond the data", 325, 0x01},
      {"creator verified 2", 358, 2},
  };
  for (const Case& c : cases) {
    core::Bytes account = Account();
    account[c.offset] = c.value;
    EXPECT_FALSE(TokenMetadata::Parse(account).Ok()) << c.what;
  }
  EXPECT_FALSE(TokenMetadata::ParseBase64("not base64!").Ok());
}

TEST(TokenMetadata, ReadsAnAccountWithoutCreatorsOrTail) {
  const core::Bytes account = Account();
  core::Bytes bare(account.begin(), account.begin() + 321);
  bare.push_back(0);  // creators: None
  auto parsed = TokenMetadata::Parse(bare);
  ASSERT_TRUE(parsed.Ok()) << parsed.Error();
  EXPECT_TRUE(parsed->creators.empty());
  EXPECT_FALSE(parsed->primarySaleHappened.has_value());
  EXPECT_EQ(parsed->name, "Glimmet #42");
}

}  // namespace
}  // namespace vantry::chain
