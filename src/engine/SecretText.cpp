/*
 * Wipes a range of bytes through libsodium, keeping that library's header out of the engine's own.
 */
#include "engine/SecretText.h"

#include <sodium.h>

namespace vantry::engine {

void WipeSecretBytes(void* data, std::size_t size) { sodium_memzero(data, size); }

}  // namespace vantry::engine
