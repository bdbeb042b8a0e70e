// libFuzzer target: the gem-farm account decoders (account data from a node), and the JSON form the CLI
// prints of whatever they decode (enumeration bytes that name no member, negative 128-bit numbers). The
// first input byte picks the account type, the rest is the account data.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "gemfarm/AuthorizationProof.h"
#include "gemfarm/Farm.h"
#include "gemfarm/Farmer.h"
#include "gemfarm/GemFarmJson.h"

namespace {

template <class Account>
void Decode(vantry::core::ByteView bytes) {
  auto account = Account::Deserialize(bytes);
  if (!account || !account->has_value()) return;
  const std::string text = vantry::gemfarm::ToJson(**account).dump();
  if (text.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantry::gemfarm;
  if (size == 0) return 0;
  const vantry::core::ByteView bytes(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: Decode<Farm>(bytes); break;
    case 1: Decode<Farmer>(bytes); break;
    default: Decode<AuthorizationProof>(bytes); break;
  }
  return 0;
}
