#pragma once
// Small helpers shared by the chain tests.

#include <gtest/gtest.h>

#include <string_view>

#include "core/Bytes.h"

namespace vantry::chain::test {

// The bytes of a hex literal written in a test; an invalid literal fails the test.
inline core::Bytes Hex(std::string_view hex) {
  auto bytes = core::FromHex(hex);
  EXPECT_TRUE(bytes.has_value()) << "bad hex literal in test: " << hex;
  return bytes.value_or(core::Bytes());
}

}  // namespace vantry::chain::test
