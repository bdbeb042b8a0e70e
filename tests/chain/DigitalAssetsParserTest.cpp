// getAssetsByOwner answers on canned text: the shapes indexing providers send, and what a careless or
// hostile indexer may send instead. A page that is not one fails; an item that cannot be read is left out
// with its reason and the rest are kept.
#include <gtest/gtest.h>

#include <string>

#include "chain/RpcResponseParser.h"

namespace vantry::chain {
namespace {

// Four distinct, well-formed keys. Using a different one for each role makes a test fail when the
// parser takes a key from the wrong field.
constexpr const char* Owner = "5FbN4fxYDwwjeWMDy5CAqNAgxVuCH9HgRzTdDbhWNNov";
constexpr const char* Mint = "4Nd1mBQtrMJVYVfKf2PJy9NZUZdTAsp7D4xWLs4gDB4T";
constexpr const char* Leaf = "JCfTS6dmJZY4NXhjMwHqayGGHUwxp59pzcYhZrYqMBce";
constexpr const char* Tree = "BZNn9zX1MysbSvqyGZ33Seb8bvimaiE9fxmLKwX2Euae";

// Wraps raw item text in a JSON-RPC answer. Several items have to be joined with commas by the
// caller, and extra has to end with a comma because the items list follows it directly.
std::string Page(const std::string& items, const std::string& extra = R"("total":2,"limit":1000,"page":1,)") {
  return R"({"jsonrpc":"2.0","id":1,"result":{)" + extra + R"("items":[)" + items + "]}}";
}

// A regular NFT with showFungible's token_info, as a provider answers it.
const std::string Nft =
    std::string(R"({"interface":"ProgrammableNFT","id":")") + Mint +
    R"(","content":{"$schema":"https://schema.metaplex.com/nft1.0.json","json_uri":"https://x.test/1.json",
  "files":[{"uri":"https://x.test/1.png","mime":"image/png"}],"metadata":{"name":"Bird","symbol":"BRD","token_standard":"ProgrammableNonFungible"},
  "links":{"image":"https://x.test/1.png"}},
  "authorities":[{"address":")" +
    Tree + R"(","scopes":["metadata"]},{"address":")" + Owner +
    R"(","scopes":["full"]}],
  "compression":{"eligible":false,"compressed":false,"data_hash":"","creator_hash":"","asset_hash":"","tree":"","seq":0,"leaf_id":0},
  "royalty":{"basis_points":420},"creators":[{"address":")" +
    Owner +
    R"(","share":100,"verified":true}],
  "ownership":{"frozen":true,"delegated":false,"delegate":null,"ownership_model":"single","owner":")" +
    Owner +
    R"("},"burnt":"<unknown>",
  "token_info":{"balance":1,"supply":1,"decimals":0,"token_program":"TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA","associated_token_address":")" +
    Leaf + R"("}})";
// A compressed NFT lives as a leaf in a tree and has no token account, so this item carries no
// token_info at all.
const std::string Compressed = std::string(R"({"interface":"V1_NFT","id":")") + Leaf +
                               R"(","content":{"json_uri":"https://x.test/2.json","metadata":{"name":"Leaf"}},
  "compression":{"compressed":true,"tree":")" +
                               Tree + R"(","leaf_id":7},"ownership":{"owner":")" + Owner + R"("},"burnt":false})";

TEST(DigitalAssetsParser, ReadsRegularCompressedAndFungibleItems) {
  // Has neither content nor ownership, which shows that an item needs little more than its id to
  // be kept.
  const std::string fungible = std::string(R"({"interface":"FungibleAsset","id":")") + Tree +
                               R"(","token_info":{"balance":1234500000,"decimals":6}})";
  auto r = RpcResponseParser::AssetsByOwner({200, Page(Nft + "," + Compressed + "," + fungible)});
  ASSERT_TRUE(r.Ok()) << r.reason;
  ASSERT_EQ(r.result->items.size(), 3u);
  EXPECT_TRUE(r.result->skipped.empty());
  // The total is the provider's own number, passed on as sent. The page here says 2 while it lists
  // three items, so it must not be used as the length of the list.
  EXPECT_EQ(r.result->total, 2u);
  const DigitalAsset& nft = r.result->items[0];
  EXPECT_EQ(nft.id, Mint);
  EXPECT_FALSE(nft.compressed);
  // Some providers send text in place of a boolean. Anything but a real true has to read as not
  // burnt, or the item would wrongly count as gone.
  EXPECT_FALSE(nft.burnt) << "\"<unknown>\" is not true";
  EXPECT_EQ(nft.jsonUri, "https://x.test/1.json");
  EXPECT_EQ(nft.name, "Bird");
  EXPECT_EQ(nft.tokenStandard, "ProgrammableNonFungible");
  // The item lists an authority with only the metadata scope first, so taking the first entry
  // would give Tree instead of Owner.
  EXPECT_EQ(nft.updateAuthority, Owner) << "the authority with the full scope";
  ASSERT_EQ(nft.creators.size(), 1u);
  EXPECT_TRUE(nft.creators[0].verified);
  EXPECT_EQ(nft.sellerFeeBasisPoints, 420);
  EXPECT_EQ(nft.owner, Owner);
  EXPECT_TRUE(nft.frozen);
  EXPECT_EQ(nft.tokenAccount, Leaf);
  EXPECT_EQ(nft.balance, 1u);
  // Having token_info does not make an item fungible: this one has a balance of 1 and no decimals.
  EXPECT_FALSE(nft.Fungible());
  const DigitalAsset& leaf = r.result->items[1];
  EXPECT_TRUE(leaf.compressed);
  EXPECT_TRUE(leaf.tokenAccount.empty());
  // An absent balance stays empty instead of becoming 0, so a caller can tell unknown from none
  // held.
  EXPECT_FALSE(leaf.balance);
  const DigitalAsset& token = r.result->items[2];
  EXPECT_TRUE(token.Fungible());
  // The balance is in base units: 1234500000 with 6 decimals is 1234.5 tokens. Applying the
  // decimals is left to the caller.
  EXPECT_EQ(token.balance, 1234500000u);
  EXPECT_EQ(token.decimals, 6);
}

TEST(DigitalAssetsParser, AnItemThatCannotBeReadIsLeftOutWithItsReason) {
  // A valid id shared by the cases that break another field, so that field alone is the cause of
  // the refusal.
  const std::string id = std::string(R"("id":")") + Leaf + R"(")";
  // The reason column is the JSON path expected in the skip message, which tells a reader of the
  // log which field to look at. Balances must be non-negative JSON numbers: text is not converted.
  // 300 decimals are refused instead of being cut to a byte, which would give 44.
  const struct {
    const char* what;
    std::string item;
    const char* reason;
  } cases[] = {
      {"no id", R"({"interface":"V1_NFT"})", "asset.id"},
      {"an id that is not a key", R"({"id":"not-a-key"})", "asset.id"},
      {"an id of the wrong type", R"({"id":17})", "asset.id"},
      {"not an object", R"("V1_NFT")", "the asset"},
      {"a name that is a number", "{" + id + R"(,"content":{"metadata":{"name":5}}})", "content.metadata.name"},
      {"an owner that is not a key", "{" + id + R"(,"ownership":{"owner":"me"}})", "ownership.owner"},
      {"a token account that is not a key", "{" + id + R"(,"token_info":{"associated_token_address":[]}})",
       "token_info.associated_token_address"},
      {"a negative balance", "{" + id + R"(,"token_info":{"balance":-1}})", "token_info.balance"},
      {"a balance as text", "{" + id + R"(,"token_info":{"balance":"1"}})", "token_info.balance"},
      {"too many decimals", "{" + id + R"(,"token_info":{"decimals":300}})", "token_info.decimals"},
  };
  for (const auto& c : cases) {
    // The readable NFT comes first and the faulty item second, so each case also proves that one
    // bad item does not take its neighbour with it.
    auto r = RpcResponseParser::AssetsByOwner({200, Page(Nft + "," + c.item)});
    ASSERT_TRUE(r.Ok()) << c.what << ": " << r.reason;
    ASSERT_EQ(r.result->items.size(), 1u) << c.what << ": the good item is kept";
    // itemsSeen counts kept and skipped items together. A caller that pages through results can
    // therefore tell a short page from a full one with unreadable items.
    EXPECT_EQ(r.result->itemsSeen, 2u) << c.what;
    ASSERT_EQ(r.result->skipped.size(), 1u) << c.what;
    EXPECT_NE(r.result->skipped[0].find(c.reason), std::string::npos) << c.what << ": " << r.result->skipped[0];
  }
  // Fields of the wrong type that the listing can do without read as absent, never as a fault.
  auto lenient = RpcResponseParser::AssetsByOwner(
      {200,
       Page(
           "{" + id +
           R"(,"compression":"yes","burnt":1,"authorities":{"a":1},"creators":[{"address":3},"x"],"royalty":{"basis_points":-4}})")});
  ASSERT_TRUE(lenient.Ok()) << lenient.reason;
  ASSERT_EQ(lenient.result->items.size(), 1u);
  EXPECT_FALSE(lenient.result->items[0].compressed);
  // Both entries are dropped, the one whose address is a number and the one that is no object, and
  // the list ends up empty without costing the item.
  EXPECT_TRUE(lenient.result->items[0].creators.empty());
  EXPECT_EQ(lenient.result->items[0].sellerFeeBasisPoints, 0);
}

TEST(DigitalAssetsParser, AnswersThatAreNoPageFail) {
  // Without a list of items there is nothing to keep, so these fail as a whole. Returning an empty
  // page instead would make a broken provider look like a wallet that owns nothing.
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"cut-off JSON", Page(Nft).substr(0, 200)},
      {"items not a list", R"({"jsonrpc":"2.0","id":1,"result":{"items":{}}})"},
      {"no items", R"({"jsonrpc":"2.0","id":1,"result":{"total":0}})"},
      {"a null result", R"({"jsonrpc":"2.0","id":1,"result":null})"},
      {"a list for a result", R"({"jsonrpc":"2.0","id":1,"result":[]})"},
      {"nested too deep", R"({"jsonrpc":"2.0","id":1,"result":{"items":[)" + std::string(100, '[') + "]}}"},
  };
  for (const auto& c : cases) {
    // The status is 200 in each case, so the failure has to be found in the body and not in the
    // HTTP code.
    auto r = RpcResponseParser::AssetsByOwner({200, c.body});
    EXPECT_FALSE(r.Ok()) << c.what;
    EXPECT_FALSE(r.reason.empty()) << c.what;
  }
  // A node without the indexing methods answers with a JSON-RPC error, -32601 for an unknown
  // method. The code is kept apart from the reason so that callers can recognise this case without
  // searching the text.
  auto missing = RpcResponseParser::AssetsByOwner(
      {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found"}})"});
  EXPECT_FALSE(missing.Ok());
  EXPECT_EQ(missing.errorCode, -32601);
}

}  // namespace
}  // namespace vantry::chain
