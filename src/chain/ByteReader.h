#pragma once
// ByteReader: a bounds-checked cursor over untrusted bytes (accounts, transactions from a wallet app).
// Every read either yields a value and advances, or yields none and leaves the cursor where it was.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "chain/CompactU16.h"
#include "core/Bytes.h"

namespace vantry::chain {

class ByteReader {
 public:
  explicit ByteReader(core::ByteView data) : _data(data) {}

  std::size_t Offset() const { return _offset; }
  std::size_t Remaining() const { return _data.size() - _offset; }
  bool AtEnd() const { return _offset == _data.size(); }

  std::optional<std::uint8_t> U8() { return Little<std::uint8_t>(); }
  std::optional<std::uint16_t> U16() { return Little<std::uint16_t>(); }
  std::optional<std::uint32_t> U32() { return Little<std::uint32_t>(); }
  std::optional<std::uint64_t> U64() { return Little<std::uint64_t>(); }
  std::optional<std::uint16_t> CompactU16Length();

  // The next `size` bytes as a view into the input (valid as long as the input is).
  std::optional<core::ByteView> Take(std::size_t size);

  template <std::size_t N>
  std::optional<std::array<std::uint8_t, N>> Fixed() {
    auto view = Take(N);
    if (!view) return std::nullopt;
    std::array<std::uint8_t, N> out;
    std::memcpy(out.data(), view->data(), N);
    return out;
  }

  // A fixed-size value type with a FromBytes-style array constructor (PublicKey, Signature, Blockhash).
  template <class T>
  std::optional<T> Value() {
    auto bytes = Fixed<T::Size>();
    if (!bytes) return std::nullopt;
    return T(*bytes);
  }

 private:
  template <class T>
  std::optional<T> Little() {
    auto view = Take(sizeof(T));
    if (!view) return std::nullopt;
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | (*view)[i]);
    return value;
  }

  core::ByteView _data;
  std::size_t _offset = 0;
};

}  // namespace vantry::chain
