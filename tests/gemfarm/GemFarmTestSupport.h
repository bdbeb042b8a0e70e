#pragma once
// Helpers for the gem-farm tests: encoding records and whole accounts into byte vectors, and keys that
// are easy to tell apart in a dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "chain/PublicKey.h"
#include "core/Bytes.h"
#include "gemfarm/WireWriter.h"

namespace vantry::gemfarm::test {

// A key whose 32 bytes all equal `fill`.
inline chain::PublicKey Key(std::uint8_t fill) {
  chain::PublicKey::Array bytes;
  bytes.fill(fill);
  return chain::PublicKey(bytes);
}

inline core::Bytes LittleEndian(std::uint64_t value, std::size_t size = 8) {
  core::Bytes bytes;
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

inline core::Bytes Join(std::initializer_list<core::Bytes> parts) {
  core::Bytes joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// The record's wire form, cut to the size its Serialize reports.
template <class R>
core::Bytes Encode(const R& record) {
  core::Bytes buffer(4096, 0);
  auto written = record.Serialize(buffer, 0);
  EXPECT_TRUE(written.Ok()) << written.Error();
  buffer.resize(written.Ok() ? *written : 0);
  return buffer;
}

// A whole account as the program lays it out: the discriminator, then the fields. The client itself
// never writes accounts; the tests need them as input.
template <class A>
core::Bytes EncodeAccount(const A& account, std::size_t padTo = 0) {
  core::Bytes buffer(4096, 0);
  WireWriter wire(buffer, 0);
  wire("discriminator", A::ACCOUNT_DISCRIMINATOR);
  A::Fields(wire, account);
  auto written = wire.Finish();
  EXPECT_TRUE(written.Ok()) << written.Error();
  buffer.resize(std::max(written.Ok() ? *written : 0, padTo));
  return buffer;
}

inline bool IsOutOfRange(const std::string& error) { return error.find("out of range") != std::string::npos; }

}  // namespace vantry::gemfarm::test
