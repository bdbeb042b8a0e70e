#pragma once
// Base58 (the Bitcoin alphabet, as Solana writes keys, signatures and blockhashes).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Bytes.h"

namespace vantry::chain {

struct Base58 {
  static constexpr std::string_view Alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

  // Each leading zero byte becomes a leading '1'.
  static std::string Encode(core::ByteView bytes);

  // The bytes, or none when a character is outside the alphabet (spaces, '0', 'O', 'I', 'l', ...).
  // "" decodes to no bytes. Cost grows with the square of the length.
  static std::optional<core::Bytes> Decode(std::string_view text);

  // The text as exactly N bytes, or none when it is not the base58 form of N bytes (wrong length, a bad
  // character). Usable in constant expressions, which is how key literals are checked at compile time.
  template <std::size_t N>
  static constexpr std::optional<std::array<std::uint8_t, N>> DecodeFixed(std::string_view text);

  // The value of one alphabet character, or -1.
  static constexpr int DigitValue(char c) {
    for (std::size_t i = 0; i < Alphabet.size(); ++i) {
      if (Alphabet[i] == c) return static_cast<int>(i);
    }
    return -1;
  }
};

template <std::size_t N>
constexpr std::optional<std::array<std::uint8_t, N>> Base58::DecodeFixed(std::string_view text) {
  std::array<std::uint8_t, N> out{};
  std::size_t ones = 0;
  while (ones < text.size() && text[ones] == '1') ++ones;
  if (ones > N) return std::nullopt;
  for (std::size_t i = ones; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit < 0) return std::nullopt;
    unsigned carry = static_cast<unsigned>(digit);
    for (std::size_t j = N; j-- > 0;) {
      carry += 58u * out[j];
      out[j] = static_cast<std::uint8_t>(carry & 0xFFu);
      carry >>= 8;
    }
    if (carry != 0) return std::nullopt;  // more than N bytes
  }
  // The text names exactly N bytes only when its leading '1's match the value's leading zero bytes.
  std::size_t zeros = 0;
  while (zeros < N && out[zeros] == 0) ++zeros;
  if (zeros != ones) return std::nullopt;
  return out;
}

}  // namespace vantry::chain
