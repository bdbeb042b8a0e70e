/*
 * Turns path text into hardened indices and walks them from a seed to an ed25519 key. Parse sets
 * the hardened bit on each index, and DeriveSlip10Ed25519 feeds the indices as they are into one
 * HMAC per level, each level's node keying the next. The path "m" has no indices and gives the
 * master node.
 */
#include "chain/DerivationPath.h"

#include <algorithm>

#include "chain/HmacSha512.h"

namespace vantry::chain {

namespace {

// The left half of the MAC is the key, the right half the chain code.
Slip10Node Split(const HmacSha512::Mac& mac) {
  Slip10Node node;
  std::copy_n(mac.Data(), 32, node.key.Data());
  std::copy_n(mac.Data() + 32, 32, node.chainCode.Data());
  return node;
}

}  // namespace

core::Result<DerivationPath> DerivationPath::Parse(std::string_view text) {
  if (text.empty() || text[0] != 'm') return core::Fail("a derivation path starts with \"m\"");
  DerivationPath path;
  std::size_t i = 1;
  while (i < text.size()) {
    if (text[i] != '/') return core::Fail("derivation path: expected '/' at position " + std::to_string(i));
    ++i;
    std::uint64_t index = 0;
    const std::size_t start = i;
    // Stops once the index reaches 2^31, so a long run of digits cannot overflow the 64-bit value;
    // the range check below then refuses it.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && index < Hardened)
      index = index * 10 + (text[i++] - '0');
    if (i == start) return core::Fail("derivation path: expected a number at position " + std::to_string(start));
    if (index >= Hardened) return core::Fail("derivation path: index too large at position " + std::to_string(start));
    if (i >= text.size() || (text[i] != '\'' && text[i] != 'h' && text[i] != 'H')) {
      return core::Fail("derivation path: ed25519 needs hardened indices (N') at position " + std::to_string(start));
    }
    ++i;
    // 44' is stored as 0x8000002C; ToString clears the bit again and writes the mark as ', even if
    // it was read as h or H.
    path._indices.push_back(static_cast<std::uint32_t>(index) | Hardened);
  }
  return path;
}

std::string DerivationPath::ToString() const {
  std::string text = "m";
  for (std::uint32_t index : _indices) text += "/" + std::to_string(index & ~Hardened) + "'";
  return text;
}

Slip10Node DeriveSlip10Ed25519(core::ByteView seed, const DerivationPath& path) {
  static constexpr std::string_view curveKey = "ed25519 seed";
  Slip10Node node = Split(HmacSha512::Compute(
      core::ByteView(reinterpret_cast<const std::uint8_t*>(curveKey.data()), curveKey.size()), seed));
  for (std::uint32_t index : path.Indices()) {
    SecretBytes<37> data;  // 0x00 || key || ser32(index), big-endian
    std::copy_n(node.key.Data(), 32, data.Data() + 1);
    // Index 0x8000002C fills bytes 33 to 36 with 80 00 00 2C.
    for (int b = 0; b < 4; ++b) data.Data()[33 + b] = static_cast<std::uint8_t>(index >> (24 - 8 * b));
    node = Split(HmacSha512::Compute(core::ByteView(node.chainCode.Data(), 32), core::ByteView(data.Data(), 37)));
  }
  return node;
}

}  // namespace vantry::chain
