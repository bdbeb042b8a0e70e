#pragma once
// The parsed SPL token account information of a jsonParsed answer (getTokenAccountsByOwner).

#include <optional>
#include <string>

namespace vantry::chain {

struct TokenAmount {
  std::string amount;  // raw amount, decimal text (u64)
  int decimals = 0;
  std::optional<double> uiAmount;  // null on the wire for very large amounts
  std::string uiAmountString;
};

struct TokenAccountInfoDetails {
  bool isNative = false;
  std::string mint;
  std::string owner;
  std::string state;  // "initialized", "frozen"
  TokenAmount tokenAmount;
};

// One entry of getTokenAccountsByOwner: the token account's address and its parsed information.
struct TokenAccount {
  std::string PublicKey;
  TokenAccountInfoDetails Info;
  std::uint64_t lamports = 0;
  // The token program that owns the account (base58), when the reader knows it: SPL Token or Token-2022.
  std::string program;
};

}  // namespace vantry::chain
