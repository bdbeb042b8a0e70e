// The page's key derivation worker (a Web Worker of its own, vantry-kdf.js and .wasm): Argon2id as libsodium's
// crypto_pwhash computes it (chain/Argon2id), so a keystore sealed in the page opens on the desktop and back.
// Its blocks live outside this module's memory, in the buffers of kdf-worker.js, which also carries the
// messages; this is the only compiled code here besides libsodium.
#include <emscripten.h>
#include <sodium.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "chain/Argon2id.h"

namespace {

// The block store of kdf-worker.js (Module.vantryBlocks). Open answers 0, or -1 when the memory cannot be had.
// clang-format off
EM_JS(int, vantry_blocks_open, (std::uint32_t count), { return Module.vantryBlocks.open(count); });
EM_JS(void, vantry_blocks_read, (std::uint32_t index, void* into), { Module.vantryBlocks.read(index, into); });
EM_JS(void, vantry_blocks_write, (std::uint32_t index, const void* from), { Module.vantryBlocks.write(index, from); });
// clang-format on

class PageBlocks final : public vantry::chain::Argon2id::BlockStore {
 public:
  bool Open(std::uint32_t count) override { return vantry_blocks_open(count) == 0; }
  void Read(std::uint32_t index, std::uint64_t* into) override { vantry_blocks_read(index, into); }
  void Write(std::uint32_t index, const std::uint64_t* from) override { vantry_blocks_write(index, from); }
};

}  // namespace

extern "C" {

// Writes keyLength bytes of key for the password and the 16-byte salt; 0 on success, -1 when the
// derivation fails (out of memory). The keystore reader has checked opsLimit and memLimit already.
EMSCRIPTEN_KEEPALIVE int vantry_kdf(unsigned char* key, unsigned keyLength, const char* password,
                                    unsigned passwordLength, const unsigned char* salt, unsigned opsLimit,
                                    unsigned memLimit) {
  PageBlocks blocks;
  const bool derived =
      vantry::chain::Argon2id::Derive(std::span(key, keyLength), std::string_view(password, passwordLength),
                                      std::span<const std::uint8_t, 16>(salt, 16), opsLimit, memLimit, blocks);
  return derived ? 0 : -1;
}

EMSCRIPTEN_KEEPALIVE void vantry_kdf_wipe(void* bytes, unsigned length) { sodium_memzero(bytes, length); }

}  // extern "C"
