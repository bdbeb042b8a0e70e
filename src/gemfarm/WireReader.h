#pragma once
// WireReader: reads gem-farm fields in wire order from untrusted bytes (account data from a node).
// Little-endian integers, raw 32-byte keys, 16-byte two's-complement Number128 values, one-byte
// enumerations, tag-byte optionals (present only when the tag is exactly 1) and fixed reserved arrays.
//
// The first failure sticks: later reads do nothing and Finish() reports it. A read never goes past the
// end of the input; running out is an "out of range" error that names the field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "chain/PublicKey.h"
#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/Int128.h"
#include "gemfarm/WireFields.h"

namespace vantry::gemfarm {

class WireReader {
 public:
  // `offset` may lie past the end of `data`; the first read then fails.
  WireReader(core::ByteView data, std::size_t offset) : _data(data), _start(offset), _offset(offset) {}

  void operator()(const char* name, std::uint8_t& value) { Little(name, value); }
  void operator()(const char* name, std::uint16_t& value) { Little(name, value); }
  void operator()(const char* name, std::uint32_t& value) { Little(name, value); }
  void operator()(const char* name, std::uint64_t& value) { Little(name, value); }
  void operator()(const char* name, std::int32_t& value);
  // Two's complement: a last byte of 0x80 or more reads as a negative number.
  void operator()(const char* name, Int128& value);
  void operator()(const char* name, chain::PublicKey& key);

  template <std::size_t N>
  void operator()(const char* name, std::array<std::uint8_t, N>& bytes) {
    if (const std::uint8_t* at = Take(name, N)) std::memcpy(bytes.data(), at, N);
  }

  // The raw byte, even when it names no member (the value is kept, not lost).
  template <class E>
  requires std::is_enum_v<E>
  void operator()(const char* name, E& value) {
    std::underlying_type_t<E> raw{};
    (*this)(name, raw);
    if (Ok()) value = static_cast<E>(raw);
  }

  // A tag byte; the value follows only when the tag equals 1, any other tag means absent.
  template <class T>
  void operator()(const char* name, std::optional<T>& value) {
    std::uint8_t tag = 0;
    (*this)(name, tag);
    if (!Ok()) return;
    if (tag != 1) {
      value.reset();
      return;
    }
    T inner{};
    (*this)(name, inner);
    if (Ok()) value = std::move(inner);
  }

  // A nested record, read by its own Deserialize at the running offset.
  template <WireFields R>
  void operator()(const char* name, R& record) {
    if (!Ok()) return;
    auto consumed = R::Deserialize(_data, _offset, record);
    if (!consumed) return Fail(std::string(name) + "." + consumed.Error());
    _offset += *consumed;
  }

  bool Ok() const { return _error.empty(); }
  // Bytes consumed since the start offset, or the first failure.
  [[nodiscard]] core::Result<std::size_t> Finish() const;

 private:
  // The next `size` bytes, or null (and a failure) when they are not all there.
  const std::uint8_t* Take(const char* name, std::size_t size);
  void Fail(std::string reason);

  template <class T>
  void Little(const char* name, T& value) {
    const std::uint8_t* at = Take(name, sizeof(T));
    if (!at) return;
    T read = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) read = static_cast<T>((read << 8) | at[i]);
    value = read;
  }

  core::ByteView _data;
  std::size_t _start;
  std::size_t _offset;
  std::string _error;
};

}  // namespace vantry::gemfarm
