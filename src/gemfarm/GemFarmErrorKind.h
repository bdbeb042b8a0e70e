#pragma once
// GemFarmErrorKind: the named errors of the gem-farm program, for the client's table of program errors.
// It has no members: error codes the program reports are passed on as numbers, untranslated.

#include <cstdint>

namespace vantry::gemfarm {

enum class GemFarmErrorKind : std::uint32_t {};

}  // namespace vantry::gemfarm
