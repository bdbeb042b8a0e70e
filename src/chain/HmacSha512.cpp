/*
 * Computes HMAC-SHA512 and stretches passwords with it. Keyed absorbs the key once and Finish
 * completes a MAC from a copy of that state, so Pbkdf2 pays for the key setup once, however many
 * iterations it runs.
 */
#include "chain/HmacSha512.h"

#include <sodium.h>

#include <algorithm>
#include <cassert>

namespace vantry::chain {

namespace {

// The keyed state after the key, reused for every block of a PBKDF2 run.
crypto_auth_hmacsha512_state Keyed(core::ByteView key) {
  crypto_auth_hmacsha512_state state;
  crypto_auth_hmacsha512_init(&state, key.data(), key.size());
  return state;
}

// The state is taken by value: the caller's keyed state stays reusable, and only this copy is
// finished and wiped.
void Finish(crypto_auth_hmacsha512_state state, core::ByteView data, std::uint8_t* mac) {
  crypto_auth_hmacsha512_update(&state, data.data(), data.size());
  crypto_auth_hmacsha512_final(&state, mac);
  WipeMemory(&state, sizeof state);
}

}  // namespace

HmacSha512::Mac HmacSha512::Compute(core::ByteView key, core::ByteView data) {
  Mac mac;
  Finish(Keyed(key), data, mac.Data());
  return mac;
}

void HmacSha512::Pbkdf2(core::ByteView password, core::ByteView salt, std::uint32_t iterations,
                        std::span<std::uint8_t> out) {
  assert(iterations >= 1 && "PBKDF2 needs at least one iteration");
  crypto_auth_hmacsha512_state keyed = Keyed(password);
  core::Bytes block(salt.begin(), salt.end());
  block.resize(salt.size() + 4);
  Mac u;
  Mac t;
  for (std::uint32_t index = 1, done = 0; done < out.size(); ++index) {
    // The block number follows the salt in big-endian form and counts from 1.
    for (int i = 0; i < 4; ++i) block[salt.size() + i] = static_cast<std::uint8_t>(index >> (24 - 8 * i));
    Finish(keyed, block, u.Data());
    std::copy_n(u.Data(), 64, t.Data());
    for (std::uint32_t n = 1; n < iterations; ++n) {
      // Input and output may share u because the data is absorbed before the MAC is written.
      Finish(keyed, core::ByteView(u.Data(), 64), u.Data());
      for (std::size_t i = 0; i < 64; ++i) t.Data()[i] ^= u.Data()[i];
    }
    // The last block may be cut: 100 bytes take 64, then 36.
    const std::size_t take = std::min<std::size_t>(64, out.size() - done);
    std::copy_n(t.Data(), take, out.data() + done);
    done += static_cast<std::uint32_t>(take);
  }
  WipeMemory(&keyed, sizeof keyed);
}

}  // namespace vantry::chain
