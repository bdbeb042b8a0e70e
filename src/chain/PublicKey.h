#pragma once
// PublicKey: a 32-byte Solana address (an ed25519 public key or a program-derived address).

#include <functional>

#include "chain/Base58Value.h"

namespace vantry::chain {

class PublicKey : public Base58Value<32, PublicKey> {
 public:
  using Base58Value::Base58Value;

  // A key written in source code, checked while compiling: `PublicKey::Literal("1111...")` does not
  // compile when the text is not the base58 form of 32 bytes.
  static consteval PublicKey Literal(std::string_view text) {
    auto bytes = Base58::DecodeFixed<32>(text);
    if (!bytes) NotAPublicKeyLiteral();
    return PublicKey(*bytes);
  }

  // Whether these bytes decompress to a point of the ed25519 curve, by the rule Solana's runtime applies
  // (see OnCurve.h). Program-derived addresses are never on the curve.
  bool IsOnCurve() const;

 private:
  static void NotAPublicKeyLiteral() {}  // not constexpr: calling it makes Literal ill-formed
};

}  // namespace vantry::chain

template <>
struct std::hash<vantry::chain::PublicKey> : vantry::chain::Base58ValueHash {};
