// libFuzzer target: the NFT's off-chain document (from any address its minter chose) and the cache file
// read back from the data folder. Neither throws or crashes; a cache record that reads writes back as
// text that reads again as the same text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nft/NftJsonCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantry::NftJsonCodec;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)NftJsonCodec::DocumentFromText(text);
  if (auto cached = NftJsonCodec::FromCacheText(text)) {
    const std::string again = NftJsonCodec::ToCacheText(*cached);
    auto reread = NftJsonCodec::FromCacheText(again);
    if (!reread || NftJsonCodec::ToCacheText(*reread) != again) __builtin_trap();
  }
  return 0;
}
