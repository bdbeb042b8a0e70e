#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"
#include "engine/SecretText.h"

namespace vantry::engine {
namespace {

// An allocator that hands out zeroed memory and keeps a copy of every block as it is freed, so a test can
// see what the freed memory still held.
struct FreedBlocks {
  std::vector<std::string> blocks;
};

template <typename T>
struct InspectingAllocator {
  using value_type = T;
  FreedBlocks* freed;
  explicit InspectingAllocator(FreedBlocks* f) : freed(f) {}
  template <typename U>
  InspectingAllocator(const InspectingAllocator<U>& other) : freed(other.freed) {}
  T* allocate(std::size_t n) {
    T* p = std::allocator<T>().allocate(n);
    std::memset(static_cast<void*>(p), 0, n * sizeof(T));
    return p;
  }
  void deallocate(T* p, std::size_t n) {
    freed->blocks.emplace_back(reinterpret_cast<const char*>(p), n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <typename U>
  bool operator==(const InspectingAllocator<U>& other) const {
    return freed == other.freed;
  }
};

bool AllZero(const char* data, std::size_t size) {
  return std::all_of(data, data + size, [](char c) { return c == '\0'; });
}

// Whatever way the text came in (one key, a paste, many keys growing the buffer again and again), no byte
// of it is left in a buffer that was freed, nor in the one kept after a clear.
TEST(SecretTextTest, LeavesNoTypedByteInFreedOrKeptMemory) {
  const std::string longSecret = "correct horse battery staple, and then some more words to outgrow it";
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
  } cases[] = {
      {"one key", {"x"}},
      {"a paste", {longSecret}},
      {"key by key",
       [&] {
         std::vector<std::string> keys;
         for (char c : longSecret) keys.emplace_back(1, c);
         return keys;
       }()},
      {"paste after keys", {"ab", "c", longSecret, "\b", longSecret}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreedBlocks freed;
    {
      BasicSecretText<InspectingAllocator<char>> text{InspectingAllocator<char>(&freed)};
      std::string all;
      for (const std::string& piece : c.pieces) {
        text.Append(piece);
        all += piece;
      }
      ASSERT_EQ(std::string_view(text.Text()), all);
      const char* kept = text.Text().data();
      std::size_t written = std::min(all.size(), text.Text().capacity());
      text.Clear();
      EXPECT_TRUE(text.Empty());
      EXPECT_EQ(text.Text().data(), kept) << "the buffer is kept for the next frame";
      EXPECT_TRUE(AllZero(kept, written)) << "cleared, not just emptied";
      text.Append("after");
      EXPECT_EQ(std::string_view(text.Text()), "after") << "usable after a clear";
    }
    for (const std::string& block : freed.blocks) EXPECT_TRUE(AllZero(block.data(), block.size())) << block;
  }
}

// The frame's typed text is wiped in place when the next frame begins.
TEST(SecretTextTest, InputWipesTheFramesTypedTextAtTheNextFrame) {
  Input::BeginFrame();
  Input::AddTypedText("a password of some length");
  const std::string& typed = Input::TypedText();
  const char* at = typed.data();
  std::size_t size = typed.size();
  Input::BeginFrame();
  EXPECT_TRUE(Input::TypedText().empty());
  ASSERT_EQ(Input::TypedText().data(), at);
  EXPECT_TRUE(AllZero(at, size));
}

}  // namespace
}  // namespace vantry::engine
