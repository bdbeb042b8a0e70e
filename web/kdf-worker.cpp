// The page's key derivation worker (a Web Worker of its own, vantry-kdf.js and .wasm): libsodium's
// crypto_pwhash (Argon2id v1.3) from the same library build as the game, so a keystore sealed in the page
// opens on the desktop and back. kdf-worker.js carries the messages; this is the only compiled code in it.
#include <emscripten.h>
#include <sodium.h>

#include <cstddef>

extern "C" {

// Writes keyLength bytes of key for the password and the 16-byte salt; 0 on success, -1 when the
// derivation fails (out of memory). The keystore reader has checked opsLimit and memLimit already.
EMSCRIPTEN_KEEPALIVE int vantry_kdf(unsigned char* key, unsigned keyLength, const char* password,
                                    unsigned passwordLength, const unsigned char* salt, unsigned opsLimit,
                                    unsigned memLimit) {
  if (sodium_init() < 0) return -1;
  return crypto_pwhash(key, keyLength, password, passwordLength, salt, opsLimit, memLimit,
                       crypto_pwhash_ALG_ARGON2ID13);
}

EMSCRIPTEN_KEEPALIVE void vantry_kdf_wipe(void* bytes, unsigned length) { sodium_memzero(bytes, length); }

}  // extern "C"
