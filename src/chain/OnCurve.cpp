#include "chain/OnCurve.h"

#include <array>

namespace vantry::chain {

namespace {

// An element of GF(2^255 - 19) as sixteen 16-bit limbs held in signed 64-bit words, little-endian; limbs
// may run over 16 bits between carries. 2^256 = 38 (mod p) folds the top back into the bottom.
using Field = std::array<std::int64_t, 16>;

void Carry(Field& f) {
  for (std::size_t i = 0; i < 16; ++i) {
    const std::int64_t c = f[i] >> 16;  // arithmetic shift: floors for negative limbs
    f[i] -= c * 65536;
    if (i < 15) {
      f[i + 1] += c;
    } else {
      f[0] += 38 * c;
    }
  }
}

Field Add(const Field& a, const Field& b) {
  Field r;
  for (std::size_t i = 0; i < 16; ++i) r[i] = a[i] + b[i];
  return r;
}

Field Sub(const Field& a, const Field& b) {
  Field r;
  for (std::size_t i = 0; i < 16; ++i) r[i] = a[i] - b[i];
  return r;
}

Field Mul(const Field& a, const Field& b) {
  std::array<std::int64_t, 31> t{};
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t j = 0; j < 16; ++j) t[i + j] += a[i] * b[j];
  }
  for (std::size_t i = 0; i < 15; ++i) t[i] += 38 * t[i + 16];
  Field r;
  for (std::size_t i = 0; i < 16; ++i) r[i] = t[i];
  Carry(r);
  Carry(r);
  return r;
}

Field FromBytes(std::span<const std::uint8_t, 32> bytes) {
  Field f;
  for (std::size_t i = 0; i < 16; ++i) f[i] = bytes[2 * i] | (std::int64_t{bytes[2 * i + 1]} << 8);
  f[15] &= 0x7FFF;  // the sign bit of x is not part of y
  return f;
}

// The canonical little-endian bytes of f, fully reduced modulo p.
std::array<std::uint8_t, 32> ToBytes(Field f) {
  Carry(f);
  Carry(f);
  Carry(f);  // now every limb is in [0, 2^16), so 0 <= f < 2^256 < 3p
  for (int round = 0; round < 2; ++round) {
    Field m;
    m[0] = f[0] - 0xFFED;
    for (std::size_t i = 1; i < 15; ++i) {
      m[i] = f[i] - 0xFFFF - ((m[i - 1] >> 16) & 1);
      m[i - 1] &= 0xFFFF;
    }
    m[15] = f[15] - 0x7FFF - ((m[14] >> 16) & 1);
    m[14] &= 0xFFFF;
    const bool borrow = ((m[15] >> 16) & 1) != 0;
    m[15] &= 0xFFFF;
    if (!borrow) f = m;  // f >= p: keep f - p
  }
  std::array<std::uint8_t, 32> out;
  for (std::size_t i = 0; i < 16; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(f[i] & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>((f[i] >> 8) & 0xFF);
  }
  return out;
}

Field Square(const Field& a) {
  std::array<std::int64_t, 31> t{};
  for (std::size_t i = 0; i < 16; ++i) {
    t[2 * i] += a[i] * a[i];
    for (std::size_t j = i + 1; j < 16; ++j) t[i + j] += 2 * a[i] * a[j];
  }
  for (std::size_t i = 0; i < 15; ++i) t[i] += 38 * t[i + 16];
  Field r;
  for (std::size_t i = 0; i < 16; ++i) r[i] = t[i];
  Carry(r);
  Carry(r);
  return r;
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
constexpr Field D = {0x78a3, 0x1359, 0x4dca, 0x75eb, 0xd8ab, 0x4141, 0x0a4d, 0x0070,
                     0xe898, 0x7779, 0x4079, 0x8cc7, 0xfe73, 0x2b6f, 0x6cee, 0x5203};

}  // namespace

bool IsOnCurve(std::span<const std::uint8_t, 32> compressed) {
  Field one{};
  one[0] = 1;
  const Field y = FromBytes(compressed);
  const Field yy = Mul(y, y);
  const Field u = Sub(yy, one);
  const Field v = Add(Mul(yy, D), one);
  // v is never zero (d is not a square), so u/v is a square exactly when u*v is one.
  const std::array<std::uint8_t, 32> chi = ToBytes(Legendre(Mul(u, v)));
  bool zero = true;
  for (std::size_t i = 1; i < 32; ++i) zero = zero && chi[i] == 0;
  return zero && (chi[0] == 0 || chi[0] == 1);
}

}  // namespace vantry::chain
