#pragma once
// Number128: one 128-bit number (16 bytes on the wire, little-endian two's complement).

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/Int128.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct Number128 {
  // Read as signed: a last wire byte of 0x80 or more gives a negative number. Written only from 0 to
  // 2^127 - 1 (anything else is "out of range"), always as all 16 bytes.
  Int128 N = 0;

  // Writes the record at initialOffset; yields the bytes written (16).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             Number128& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("N", self.N);
  }

  friend bool operator==(const Number128&, const Number128&) = default;
};

}  // namespace vantry::gemfarm
