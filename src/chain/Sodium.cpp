/*
 * Wraps libsodium's start-up, wiping and random bytes; FillRandom initialises the library itself.
 */
#include "chain/Sodium.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace vantry::chain {

void EnsureSodium() {
  static const bool ready = [] {
    // sodium_init returns 1 when already initialised, so only a negative result is a failure.
    if (sodium_init() < 0) {
      std::fputs("libsodium failed to initialise (no secure random source?)\n", stderr);
      std::abort();
    }
    return true;
  }();
  (void)ready;
}

void WipeMemory(void* data, std::size_t size) { sodium_memzero(data, size); }

void FillRandom(void* data, std::size_t size) {
  EnsureSodium();
  randombytes_buf(data, size);
}

}  // namespace vantry::chain
