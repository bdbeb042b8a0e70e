#include "chain/Base64.h"

#include <sodium.h>

#include "chain/Sodium.h"

namespace vantry::chain {

namespace {

bool InAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Alphabet characters, then at most two '='. Checked here because libsodium 1.0.18's decoder maps some
// bytes outside the alphabet (e.g. 0xDB) to digits instead of refusing them.
bool WellFormed(std::string_view text) {
  std::size_t data = 0;
  while (data < text.size() && InAlphabet(text[data])) ++data;
  const std::size_t padding = text.size() - data;
  return padding <= 2 && text.find_first_not_of('=', data) == std::string_view::npos;
}

}  // namespace

std::string Base64::Encode(core::ByteView bytes) {
  EnsureSodium();
  if (bytes.empty()) return std::string();  // libsodium wants a non-null input
  const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string text(size, '\0');  // includes the terminating NUL that libsodium writes
  sodium_bin2base64(text.data(), size, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

std::optional<core::Bytes> Base64::Decode(std::string_view text) {
  EnsureSodium();
  if (text.size() % 4 != 0 || !WellFormed(text)) return std::nullopt;
  if (text.empty()) return core::Bytes();  // libsodium wants non-null buffers
  core::Bytes out(text.size() / 4 * 3);
  std::size_t written = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(written);
  return out;
}

}  // namespace vantry::chain
