#pragma once
// DerivationPath: a BIP-0032 style path of hardened indices ("m/44'/501'/0'/0'"), and SLIP-0010 ed25519
// key derivation along it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chain/SecretBytes.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

class DerivationPath {
 public:
  // The path the in-app wallet and Phantom use for the first account.
  static constexpr std::string_view SolanaDefault = "m/44'/501'/0'/0'";

  static constexpr std::uint32_t Hardened = 0x80000000u;

  // "m" followed by "/N'" (or "/Nh") segments, N below 2^31. Ed25519 has no unhardened derivation, so
  // an index without the mark is refused rather than silently hardened.
  [[nodiscard]] static core::Result<DerivationPath> Parse(std::string_view text);

  // Indices with the hardened bit set.
  const std::vector<std::uint32_t>& Indices() const { return _indices; }
  std::string ToString() const;

  friend bool operator==(const DerivationPath&, const DerivationPath&) = default;

 private:
  std::vector<std::uint32_t> _indices;
};

// A SLIP-0010 ed25519 node: the private key (an ed25519 seed) and the chain code.
struct Slip10Node {
  SecretBytes<32> key;
  SecretBytes<32> chainCode;
};

// Master: HMAC-SHA512("ed25519 seed", seed); child: HMAC-SHA512(chain code, 0x00 || key || ser32(i)).
Slip10Node DeriveSlip10Ed25519(core::ByteView seed, const DerivationPath& path);

}  // namespace vantry::chain
