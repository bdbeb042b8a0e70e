#pragma once
// SHA-256 (libsodium), for program-derived addresses, account discriminators and checksums.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "core/Bytes.h"

namespace vantry::chain {

struct Sha256 {
  using Digest = std::array<std::uint8_t, 32>;

  static Digest Hash(core::ByteView data);
  // The hash of the parts joined end to end, without joining them in memory.
  static Digest Hash(std::span<const core::ByteView> parts);
  static Digest Hash(std::initializer_list<core::ByteView> parts) {
    return Hash(std::span<const core::ByteView>(parts.begin(), parts.size()));
  }
};

}  // namespace vantry::chain
