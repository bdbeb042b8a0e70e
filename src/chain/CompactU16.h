#pragma once
// The compact-u16 ("short vec") length prefix of Solana's wire format: 7 bits per byte, low bits first,
// the high bit set on every byte but the last; 1 to 3 bytes.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/Bytes.h"

namespace vantry::chain {

struct CompactU16 {
  // A decoded value and how many bytes it took.
  struct Decoded {
    std::uint16_t value = 0;
    std::size_t size = 0;
  };

  static void Encode(std::uint16_t value, core::Bytes& out);

  // Reads a prefix of `bytes`. Like Solana's runtime it refuses what is not the one minimal encoding of a
  // u16: a missing byte, a zero continuation byte ("alias"), a fourth byte, or a value over 65535.
  static std::optional<Decoded> Decode(core::ByteView bytes);
};

}  // namespace vantry::chain
