#pragma once
// UTF-8 validity, for texts that come from chain data or peers before they reach JSON or the screen.

#include <string_view>

namespace vantry::chain {

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace vantry::chain
