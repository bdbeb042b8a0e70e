#pragma once
// SolanaUtils: amounts shared by the wallet features.

#include <cstdint>

namespace vantry {

struct SolanaUtils {
  // Lamports per SOL.
  static constexpr std::int64_t SolToLamports = 1000000000;
};

}  // namespace vantry
