#pragma once
// AuthorizationProof: a farm manager's permission for one funder to fund the farm's rewards (104 bytes;
// bytes after the fields are ignored).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "chain/PublicKey.h"
#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct AuthorizationProof {
  // The first 8 bytes of every AuthorizationProof account: SHA-256("account:AuthorizationProof")[0..8],
  // kept as constants.
  static constexpr std::uint64_t ACCOUNT_DISCRIMINATOR = 0xFF3B64403EA6932D;
  static constexpr std::array<std::uint8_t, 8> ACCOUNT_DISCRIMINATOR_BYTES{0x2D, 0x93, 0xA6, 0x3E,
                                                                           0x40, 0x64, 0x3B, 0xFF};
  static constexpr std::string_view ACCOUNT_DISCRIMINATOR_B58 = "8d9o3kZv4qC";

  // The funder that may fund rewards.
  chain::PublicKey AuthorizedFunder{};
  // The farm that authorized it.
  chain::PublicKey Farm{};
  std::array<std::uint8_t, 32> Reserved{};

  // One whole account's data from offset 0. None when it is not an AuthorizationProof; a failure
  // ("out of range") when it is shorter than its fields.
  [[nodiscard]] static core::Result<std::optional<AuthorizationProof>> Deserialize(core::ByteView data) {
    return ReadAccount<AuthorizationProof>(data);
  }

  // The fields after the discriminator, in account order.
  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("AuthorizedFunder", self.AuthorizedFunder);
    visit("Farm", self.Farm);
    visit("Reserved", self.Reserved);
  }

  friend bool operator==(const AuthorizationProof&, const AuthorizationProof&) = default;
};

}  // namespace vantry::gemfarm
