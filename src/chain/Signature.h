#pragma once
// Signature: a 64-byte ed25519 signature; the first signature of a transaction is its id.

#include <functional>

#include "chain/Base58Value.h"

namespace vantry::chain {

class Signature : public Base58Value<64, Signature> {
 public:
  using Base58Value::Base58Value;
};

}  // namespace vantry::chain

template <>
struct std::hash<vantry::chain::Signature> : vantry::chain::Base58ValueHash {};
