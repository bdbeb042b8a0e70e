#pragma once
// Blockhash: the 32-byte recent blockhash a legacy message carries; it bounds the transaction's lifetime
// (about 150 slots).

#include "chain/Base58Value.h"

namespace vantry::chain {

class Blockhash : public Base58Value<32, Blockhash> {
 public:
  using Base58Value::Base58Value;
};

}  // namespace vantry::chain
