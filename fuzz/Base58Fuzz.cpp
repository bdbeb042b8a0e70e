// libFuzzer target: base58 decoding of arbitrary text never reads out of bounds, and whatever decodes
// encodes back to the same text; fixed-size decoding agrees with the general decoder.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chain/Base58.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantry::chain::Base58;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto decoded = Base58::Decode(text);
  if (decoded && Base58::Encode(*decoded) != text) std::abort();
  auto fixed = Base58::DecodeFixed<32>(text);
  if (fixed.has_value() != (decoded && decoded->size() == 32)) std::abort();
  return 0;
}
