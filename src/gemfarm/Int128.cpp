#include "gemfarm/Int128.h"

#include <algorithm>

namespace vantry::gemfarm {

std::string ToDecimal(Int128 value) {
  // Work on the magnitude as unsigned, so that Int128Min does not overflow when negated.
  const bool negative = value < 0;
  UInt128 magnitude = negative ? UInt128(0) - static_cast<UInt128>(value) : static_cast<UInt128>(value);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace vantry::gemfarm
