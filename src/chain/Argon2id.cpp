#include "chain/Argon2id.h"

#include <sodium.h>

#include <cstring>
#include <initializer_list>

namespace vantry::chain {

namespace {

constexpr std::uint32_t SyncPoints = 4;  // segments per pass
constexpr std::uint32_t Words = Argon2id::BlockWords;
constexpr std::uint32_t BlockBytes = Words * 8;
constexpr std::uint32_t Version = 0x13;
constexpr std::uint32_t TypeId = 2;  // Argon2id
constexpr std::size_t PrehashBytes = 64;

struct Block {
  std::uint64_t v[Words];
};

inline std::uint64_t Rotr(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }
inline std::uint64_t BlaMka(std::uint64_t x, std::uint64_t y) {
  constexpr std::uint64_t low = 0xFFFFFFFFu;
  return x + y + 2 * ((x & low) * (y & low));
}
inline void Mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d) {
  a = BlaMka(a, b);
  d = Rotr(d ^ a, 32);
  c = BlaMka(c, d);
  b = Rotr(b ^ c, 24);
  a = BlaMka(a, b);
  d = Rotr(d ^ a, 16);
  c = BlaMka(c, d);
  b = Rotr(b ^ c, 63);
}
// BLAKE2b's round without a message, over the 16 words v[at(0..15)].
template <typename At>
inline void Round(std::uint64_t* v, At at) {
  Mix(v[at(0)], v[at(4)], v[at(8)], v[at(12)]);
  Mix(v[at(1)], v[at(5)], v[at(9)], v[at(13)]);
  Mix(v[at(2)], v[at(6)], v[at(10)], v[at(14)]);
  Mix(v[at(3)], v[at(7)], v[at(11)], v[at(15)]);
  Mix(v[at(0)], v[at(5)], v[at(10)], v[at(15)]);
  Mix(v[at(1)], v[at(6)], v[at(11)], v[at(12)]);
  Mix(v[at(2)], v[at(7)], v[at(8)], v[at(13)]);
  Mix(v[at(3)], v[at(4)], v[at(9)], v[at(14)]);
}

// The compression G: next = P(prev ^ ref) ^ prev ^ ref, and also ^ next's old value from the second pass on
// (version 1.3). Rounds over the 8 rows of 16 words, then over the 8 columns of word pairs.
void Compress(const Block& prev, const Block& ref, Block& next, bool withXor) {
  Block r, keep;
  for (std::uint32_t i = 0; i < Words; ++i) r.v[i] = prev.v[i] ^ ref.v[i];
  for (std::uint32_t i = 0; i < Words; ++i) keep.v[i] = withXor ? r.v[i] ^ next.v[i] : r.v[i];
  for (std::uint32_t i = 0; i < 8; ++i) Round(r.v, [i](std::uint32_t k) { return 16 * i + k; });
  for (std::uint32_t i = 0; i < 8; ++i) Round(r.v, [i](std::uint32_t k) { return 2 * i + (k & 1) + 16 * (k >> 1); });
  for (std::uint32_t i = 0; i < Words; ++i) next.v[i] = keep.v[i] ^ r.v[i];
}

void Store32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The variable-length hash H' over BLAKE2b: whole for up to 64 bytes, else 32 bytes of each hash of a chain.
void LongHash(std::uint8_t* out, std::size_t outLength, const std::uint8_t* in, std::size_t inLength) {
  constexpr std::size_t Max = crypto_generichash_blake2b_BYTES_MAX;
  std::uint8_t length[4];
  Store32(length, static_cast<std::uint32_t>(outLength));
  crypto_generichash_blake2b_state state;
  crypto_generichash_blake2b_init(&state, nullptr, 0, outLength <= Max ? outLength : Max);
  crypto_generichash_blake2b_update(&state, length, sizeof length);
  crypto_generichash_blake2b_update(&state, in, inLength);
  if (outLength <= Max) {
    crypto_generichash_blake2b_final(&state, out, outLength);
  } else {
    std::uint8_t v[Max], before[Max];
    crypto_generichash_blake2b_final(&state, v, Max);
    std::memcpy(out, v, Max / 2);
    out += Max / 2;
    std::size_t left = outLength - Max / 2;
    for (; left > Max; left -= Max / 2, out += Max / 2) {
      std::memcpy(before, v, Max);
      crypto_generichash_blake2b(v, Max, before, Max, nullptr, 0);
      std::memcpy(out, v, Max / 2);
    }
    crypto_generichash_blake2b(out, left, v, Max, nullptr, 0);
    sodium_memzero(before, sizeof before);
    sodium_memzero(v, sizeof v);
  }
  sodium_memzero(&state, sizeof state);
}

}  // namespace

bool Argon2id::Derive(std::span<std::uint8_t> key, std::string_view password, std::span<const std::uint8_t, 16> salt,
                      std::uint64_t opsLimit, std::uint64_t memLimit, BlockStore& store) {
  if (sodium_init() < 0) return false;
  if (key.size() < crypto_pwhash_BYTES_MIN || key.size() > 0xFFFFFFFFu || opsLimit < 1 || opsLimit > 0xFFFFFFFFu ||
      memLimit < crypto_pwhash_MEMLIMIT_MIN || memLimit / 1024 > 0xFFFFFFFFu || password.size() > 0xFFFFFFFFu) {
    return false;
  }
  const auto passes = static_cast<std::uint32_t>(opsLimit);
  const auto kib = static_cast<std::uint32_t>(memLimit / 1024);
  const std::uint32_t segment = kib / SyncPoints;  // kib >= 8: at least two blocks a segment
  const std::uint32_t laneLength = segment * SyncPoints;
  if (!store.Open(laneLength)) return false;

  // H0 over the parameters and inputs, then the lane's first two blocks from it.
  std::uint8_t seed[PrehashBytes + 8] = {};
  {
    crypto_generichash_blake2b_state state;
    crypto_generichash_blake2b_init(&state, nullptr, 0, PrehashBytes);
    std::uint8_t value[4];
    const auto hash32 = [&](std::uint32_t field) {
      Store32(value, field);
      crypto_generichash_blake2b_update(&state, value, sizeof value);
    };
    for (std::uint32_t field : {1u, static_cast<std::uint32_t>(key.size()), kib, passes, Version, TypeId})
      hash32(field);
    hash32(static_cast<std::uint32_t>(password.size()));
    crypto_generichash_blake2b_update(&state, reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
    hash32(static_cast<std::uint32_t>(salt.size()));
    crypto_generichash_blake2b_update(&state, salt.data(), salt.size());
    hash32(0);  // no secret
    hash32(0);  // no associated data
    crypto_generichash_blake2b_final(&state, seed, PrehashBytes);
    sodium_memzero(&state, sizeof state);
  }
  Block prev, ref, next, address, input, zero{};
  for (std::uint32_t i = 0; i < 2; ++i) {
    Store32(seed + PrehashBytes, i);
    LongHash(reinterpret_cast<std::uint8_t*>(prev.v), BlockBytes, seed, sizeof seed);
    store.Write(i, prev.v);
  }
  sodium_memzero(seed, sizeof seed);

  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    for (std::uint32_t slice = 0; slice < SyncPoints; ++slice) {
      // The first half of the first pass takes its references from address blocks, the rest from the first
      // word of the block before.
      const bool independent = pass == 0 && slice < SyncPoints / 2;
      if (independent) {
        input = Block{};
        input.v[0] = pass;
        input.v[2] = slice;
        input.v[3] = laneLength;
        input.v[4] = passes;
        input.v[5] = TypeId;
      }
      const std::uint32_t start = pass == 0 && slice == 0 ? 2 : 0;
      for (std::uint32_t index = start; index < segment; ++index) {
        if (independent && (index % Words == 0 || index == start)) {
          input.v[6] = index / Words + 1;
          Compress(zero, input, next, false);
          Compress(zero, next, address, false);
        }
        const std::uint64_t random = independent ? address.v[index % Words] : prev.v[0];
        // The blocks the reference may be: what this pass has made so far, else (from the second pass on)
        // the last three segments, counted back from the newest.
        const std::uint32_t area = (pass == 0 ? slice * segment : laneLength - segment) + index - 1;
        std::uint64_t relative = random & 0xFFFFFFFFu;
        relative = relative * relative >> 32;
        relative = area - 1 - (static_cast<std::uint64_t>(area) * relative >> 32);
        const std::uint32_t first = pass == 0 || slice == SyncPoints - 1 ? 0 : (slice + 1) * segment;
        const std::uint32_t at = slice * segment + index;
        store.Read(static_cast<std::uint32_t>((first + relative) % laneLength), ref.v);
        if (pass != 0) store.Read(at, next.v);
        Compress(prev, ref, next, pass != 0);
        store.Write(at, next.v);
        prev = next;
      }
    }
  }
  // The last block made is the lane's last; the key is H' of it.
  LongHash(key.data(), key.size(), reinterpret_cast<const std::uint8_t*>(prev.v), BlockBytes);
  for (Block* each : {&prev, &ref, &next, &address}) sodium_memzero(each->v, sizeof each->v);
  return true;
}

}  // namespace vantry::chain
