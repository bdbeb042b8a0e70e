#pragma once
// SecretText: a growing UTF-8 buffer for text that may be a password, such as the keys typed this frame on
// their way to a text field. Its bytes are overwritten before its memory is let go or reused: when it is
// cleared, when it outgrows its buffer (the old one is wiped before it is freed) and when it goes away.
// Main thread only, like Input.
//
// The allocator is a parameter only so that a test can look at every buffer it frees; the game uses the
// default (SecretText).

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vantry::engine {

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not remove (sodium_memzero).
void WipeSecretBytes(void* data, std::size_t size);

template <typename Allocator = std::allocator<char>>
class BasicSecretText {
 public:
  using String = std::basic_string<char, std::char_traits<char>, Allocator>;

  BasicSecretText() = default;
  explicit BasicSecretText(const Allocator& allocator) : _text(allocator) {}
  // Not copied: a copy would be one more place the text stays.
  BasicSecretText(const BasicSecretText&) = delete;
  BasicSecretText& operator=(const BasicSecretText&) = delete;
  ~BasicSecretText() { Clear(); }

  // @warning The view is valid until the next Append or Clear; copying it out defeats the wipe.
  const String& Text() const { return _text; }
  bool Empty() const { return _text.empty(); }

  void Append(std::string_view more) {
    std::size_t needed = _text.size() + more.size();
    if (needed > _text.capacity()) {
      // Grown by hand so that the buffer the string would free in a reallocation is wiped first.
      String bigger(_text.get_allocator());
      bigger.reserve(std::max(needed, 2 * _text.capacity()));
      bigger.append(_text);
      Clear();
      _text.swap(bigger);  // `bigger` now holds the wiped buffer and frees it
    }
    _text.append(more);
  }

  // Wipes the text and empties the buffer, keeping its memory for the next frame.
  void Clear() {
    WipeSecretBytes(_text.data(), _text.size());
    _text.clear();
  }

 private:
  String _text;
};

using SecretText = BasicSecretText<>;

}  // namespace vantry::engine
