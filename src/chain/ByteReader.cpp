/*
 * Holds the two reads that move the cursor; the header's typed reads go through Take.
 */
#include "chain/ByteReader.h"

namespace vantry::chain {

std::optional<core::ByteView> ByteReader::Take(std::size_t size) {
  // Compared with the remainder because _offset + size could wrap.
  if (size > Remaining()) return std::nullopt;
  core::ByteView view = _data.subspan(_offset, size);
  _offset += size;
  return view;
}

std::optional<std::uint16_t> ByteReader::CompactU16Length() {
  auto decoded = CompactU16::Decode(_data.subspan(_offset));
  if (!decoded) return std::nullopt;
  _offset += decoded->size;
  return decoded->value;
}

}  // namespace vantry::chain
