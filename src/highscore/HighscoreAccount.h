#pragma once
// HighscoreAccount: the content of one NFT's on-chain highscore account, as the highscore program lays it
// out: the score as an unsigned 32-bit little-endian number at offset 0. Longer data is accepted and the
// rest ignored.

#include <cstdint>
#include <optional>

#include "core/Bytes.h"

namespace vantry {

struct HighscoreAccount {
  std::uint32_t Highscore = 0;

  // Bytes of account data the program creates; the size rent exemption is asked for.
  static std::int64_t GetAccountSize() { return 4; }

  // The account read from its data; none when the data holds fewer than 4 bytes.
  static std::optional<HighscoreAccount> Read(core::ByteView data);
};

}  // namespace vantry
