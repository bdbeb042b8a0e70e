#pragma once
// Base64 with the standard alphabet and '=' padding (RFC 4648 §4), as the RPC API carries account data
// and transactions.

#include <optional>
#include <string>
#include <string_view>

#include "core/Bytes.h"

namespace vantry::chain {

struct Base64 {
  static std::string Encode(core::ByteView bytes);

  // Accepts only the canonical form: a length that is a multiple of four, padding only at the end and
  // only as much as needed, unused low bits zero, no whitespace. None otherwise.
  static std::optional<core::Bytes> Decode(std::string_view text);
};

}  // namespace vantry::chain
