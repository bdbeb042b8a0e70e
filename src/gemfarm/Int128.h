#pragma once
// Int128: the in-memory form of the gem-farm program's 128-bit numbers (reward rates, accrued reward per
// rarity point). Signed, because the wire reader takes the 16 bytes as two's complement.
//
// GCC and Clang both provide __int128 on every 64-bit target we build for (desktop, Android, iOS, and
// wasm32 through Clang); `__extension__` keeps -Wpedantic quiet about it.

#include <string>

namespace vantry::gemfarm {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// Largest value the wire writer accepts: 2^127 - 1.
inline constexpr Int128 Int128Max = static_cast<Int128>((UInt128(1) << 127) - 1);
inline constexpr Int128 Int128Min = -Int128Max - 1;

// Decimal text with a leading '-' for negative values, e.g. for JSON (doubles cannot hold these numbers).
std::string ToDecimal(Int128 value);

}  // namespace vantry::gemfarm
