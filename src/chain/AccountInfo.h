#pragma once
// AccountInfo: an account as the RPC node returns it (getAccountInfo, getProgramAccounts, notifications).

#include <cstdint>
#include <string>
#include <vector>

namespace vantry::chain {

struct AccountInfo {
  std::uint64_t lamports = 0;
  std::string owner;              // base58 program id
  std::vector<std::string> data;  // [content, encoding], e.g. ["<base64>", "base64"]
  bool executable = false;
  std::uint64_t rentEpoch = 0;  // often 2^64-1: parsed as an integer, never as a double
  std::uint64_t space = 0;
};

}  // namespace vantry::chain
