#pragma once
// NftJsonCodec: the two JSON forms of NFT data.
//  * The cache file (mint + ".json"): {"MetaplexData":{"authority","mint","data":{"name","symbol","url",
//    "seller_fee_basis_points","creators":[{"address","verified","share"}],"json":{"name","description",
//    "previewUrl","image","attributes":[{"trait_type","value"}],"properties":{"files":[{"uri","type"}],
//    "category","creators":[...]}}}}} — keys in exactly that order, compact, missing texts as "", missing
//    records with empty fields; the image is never written. Read back by exact key.
//  * The off-chain document from the NFT's URL: property names matched without regard to case; absent or
//    mistyped keys stay empty.

#include <optional>
#include <string>
#include <string_view>

#include "nft/VantryNft.h"

namespace vantry {

class NftJsonCodec {
 public:
  static std::string ToCacheText(const VantryNft& nft);
  // None when the text is not such an object.
  static std::optional<VantryNft> FromCacheText(std::string_view text);
  // None when the text is not a JSON object.
  static std::optional<NftJson> DocumentFromText(std::string_view text);
};

}  // namespace vantry
