// Case-file codec: the two widths of real a case file may hold.
#pragma once

#include <array>

namespace arvale {

// 8-byte real: IEEE 754 double, little-endian, whatever the host order.
std::array<unsigned char, 8> EncodeDouble(double v);
double DecodeDouble(const unsigned char* bytes);

// 6-byte real, the older case-file width:
//   byte 0        exponent E, bias 129; E == 0 means the value 0
//   bytes 1..5    39-bit fraction F, least significant byte first
//                 (bit 0 of byte 1 .. bit 6 of byte 5)
//   byte 5 bit 7  sign
//   value = (-1)^S * (1 + F / 2^39) * 2^(E - 129)
//
// Writing widens the double to a 64-bit significand and rounds it to 40 bits
// by adding the highest dropped bit (so an exact half rounds up in
// magnitude); a carry out of the top moves the exponent up. The exponent is
// tested after that rounding:
//   - E <= 0 (underflow, including 0, -0 and subnormals): six zero bytes;
//   - E > 255 (|v| of about 1.7E38 or more, infinities): throws
//     MathError("Floating point overflow") rather than writing a wrapped
//     exponent that would read back as a different number;
//   - NaN: throws MathError("Invalid floating point operation").
// Every 6-byte value is exactly representable as a double, so reading never
// fails and Encode(Decode(b)) == b for every b with a nonzero exponent byte.
std::array<unsigned char, 6> EncodeReal48(double v);
double DecodeReal48(const unsigned char* bytes);

}  // namespace arvale
