/*
 * Each read here gets its bytes through Take, directly or by way of another overload, so a field
 * is consumed whole or the offset stays put and the caller's value is left as it was.
 */
#include "gemfarm/WireReader.h"

namespace vantry::gemfarm {

void WireReader::operator()(const char* name, std::int32_t& value) {
  std::uint32_t raw = 0;
  (*this)(name, raw);
  if (Ok()) value = static_cast<std::int32_t>(raw);
}

void WireReader::operator()(const char* name, Int128& value) {
  const std::uint8_t* at = Take(name, 16);
  if (!at) return;
  UInt128 raw = 0;
  // Starts at the last byte, the most significant: sixteen bytes of 0xFF make raw 2^128 - 1, which
  // the cast turns into -1.
  for (std::size_t i = 16; i-- > 0;) raw = (raw << 8) | at[i];
  value = static_cast<Int128>(raw);  // modular since C++20: two's complement
}

void WireReader::operator()(const char* name, chain::PublicKey& key) {
  chain::PublicKey::Array bytes;
  (*this)(name, bytes);
  if (Ok()) key = chain::PublicKey(bytes);
}

core::Result<std::size_t> WireReader::Finish() const {
  if (!Ok()) return core::Fail(_error);
  return _offset - _start;
}

const std::uint8_t* WireReader::Take(const char* name, std::size_t size) {
  if (!Ok()) return nullptr;
  // The offset is tested first because the unsigned subtraction would wrap for a start past the
  // end and let the read through.
  if (_offset > _data.size() || _data.size() - _offset < size) {
    Fail(std::string(name) + ": out of range: " + std::to_string(size) + " bytes needed at offset " +
         std::to_string(_offset) + ", the data holds " + std::to_string(_data.size()));
    return nullptr;
  }
  const std::uint8_t* at = _data.data() + _offset;
  _offset += size;
  return at;
}

void WireReader::Fail(std::string reason) {
  if (Ok()) _error = std::move(reason);
}

}  // namespace vantry::gemfarm
