// libFuzzer harness for one gem-farm account decoder (VANTRY_FUZZ_RECORD, from VANTRY_FUZZ_HEADER), and for
// the JSON form the CLI prints of whatever it decodes (enumeration bytes that name no member, negative
// 128-bit numbers).

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include VANTRY_FUZZ_HEADER
#include "gemfarm/GemFarmJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Account = vantry::gemfarm::VANTRY_FUZZ_RECORD;
  const vantry::core::ByteView bytes(data, size);
  auto account = Account::Deserialize(bytes);
  if (!account || !account->has_value()) return 0;
  const std::string text = vantry::gemfarm::ToJson(**account).dump();
  if (text.empty()) __builtin_trap();
  return 0;
}
