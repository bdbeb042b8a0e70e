/*
 * Holds the codec to strings alone, with no scene or node: an NFT written as cache text, cache
 * text read back, and a downloaded document parsed. The writer is held to one exact string, the
 * round trip to a second write that gives the same text, and unusable input to an empty result.
 */
#include <gtest/gtest.h>

#include "nft/NftJsonCodec.h"

namespace vantry {
namespace {

TEST(NftJsonCodecTest, CacheTextHasTheFixedKeyOrderAndEmptyDefaults) {
  VantryNft nft;
  nft.MetaplexData.authority = "Auth";
  nft.MetaplexData.mint = "Mint";
  nft.MetaplexData.data.name = "Otter #1";
  nft.MetaplexData.data.seller_fee_basis_points = 500;
  nft.MetaplexData.data.creators = {{"Creator", true, 100}};
  nft.MetaplexData.nftImage = NftImage{"n", "png", "http://x/img.png", nullptr};
  // The whole string is compared, so a moved key or a dropped empty default fails. No document was
  // set, yet "json" is written with empty fields; the nftImage set above leaves no trace in the
  // text.
  EXPECT_EQ(NftJsonCodec::ToCacheText(nft),
            R"({"MetaplexData":{"authority":"Auth","mint":"Mint","data":{"name":"Otter #1","symbol":"","url":"",)"
            R"("seller_fee_basis_points":500,"creators":[{"address":"Creator","verified":true,"share":100}],)"
            R"("json":{"name":"","description":"","previewUrl":"","image":"","attributes":[],)"
            R"("properties":{"files":[],"category":"","creators":[]}}}}})");
}

TEST(NftJsonCodecTest, CacheTextReadsBackWhatWasWritten) {
  VantryNft nft;
  nft.MetaplexData.mint = "Mint";
  NftJson doc;
  doc.name = "Glimmet";
  doc.image = "http://127.0.0.1/a.gif";
  doc.attributes = {{"Hat", "Santahat"}, {"Eyes", "BlueEyes"}};
  doc.properties.files = {{"http://127.0.0.1/a.gif", "image/gif"}};
  doc.properties.category = "image";
  nft.MetaplexData.data.json = doc;
  std::string text = NftJsonCodec::ToCacheText(nft);
  auto back = NftJsonCodec::FromCacheText(text);
  ASSERT_TRUE(back);
  // Writing the result again compares all the written fields at once, without an equality of
  // VantryNft.
  EXPECT_EQ(NftJsonCodec::ToCacheText(*back), text);
  EXPECT_EQ(back->MetaplexData.data.json->attributes[1].value, "BlueEyes");
}

TEST(NftJsonCodecTest, BrokenCacheFilesCountAsAbsent) {
  // The fifth text has the right key but a number where an object belongs; the last is cut off
  // inside the object.
  for (const char* text : {"", "nonsense", "[]", "{\"other\":1}", "{\"MetaplexData\":3}", "{\"MetaplexData\":{"})
    EXPECT_FALSE(NftJsonCodec::FromCacheText(text)) << text;
}

TEST(NftJsonCodecTest, DocumentKeysMatchWithoutRegardToCase) {
  // The numeric value 7 must come back as the text "7", and the unknown "extra" object must not
  // spoil the rest.
  auto doc = NftJsonCodec::DocumentFromText(
      R"({"NAME":"Otter","Image":"http://h/i.png","Attributes":[{"TRAIT_TYPE":"Hat","Value":"Beer"},{"trait_type":"n","value":7}],)"
      R"("properties":{"FILES":[{"URI":"u","type":"image/png"}],"Category":"image"},"extra":{"ignored":true}})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->name, "Otter");
  EXPECT_EQ(doc->image, "http://h/i.png");
  ASSERT_EQ(doc->attributes.size(), 2u);
  EXPECT_EQ(doc->attributes[0].trait_type, "Hat");
  EXPECT_EQ(doc->attributes[0].value, "Beer");
  EXPECT_EQ(doc->attributes[1].value, "7");
  EXPECT_EQ(doc->properties.files.at(0).uri, "u");
  EXPECT_EQ(doc->description, "") << "absent keys stay empty";
  EXPECT_FALSE(NftJsonCodec::DocumentFromText("<html>oops</html>"));
  EXPECT_FALSE(NftJsonCodec::DocumentFromText("[1,2]"));
}

}  // namespace
}  // namespace vantry
