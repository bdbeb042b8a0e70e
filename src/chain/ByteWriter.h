/*
 * Appends values to one growing buffer, each call returning the writer so that calls chain in wire
 * order.
 */
#pragma once
// ByteWriter: builds Solana wire data (little-endian integers, raw bytes, compact-u16 lengths).

#include <cstddef>
#include <cstdint>
#include <utility>

#include "chain/CompactU16.h"
#include "core/Bytes.h"

namespace vantry::chain {

class ByteWriter {
 public:
  ByteWriter& U8(std::uint8_t value) { return Little(value, 1); }
  ByteWriter& U16(std::uint16_t value) { return Little(value, 2); }
  ByteWriter& U32(std::uint32_t value) { return Little(value, 4); }
  ByteWriter& U64(std::uint64_t value) { return Little(value, 8); }
  ByteWriter& CompactU16Length(std::uint16_t value) {
    CompactU16::Encode(value, _bytes);
    return *this;
  }
  ByteWriter& Append(core::ByteView bytes) {
    _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }

  const core::Bytes& Bytes() const& { return _bytes; }
  // Needs an rvalue, as in std::move(writer).Take(), because it moves the buffer out of the
  // writer.
  core::Bytes Take() && { return std::move(_bytes); }

 private:
  ByteWriter& Little(std::uint64_t value, std::size_t size) {
    // Shifting gives the lowest byte first whatever the host's byte order: U16(0x1234) appends
    // 0x34, then 0x12.
    for (std::size_t i = 0; i < size; ++i) _bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }

  core::Bytes _bytes;
};

}  // namespace vantry::chain
