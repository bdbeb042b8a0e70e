#pragma once
// The shared bodies of every gem-farm record's Serialize and Deserialize, and of the account readers.
// Each is driven by the record's field list (see WireFields.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/WireReader.h"
#include "gemfarm/WireWriter.h"

namespace vantry::gemfarm {

template <WireFields R>
[[nodiscard]] core::Result<std::size_t> WriteRecord(const R& record, std::span<std::uint8_t> data,
                                                    std::size_t initialOffset) {
  WireWriter wire(data, initialOffset);
  R::Fields(wire, record);
  return wire.Finish();
}

// Hands the record out only when every field was read; `result` is untouched on failure.
template <WireFields R>
[[nodiscard]] core::Result<std::size_t> ReadRecord(core::ByteView data, std::size_t initialOffset, R& result) {
  WireReader wire(data, initialOffset);
  R read;
  R::Fields(wire, read);
  auto consumed = wire.Finish();
  if (consumed) result = std::move(read);
  return consumed;
}

// A whole account from offset 0: none when the first 8 bytes (little-endian) are not the type's
// discriminator; "out of range" when the data is shorter than the discriminator or the fields. Bytes
// after the last field are ignored (real accounts are longer than their fields).
template <WireFields A>
[[nodiscard]] core::Result<std::optional<A>> ReadAccount(core::ByteView data) {
  WireReader wire(data, 0);
  std::uint64_t discriminator = 0;
  wire("discriminator", discriminator);
  if (!wire.Ok()) return core::Fail(wire.Finish().Error());
  if (discriminator != A::ACCOUNT_DISCRIMINATOR) return std::optional<A>();
  A account;
  A::Fields(wire, account);
  if (!wire.Ok()) return core::Fail(wire.Finish().Error());
  return std::optional<A>(std::move(account));
}

}  // namespace vantry::gemfarm
