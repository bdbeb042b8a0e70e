#pragma once
// Base58Value<N, Tag>: the shared shape of Solana's fixed-size values written in base58 (keys,
// blockhashes, signatures). Each kind is its own type, so a signature cannot be passed as a key.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chain/Base58.h"
#include "core/Bytes.h"

namespace vantry::chain {

template <std::size_t N, class Derived>
class Base58Value {
 public:
  static constexpr std::size_t Size = N;
  using Array = std::array<std::uint8_t, N>;

  // All zero bytes.
  constexpr Base58Value() : _bytes{} {}
  explicit constexpr Base58Value(const Array& bytes) : _bytes(bytes) {}

  // None unless `text` is the base58 form of exactly N bytes.
  static std::optional<Derived> FromBase58(std::string_view text) {
    auto bytes = Base58::DecodeFixed<N>(text);
    if (!bytes) return std::nullopt;
    return Derived(*bytes);
  }
  // None unless `bytes` holds exactly N bytes.
  static std::optional<Derived> FromBytes(core::ByteView bytes) {
    if (bytes.size() != N) return std::nullopt;
    Array raw;
    std::memcpy(raw.data(), bytes.data(), N);
    return Derived(raw);
  }

  std::string ToBase58() const { return Base58::Encode(View()); }
  constexpr const Array& Raw() const { return _bytes; }
  core::ByteView View() const { return core::ByteView(_bytes.data(), N); }
  core::Bytes ToBytes() const { return core::Bytes(_bytes.begin(), _bytes.end()); }

  // Byte order; used for sorted containers, not for the account order of messages.
  friend constexpr bool operator==(const Derived& a, const Derived& b) { return a._bytes == b._bytes; }
  // Spelled out: the browser toolchain's libc++ 13 has no <=> for std::array.
  friend constexpr std::strong_ordering operator<=>(const Derived& a, const Derived& b) {
    for (std::size_t i = 0; i < N; ++i)
      if (a._bytes[i] != b._bytes[i]) return a._bytes[i] <=> b._bytes[i];
    return std::strong_ordering::equal;
  }

 private:
  Array _bytes;
};

// std::hash for every Base58Value kind: the first machine word of the bytes, which for keys and hashes is
// already uniformly distributed.
struct Base58ValueHash {
  template <std::size_t N, class D>
  std::size_t operator()(const Base58Value<N, D>& value) const {
    std::size_t h = 0;
    std::memcpy(&h, value.Raw().data(), sizeof h < N ? sizeof h : N);
    return h;
  }
};

}  // namespace vantry::chain
