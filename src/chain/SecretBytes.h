#pragma once
// SecretBytes<N>: a fixed-size buffer for key material that is wiped when it goes away.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "chain/Sodium.h"

namespace vantry::chain {

// Holds private keys, seeds and derived symmetric keys. Copies are wiped too; moving copies the bytes
// (std::array cannot be stolen), and the source is wiped with its destructor.
// @warning Never log, print or serialise the contents; callers that must store them encrypt first.
template <std::size_t N>
class SecretBytes {
 public:
  static constexpr std::size_t Size = N;

  SecretBytes() { _bytes.fill(0); }
  explicit SecretBytes(std::span<const std::uint8_t, N> bytes) {
    for (std::size_t i = 0; i < N; ++i) _bytes[i] = bytes[i];
  }
  SecretBytes(const SecretBytes&) = default;
  SecretBytes& operator=(const SecretBytes&) = default;
  ~SecretBytes() { WipeMemory(_bytes.data(), N); }

  std::uint8_t* Data() { return _bytes.data(); }
  const std::uint8_t* Data() const { return _bytes.data(); }
  std::span<const std::uint8_t, N> View() const { return std::span<const std::uint8_t, N>(_bytes); }

 private:
  std::array<std::uint8_t, N> _bytes;
};

}  // namespace vantry::chain
