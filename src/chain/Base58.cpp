/*
 * Converts between bytes and base58 text by long multiplication in a big-endian buffer. Both
 * directions count the leading zero symbols first, then fold the other symbols in one at a time.
 * The buffer's unused front is skipped at the end, and the counted zeros are put back.
 */
#include "chain/Base58.h"

#include <algorithm>

namespace vantry::chain {

std::string Base58::Encode(core::ByteView bytes) {
  std::size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  // log(256) / log(58) < 1.366: enough base58 digits for the rest.
  std::vector<std::uint8_t> digits((bytes.size() - zeros) * 138 / 100 + 1, 0);
  std::size_t used = 0;
  for (std::size_t i = zeros; i < bytes.size(); ++i) {
    unsigned carry = bytes[i];
    std::size_t k = 0;
    // Continues past a zero carry while k < used, since digits already written must still be
    // multiplied by 256. For {1, 0} the first byte leaves digit 1; the second gives 256 = 4 * 58 +
    // 24, so digits 4 and 24, the text "5R".
    for (auto it = digits.rbegin(); (carry != 0 || k < used) && it != digits.rend(); ++it, ++k) {
      carry += 256u * *it;
      *it = static_cast<std::uint8_t>(carry % 58u);
      carry /= 58u;
    }
    used = k;
  }
  auto first = std::find_if(digits.begin(), digits.end(), [](std::uint8_t d) { return d != 0; });
  std::string text(zeros, '1');
  for (auto it = first; it != digits.end(); ++it) text.push_back(Alphabet[*it]);
  return text;
}

std::optional<core::Bytes> Base58::Decode(std::string_view text) {
  std::size_t ones = 0;
  while (ones < text.size() && text[ones] == '1') ++ones;
  // log(58) / log(256) < 0.733: enough bytes for the rest.
  core::Bytes value((text.size() - ones) * 733 / 1000 + 1, 0);
  std::size_t used = 0;
  for (std::size_t i = ones; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit < 0) return std::nullopt;
    unsigned carry = static_cast<unsigned>(digit);
    std::size_t k = 0;
    for (auto it = value.rbegin(); (carry != 0 || k < used) && it != value.rend(); ++it, ++k) {
      carry += 58u * *it;
      *it = static_cast<std::uint8_t>(carry & 0xFFu);
      carry >>= 8;
    }
    used = k;
  }
  // For text of only '1's nothing is found, and the result is just the counted zeros.
  auto first = std::find_if(value.begin(), value.end(), [](std::uint8_t b) { return b != 0; });
  core::Bytes out(ones, 0);
  out.insert(out.end(), first, value.end());
  return out;
}

}  // namespace vantry::chain
