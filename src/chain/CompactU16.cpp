#include "chain/CompactU16.h"

namespace vantry::chain {

void CompactU16::Encode(std::uint16_t value, core::Bytes& out) {
  unsigned rest = value;
  while (rest >= 0x80) {
    out.push_back(static_cast<std::uint8_t>((rest & 0x7F) | 0x80));
    rest >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(rest));
}

std::optional<CompactU16::Decoded> CompactU16::Decode(core::ByteView bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i >= bytes.size()) return std::nullopt;
    const std::uint8_t byte = bytes[i];
    if (i > 0 && byte == 0) return std::nullopt;  // a longer form of a shorter encoding
    value |= std::uint32_t{byte & 0x7Fu} << (7 * i);
    if ((byte & 0x80) == 0) {
      if (value > 0xFFFF) return std::nullopt;
      return Decoded{static_cast<std::uint16_t>(value), i + 1};
    }
  }
  return std::nullopt;  // the third byte still had its continuation bit
}

}  // namespace vantry::chain
