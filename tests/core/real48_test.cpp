#include "core/real48.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "core/numbers.h"

namespace arvale {
namespace {

using Bytes6 = std::array<unsigned char, 6>;

// Byte fixtures worked out by hand from the layout: exponent byte (bias 129),
// 39-bit fraction least significant byte first, sign in bit 7 of byte 5.
struct Fixture {
  double value;    // written
  Bytes6 bytes;    // expected file bytes
  double decoded;  // what reading the bytes gives
};

const Fixture kFixtures[] = {
    {1.0, {0x81, 0, 0, 0, 0, 0}, 1.0},
    {-2.5, {0x82, 0, 0, 0, 0, 0xA0}, -2.5},             // 1.25 * 2^1, fraction bit 37
    {100.0, {0x87, 0, 0, 0, 0, 0x48}, 100.0},           // 1.5625 * 2^6
    {65.0, {0x87, 0, 0, 0, 0, 0x02}, 65.0},             // 1.015625 * 2^6
    // 0.1 = 1.6 * 2^-4: fraction ...1100 1100 | 1100..., rounded up in the last byte.
    {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, 0x1.999999999ap-4},
    {2.2, {0x82, 0xCD, 0xCC, 0xCC, 0xCC, 0x0C}, 0x1.199999999ap+1},
    {0.0, {0, 0, 0, 0, 0, 0}, 0.0},
    {0x1p-128, {0x01, 0, 0, 0, 0, 0}, 0x1p-128},         // smallest exponent byte
    {0x1.fffffffffep+126, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x1.fffffffffep+126},  // largest
    // Rounding of the significand to 40 bits: the highest dropped bit is added.
    {1.0 + 0x1p-40, {0x81, 0x01, 0, 0, 0, 0}, 1.0 + 0x1p-39},          // exact half: up, not to even
    {1.0 + 0x1p-40 - 0x1p-52, {0x81, 0, 0, 0, 0, 0}, 1.0},             // just below the half: down
    {2.0 - 0x1p-41, {0x82, 0, 0, 0, 0, 0}, 2.0},                       // carry into the exponent
    {0x1.ffffffffff8p-129, {0x01, 0, 0, 0, 0, 0}, 0x1p-128},             // rounds up out of underflow
};

TEST(Real48, HandMadeFixtures) {
  for (const Fixture& f : kFixtures) {
    EXPECT_EQ(EncodeReal48(f.value), f.bytes) << std::hexfloat << f.value;
    EXPECT_EQ(DecodeReal48(f.bytes.data()), f.decoded) << std::hexfloat << f.value;
  }
}

TEST(Real48, UnderflowWritesSixZeroBytes) {
  const Bytes6 zeros{};
  for (double v : {0x1p-129, 0x1p-140, 1e-40, -1e-300, 5e-324, -0.0}) {
    EXPECT_EQ(EncodeReal48(v), zeros) << v;
  }
  // A zero exponent byte reads 0 whatever the other bytes hold.
  const Bytes6 junk{0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_EQ(DecodeReal48(junk.data()), 0.0);
}

TEST(Real48, OverflowAndNanAreFaultsNotWrappedExponents) {
  for (double v : {0x1p127, -0x1p127, 0x1.ffffffffffp+126, 1e300, std::numeric_limits<double>::infinity()}) {
    try {
      EncodeReal48(v);
      ADD_FAILURE() << v << " was written";
    } catch (const MathError& e) {
      EXPECT_STREQ(e.what(), "Floating point overflow");
    }
  }
  EXPECT_THROW(EncodeReal48(std::numeric_limits<double>::quiet_NaN()), MathError);
}

TEST(Real48, RoundTrips) {
  // Integers up to 2^40 are exact, so calculator codes and whole-dollar
  // amounts come back as written.
  for (double code : {1.0, 3.0, 6.0, 99.0, 100.0, 199.0, 1438.0, 1947.0, 2001.0, 2473.0, 1000000.0, 1099511627775.0}) {
    EXPECT_EQ(DecodeReal48(EncodeReal48(code).data()), code);
  }
  // Other values within half a unit of the 40th bit.
  for (double v : {2.2, 0.05347, -123456.789, 1e-30, 3.0e37, 1.0 / 3}) {
    const double back = DecodeReal48(EncodeReal48(v).data());
    EXPECT_LE(std::fabs(back - v), std::ldexp(std::fabs(v), -40)) << v;
  }
  // Every 6-byte value reads back to a double that writes the same bytes.
  std::mt19937 random(20160101);
  for (int n = 0; n < 20000; ++n) {
    Bytes6 bytes;
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    if (bytes[0] == 0) bytes[0] = 1;
    ASSERT_EQ(EncodeReal48(DecodeReal48(bytes.data())), bytes);
  }
}

TEST(Double, LittleEndianIeee) {
  const std::array<unsigned char, 8> one{0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  const std::array<unsigned char, 8> minus_two_and_a_half{0, 0, 0, 0, 0, 0, 0x04, 0xC0};
  EXPECT_EQ(EncodeDouble(1.0), one);
  EXPECT_EQ(EncodeDouble(-2.5), minus_two_and_a_half);
  EXPECT_EQ(DecodeDouble(one.data()), 1.0);
  for (double v : {0.1, 2.2, -0.0, 1e300, 5e-324}) {
    const double back = DecodeDouble(EncodeDouble(v).data());
    EXPECT_EQ(std::signbit(back), std::signbit(v));
    EXPECT_EQ(back, v);
  }
}

}  // namespace
}  // namespace arvale
