#pragma once
// Byte buffers and their hex form.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantry::core {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Lower-case hex, two digits a byte.
std::string ToHex(ByteView bytes);
// None when the text has an odd length or a non-hex digit.
std::optional<Bytes> FromHex(std::string_view hex);

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace vantry::core
