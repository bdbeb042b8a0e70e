/*
 * Lays out 128-bit numbers as bytes and copies field bytes into the buffer through Raw, which
 * moves the offset only once a field has fitted whole, so Finish gets the count by subtraction.
 */
#include "gemfarm/WireWriter.h"

namespace vantry::gemfarm {

void WireWriter::operator()(const char* name, Int128 value) {
  if (value < 0) {
    // A negative number stands for 2^127 or more on the wire; its shortest form would need 17 bytes.
    return Fail(std::string(name) + ": out of range: a 128-bit number must be from 0 to 2^127 - 1, not " +
                ToDecimal(value));
  }
  std::array<std::uint8_t, 16> bytes;
  const UInt128 raw = static_cast<UInt128>(value);
  // Lowest byte first: 258 (0x0102) is written as 2, 1 and then fourteen zeros.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
  Raw(name, bytes.data(), bytes.size());
}

core::Result<std::size_t> WireWriter::Finish() const {
  if (!Ok()) return core::Fail(_error);
  return _offset - _start;
}

void WireWriter::Raw(const char* name, const std::uint8_t* bytes, std::size_t size) {
  if (!Ok()) return;
  // Testing the offset first keeps the subtraction from wrapping. In a 20-byte buffer at offset
  // 16, 4 bytes are left, so an 8-byte field fails.
  if (_offset > _data.size() || _data.size() - _offset < size) {
    return Fail(std::string(name) + ": out of range: " + std::to_string(size) + " bytes do not fit at offset " +
                std::to_string(_offset) + " of a " + std::to_string(_data.size()) + "-byte buffer");
  }
  std::memcpy(_data.data() + _offset, bytes, size);
  _offset += size;
}

void WireWriter::Fail(std::string reason) {
  if (Ok()) _error = std::move(reason);
}

}  // namespace vantry::gemfarm
