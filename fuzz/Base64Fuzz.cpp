// libFuzzer target: base64 decoding of arbitrary text never reads out of bounds, and accepts only
// canonical text (whatever decodes encodes back to the same text).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chain/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantry::chain::Base64;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto decoded = Base64::Decode(text);
  if (decoded && Base64::Encode(*decoded) != text) std::abort();
  return 0;
}
