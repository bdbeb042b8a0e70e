// The page's memcpy: one wasm memory.copy for every size (bulk memory, -mbulk-memory on this file alone).
// The libc that Debian's emscripten ships prebuilt hands every copy of 512 bytes or more to JavaScript
// (emscripten_memcpy_big, a copyWithin), so that each row of a full-screen picture copied by SDL's blitter
// was a call out of wasm and back. memory.copy stays in wasm; every browser with the wasm tail calls this
// build needs has it. This strong definition takes the place of libc's weak one at link time.
#include <cstddef>

extern "C" void* memcpy(void* __restrict dest, const void* __restrict src, std::size_t n) {
  __builtin_memcpy(dest, src, n);  // memory.copy with bulk memory on, never a call back into memcpy
  return dest;
}
