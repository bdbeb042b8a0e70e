#pragma once
// The BIP-0039 English word list (2048 words, sorted, ASCII lower case), taken verbatim from the standard;
// its text joined by newlines with a final newline has SHA-256
// 2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda.

#include <array>
#include <string_view>

namespace vantry::chain {

extern const std::array<std::string_view, 2048> Bip39EnglishWords;

}  // namespace vantry::chain
