/*
 * Decodes a score from account bytes without relying on the host's byte order.
 */
#include "highscore/HighscoreAccount.h"

namespace vantry {

std::optional<HighscoreAccount> HighscoreAccount::Read(core::ByteView data) {
  if (data.size() < static_cast<std::size_t>(GetAccountSize())) return std::nullopt;
  HighscoreAccount account;
  // Widened before shifting: bytes 01 02 00 00 give 513.
  account.Highscore = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                      static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  return account;
}

}  // namespace vantry
