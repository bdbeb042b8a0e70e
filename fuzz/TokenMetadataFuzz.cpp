// libFuzzer target: the Token Metadata parser on arbitrary account bytes never reads out of bounds and
// yields only UTF-8 texts.
#include <cstdint>
#include <cstdlib>

#include "chain/TokenMetadata.h"
#include "chain/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantry::chain;
  auto parsed = TokenMetadata::Parse(vantry::core::ByteView(data, size));
  if (parsed && !(IsValidUtf8(parsed->name) && IsValidUtf8(parsed->symbol) && IsValidUtf8(parsed->uri))) std::abort();
  return 0;
}
