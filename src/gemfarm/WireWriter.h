#pragma once
// WireWriter: writes gem-farm fields in wire order into a buffer the caller has sized; the mirror of
// WireReader. Optionals are written as 1 and the value, or a lone 0.
//
// The first failure sticks: later writes do nothing and Finish() reports it; bytes written before it stay
// in the buffer. A field that does not fit whole is not written at all ("out of range").

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "chain/PublicKey.h"
#include "core/Result.h"
#include "gemfarm/Int128.h"
#include "gemfarm/WireFields.h"

namespace vantry::gemfarm {

class WireWriter {
 public:
  WireWriter(std::span<std::uint8_t> data, std::size_t offset) : _data(data), _start(offset), _offset(offset) {}

  void operator()(const char* name, std::uint8_t value) { Little(name, value); }
  void operator()(const char* name, std::uint16_t value) { Little(name, value); }
  void operator()(const char* name, std::uint32_t value) { Little(name, value); }
  void operator()(const char* name, std::uint64_t value) { Little(name, value); }
  void operator()(const char* name, std::int32_t value) { Little(name, static_cast<std::uint32_t>(value)); }
  // One byte, 1 or 0.
  void operator()(const char* name, bool value) { Little(name, static_cast<std::uint8_t>(value ? 1 : 0)); }
  // All 16 bytes; only 0 to 2^127 - 1 is accepted, anything else is "out of range".
  void operator()(const char* name, Int128 value);
  void operator()(const char* name, const chain::PublicKey& key) { Raw(name, key.Raw().data(), key.Size); }

  template <std::size_t N>
  void operator()(const char* name, const std::array<std::uint8_t, N>& bytes) {
    Raw(name, bytes.data(), N);
  }

  template <class E>
  requires std::is_enum_v<E>
  void operator()(const char* name, E value) { (*this)(name, static_cast<std::underlying_type_t<E>>(value)); }

  template <class T>
  void operator()(const char* name, const std::optional<T>& value) {
    (*this)(name, static_cast<std::uint8_t>(value ? 1 : 0));
    if (value) (*this)(name, *value);
  }

  // A nested record, written by its own Serialize at the running offset.
  template <WireFields R>
  void operator()(const char* name, const R& record) {
    if (!Ok()) return;
    auto written = record.Serialize(_data, _offset);
    if (!written) return Fail(std::string(name) + "." + written.Error());
    _offset += *written;
  }

  // A run of records one after another (the rarity configs of an instruction).
  template <WireFields R>
  void operator()(const char* name, std::span<const R> records) {
    for (const R& record : records) (*this)(name, record);
  }

  bool Ok() const { return _error.empty(); }
  std::size_t Offset() const { return _offset; }
  // Bytes written since the start offset, or the first failure.
  [[nodiscard]] core::Result<std::size_t> Finish() const;

 private:
  void Raw(const char* name, const std::uint8_t* bytes, std::size_t size);
  void Fail(std::string reason);

  template <class T>
  void Little(const char* name, T value) {
    std::array<std::uint8_t, sizeof(T)> bytes;
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    Raw(name, bytes.data(), bytes.size());
  }

  std::span<std::uint8_t> _data;
  std::size_t _start;
  std::size_t _offset;
  std::string _error;
};

}  // namespace vantry::gemfarm
