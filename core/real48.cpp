#include "core/real48.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/numbers.h"

namespace arvale {

std::array<unsigned char, 8> EncodeDouble(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  std::array<unsigned char, 8> out{};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
  return out;
}

double DecodeDouble(const unsigned char* bytes) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

std::array<unsigned char, 6> EncodeReal48(double v) {
  if (std::isnan(v)) throw InvalidOperation();
  if (std::isinf(v)) throw Overflow();
  std::array<unsigned char, 6> out{};
  if (v == 0) return out;

  // Normalise to a 64-bit significand with the leading bit at bit 63, as the
  // extended format holds it; subnormal doubles normalise the same way.
  const bool negative = std::signbit(v);
  int exp2 = 0;
  const double fraction = std::frexp(std::fabs(v), &exp2);  // [0.5, 1)
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  int exponent = exp2 - 1 + 129;  // value = 1.xxx * 2^(exp2 - 1)

  // Round to 40 bits by adding the highest of the 24 dropped bits.
  std::uint64_t kept = (significand >> 24) + ((significand >> 23) & 1);
  if (kept >> 40) {  // carried into bit 40: 10.000... -> 1.000... * 2
    kept >>= 1;
    ++exponent;
  }
  if (exponent <= 0) return out;
  if (exponent > 255) throw Overflow();

  const std::uint64_t fraction_bits = kept & ((std::uint64_t{1} << 39) - 1);
  out[0] = static_cast<unsigned char>(exponent);
  for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<unsigned char>(fraction_bits >> (8 * i));
  if (negative) out[5] |= 0x80;
  return out;
}

double DecodeReal48(const unsigned char* bytes) {
  const int exponent = bytes[0];
  if (exponent == 0) return 0.0;
  std::uint64_t fraction_bits = 0;
  for (int i = 0; i < 5; ++i) fraction_bits |= static_cast<std::uint64_t>(bytes[1 + i]) << (8 * i);
  fraction_bits &= (std::uint64_t{1} << 39) - 1;
  const std::uint64_t significand = (std::uint64_t{1} << 39) | fraction_bits;  // 40 bits, exact in a double
  const double magnitude = std::ldexp(static_cast<double>(significand), exponent - 129 - 39);
  return (bytes[5] & 0x80) ? -magnitude : magnitude;
}

}  // namespace arvale
