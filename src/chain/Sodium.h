#pragma once
// The one place that prepares libsodium and wipes secrets, so that callers need not include <sodium.h>.

#include <cstddef>

namespace vantry::chain {

// Initialises libsodium once (thread-safe; later calls are free). Every operation of this layer that uses
// the random generator or Argon2 calls it first. Aborts with a message when libsodium cannot start,
// which only happens without a usable system random source.
void EnsureSodium();

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not remove.
void WipeMemory(void* data, std::size_t size);

// Fills `size` bytes at `data` from the operating system's secure random generator.
void FillRandom(void* data, std::size_t size);

}  // namespace vantry::chain
