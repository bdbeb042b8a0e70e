#include "chain/OnCurve.h"

#include <array>

namespace vantry::chain {

namespace {

// An element of GF(2^255 - 19) as five 51-bit limbs, little-endian; limbs may run a few bits over 51
// between carries. 2^255 = 19 (mod p) folds the top back into the bottom. Products are taken in 128 bits.
using Field = std::array<std::uint64_t, 5>;
__extension__ typedef unsigned __int128 Wide;  // GCC and Clang on 64-bit targets

constexpr std::uint64_t Mask51 = (std::uint64_t{1} << 51) - 1;

// Carries a product's wide limbs into limbs of at most 51 bits plus a small excess in the lowest.
Field Reduce(Wide r0, Wide r1, Wide r2, Wide r3, Wide r4) {
  r1 += static_cast<std::uint64_t>(r0 >> 51);
  r2 += static_cast<std::uint64_t>(r1 >> 51);
  r3 += static_cast<std::uint64_t>(r2 >> 51);
  r4 += static_cast<std::uint64_t>(r3 >> 51);
  const Wide low = (r0 & Mask51) + 19 * (r4 >> 51);
  return {static_cast<std::uint64_t>(low) & Mask51,
          (static_cast<std::uint64_t>(r1) & Mask51) + static_cast<std::uint64_t>(low >> 51),
          static_cast<std::uint64_t>(r2) & Mask51, static_cast<std::uint64_t>(r3) & Mask51,
          static_cast<std::uint64_t>(r4) & Mask51};
}

Field Add(const Field& a, const Field& b) {
  Field r;
  for (std::size_t i = 0; i < 5; ++i) r[i] = a[i] + b[i];
  return r;
}

// a - b for limbs of b under 2^52: 2p is added first, so no limb goes below zero.
Field Sub(const Field& a, const Field& b) {
  constexpr std::uint64_t TwoP0 = 0xFFFFFFFFFFFDA, TwoP = 0xFFFFFFFFFFFFE;  // 2 (2^51 - 19), 2 (2^51 - 1)
  return {a[0] + TwoP0 - b[0], a[1] + TwoP - b[1], a[2] + TwoP - b[2], a[3] + TwoP - b[3], a[4] + TwoP - b[4]};
}

Wide W(std::uint64_t x) { return x; }

Field Mul(const Field& a, const Field& b) {
  const std::uint64_t b1 = 19 * b[1], b2 = 19 * b[2], b3 = 19 * b[3], b4 = 19 * b[4];
  return Reduce(W(a[0]) * b[0] + W(a[1]) * b4 + W(a[2]) * b3 + W(a[3]) * b2 + W(a[4]) * b1,
                W(a[0]) * b[1] + W(a[1]) * b[0] + W(a[2]) * b4 + W(a[3]) * b3 + W(a[4]) * b2,
                W(a[0]) * b[2] + W(a[1]) * b[1] + W(a[2]) * b[0] + W(a[3]) * b4 + W(a[4]) * b3,
                W(a[0]) * b[3] + W(a[1]) * b[2] + W(a[2]) * b[1] + W(a[3]) * b[0] + W(a[4]) * b4,
                W(a[0]) * b[4] + W(a[1]) * b[3] + W(a[2]) * b[2] + W(a[3]) * b[1] + W(a[4]) * b[0]);
}

Field Square(const Field& a) {
  const std::uint64_t d0 = 2 * a[0], d1 = 2 * a[1], d2 = 2 * a[2];
  const std::uint64_t a3 = 19 * a[3], a4 = 19 * a[4];
  return Reduce(W(a[0]) * a[0] + W(d1) * a4 + W(d2) * a3, W(d0) * a[1] + W(d2) * a4 + W(a[3]) * a3,
                W(d0) * a[2] + W(a[1]) * a[1] + W(2 * a[3]) * a4, W(d0) * a[3] + W(d1) * a[2] + W(a[4]) * a4,
                W(d0) * a[4] + W(d1) * a[3] + W(a[2]) * a[2]);
}

Field FromBytes(std::span<const std::uint8_t, 32> bytes) {
  auto load = [&](std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v |= std::uint64_t{bytes[at + i]} << (8 * i);
    return v;
  };
  // The top bit (the sign of x) is not part of y.
  return {load(0) & Mask51, (load(6) >> 3) & Mask51, (load(12) >> 6) & Mask51, (load(19) >> 1) & Mask51,
          (load(24) >> 12) & Mask51};
}

// f fully reduced modulo p, each limb under 2^51.
Field Canonical(Field f) {
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < 4; ++i) {
      f[i + 1] += f[i] >> 51;
      f[i] &= Mask51;
    }
    f[0] += 19 * (f[4] >> 51);
    f[4] &= Mask51;
  }
  // Now f < 2^255 + 19 * 2: q = 1 exactly when f >= p, and then f - p = f + 19 - 2^255.
  std::uint64_t q = (f[0] + 19) >> 51;
  for (std::size_t i = 1; i < 5; ++i) q = (f[i] + q) >> 51;
  f[0] += 19 * q;
  for (std::size_t i = 0; i < 4; ++i) {
    f[i + 1] += f[i] >> 51;
    f[i] &= Mask51;
  }
  f[4] &= Mask51;
  return f;
}

Field SquareTimes(Field f, int times) {
  for (int i = 0; i < times; ++i) f = Square(f);
  return f;
}

// f^((p-1)/2): 1 for a non-zero square, 0 for zero, p-1 otherwise (Euler's criterion).
// (p-1)/2 = 2^254 - 10 = (2^250 - 1) * 2^4 + 6; the chain for 2^250 - 1 is the usual one for inversion in
// GF(2^255 - 19): 254 squarings and 13 multiplications in all.
Field Legendre(const Field& f) {
  const Field f2 = Square(f);
  const Field f9 = Mul(SquareTimes(f2, 2), f);
  const Field f11 = Mul(f9, f2);
  const Field f5 = Mul(Square(f11), f9);  // exponent 2^5 - 1
  const Field f10 = Mul(SquareTimes(f5, 5), f5);
  const Field f20 = Mul(SquareTimes(f10, 10), f10);
  const Field f40 = Mul(SquareTimes(f20, 20), f20);
  const Field f50 = Mul(SquareTimes(f40, 10), f10);
  const Field f100 = Mul(SquareTimes(f50, 50), f50);
  const Field f200 = Mul(SquareTimes(f100, 100), f100);
  const Field f250 = Mul(SquareTimes(f200, 50), f50);     // exponent 2^250 - 1
  return Mul(Mul(SquareTimes(f250, 4), f2), Square(f2));  // * f^2 * f^4
}

// d = -121665 / 121666 (mod p), the ed25519 curve constant, as limbs.
constexpr Field D = {0x34dca135978a3, 0x1a8283b156ebd, 0x5e7a26001c029, 0x739c663a03cbb, 0x52036cee2b6ff};

}  // namespace

bool IsOnCurve(std::span<const std::uint8_t, 32> compressed) {
  const Field one{1, 0, 0, 0, 0};
  const Field y = FromBytes(compressed);
  const Field yy = Square(y);
  const Field u = Sub(yy, one);
  const Field v = Add(Mul(yy, D), one);
  // v is never zero (d is not a square), so u/v is a square exactly when u*v is one.
  const Field chi = Canonical(Legendre(Mul(u, v)));
  return chi[1] == 0 && chi[2] == 0 && chi[3] == 0 && chi[4] == 0 && chi[0] <= 1;
}

}  // namespace vantry::chain
