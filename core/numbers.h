// The one numbers module of Arvale: rounding, display formats, text-to-number
// conversions and the runtime faults every window handler may raise.
//
// Everything here follows the conventions of the classic desktop runtime the
// calculators were first written for, so that a factor, a dollar amount or an
// error text reads the same in every window and in every report.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace arvale {

// ---------------------------------------------------------------------------
// Faults
// ---------------------------------------------------------------------------

// Base of every fault a window handler can raise. The dispatcher catches it,
// shows what() in an error box and leaves the window as the handler left it.
class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that is not a number ("'abc' is not a valid integer value"). It keeps the text that failed
// and which string object held it, so a window can tell which of its fields to point at.
class ConvertError : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
  ConvertError(const std::string& message, const std::string& failed)
      : RuntimeError(message), text_(failed), source_(&failed) {}
  const std::string& text() const { return text_; }
  // Compared only, never read through: the string may be gone by the time this is looked at.
  bool cameFrom(const std::string& s) const { return source_ == &s; }

 private:
  std::string text_;
  const std::string* source_ = nullptr;
};

// Arithmetic faults: division by zero, invalid operation, overflow.
class MathError : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

inline constexpr const char* kDivisionByZeroText = "Floating point division by zero";
inline constexpr const char* kInvalidOperationText = "Invalid floating point operation";
inline constexpr const char* kOverflowText = "Floating point overflow";

MathError DivisionByZero();    // "Floating point division by zero"
MathError InvalidOperation();  // "Invalid floating point operation"
MathError Overflow();          // "Floating point overflow"
RuntimeError ReadBeyondEndOfFile();  // "Read beyond end of file"
RuntimeError IoError(int code);      // "I/O error 5"

// Arithmetic fault detection.
//
// FloatGuard clears the floating-point status flags when it is made; check()
// throws the MathError matching the first raised flag, in the order division
// by zero, invalid operation, overflow (the flags do not record which came
// first; a division by zero is the most telling of the three). Underflow and
// inexact results are not faults.
//
//   FloatGuard guard;
//   double annuity = (1 - remainder) / i;
//   guard.check();
class FloatGuard {
 public:
  FloatGuard();
  void check() const;
};

// Returns v, or throws InvalidOperation() for a NaN and Overflow() for an
// infinity: a result field never shows NaN or INF.
double Checked(double v);

// a / b in extended precision with the runtime's division faults: b == 0
// throws DivisionByZero() (or InvalidOperation() for 0 / 0). The factor engine
// divides through this so a zero rate or a zero lx stops the calculation
// with the runtime's message instead of carrying a NaN into a result.
long double Divide(long double a, long double b);

// base^k computed as exp(k * ln(base)) in extended precision, the way every
// power of v and of (1 + i) is taken. k == 0 gives 1 and base == 0 gives 0
// for k > 0 (no logarithm of zero); a negative base throws InvalidOperation().
long double Power(long double base, long double k);

// Powers of one base with its logarithm taken once, for the yearly loops;
// each value is bit-for-bit the one Power(base, k) gives.
class Powers {
 public:
  explicit Powers(long double base);  // throws like Power for a negative or NaN base
  long double operator()(long double k) const;
  long double base() const { return base_; }

 private:
  long double base_;
  long double log_base_;
};

// base^0 .. base^(kLength - 1), each taken once with Powers and kept, for loops that read the same
// powers again and again (every age of a table, every case at one rate). The values are bit for bit
// those of Powers; an exponent outside the kept range is taken with Powers when asked for.
class PowerSeries {
 public:
  // Enough for the longest yearly loop over a mortality column: years 0..110 and the year after.
  static constexpr int kLength = 112;

  explicit PowerSeries(long double base);  // throws like Powers

  // The series of `base`, shared: a series is made once and kept for later calls with the same
  // base, from any thread (at most a few hundred bases are kept; the oldest go first). A series
  // depends on its base alone, so no caller can see a value another caller chose.
  static std::shared_ptr<const PowerSeries> Shared(long double base);

  long double base() const { return powers_.base(); }
  // base^k for 0 <= k < kLength.
  long double operator[](int k) const { return values_[k]; }
  // base^k for any k, as Powers(base)(k).
  long double operator()(long double k) const {
    if (k >= 0 && k < kLength && k == static_cast<int>(k)) return values_[static_cast<int>(k)];
    return powers_(k);
  }

 private:
  Powers powers_;
  std::array<long double, kLength> values_;
};

// ---------------------------------------------------------------------------
// Rounding
// ---------------------------------------------------------------------------

// y * 10^k rounded to the nearest integer, an exact half going to the even
// neighbour, divided by 10^k; stored as an 8-byte real.
//
// The product is taken in extended precision (so the tie test sees the
// extended product, as the floating-point unit does). 10^k is an exact power
// of ten: exp(k * ln 10) is off by an extended ulp already at k = 2, which
// would move the quotient off the double nearest the rounded decimal.
// k may be 0..18; other k fall back to exp(k * ln 10).
double Round(long double y, int k);

// ---------------------------------------------------------------------------
// Display formats
// ---------------------------------------------------------------------------
//
// Conversion rule shared by every format: the double is first written as a
// decimal of 18 significant digits (correctly rounded), and that decimal is
// then rounded to the digits the format shows, an exact decimal half going
// away from zero. So 2.25 -> "2.3", 0.5 -> "1", -2.5 -> "-3", while
// 1.005 (binary 1.00499999999999989...) -> "1.00".
// A value that rounds to zero is shown without a minus sign ("0.00", never
// "-0.00").  NaN and infinities read "NAN", "INF" and "-INF"; result fields
// never get them because results pass through Checked() first.

// "%.Nf": fixed, `decimals` digits after the point (clamped to 0..18).
// Values of 1E18 and more have no fixed form and are shown as FormatGeneral.
std::string FormatFixed(double v, int decimals);

// General format: at most 15 significant digits, trailing zeros dropped,
// no decimal point when none is needed ("1.045", "1", "20", "0.1").
// Exponent form when the value has more than 15 digits before the point or
// fewer than -3 as its decimal exponent, i.e. when the rounded magnitude is
// 1E15 or more or below 0.0001: "1E15", "1.5E-5", "1E-6", "-2E20".
std::string FormatGeneral(double v);

// Currency "%m" with US conventions whatever the machine's locale:
// "$1,234.56", "$1,235" (decimals 0), "$0.00", negative "-$1,234.56".
std::string FormatCurrency(double v, int decimals = 2);

// The shortest decimal that reads back (StrToFloat) to exactly v, laid out
// like FormatGeneral but with up to 17 digits ("0.1", "2.2",
// "0.30000000000000004").
std::string FormatShortestRoundTrip(double v);

// The shortest decimal whose 6-byte real encoding equals that of v: a value
// read from a 6-byte case file as 2.2000000000000002 shows as "2.2".
// Values a 6-byte real cannot hold fall back to FormatShortestRoundTrip.
std::string FormatShortestReal48(double v);

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

// A text as a message may quote it: control characters and bytes that are not UTF-8 become '?', and
// beyond `maxChars` characters it is cut (between characters) and ends in "...". A typed value
// passes unchanged; a megabyte of server reply becomes a line.
std::string BriefText(std::string_view text, std::size_t maxChars = 40);

// UTF-8 text by characters, as a field's width counts them: a byte that is no part of a UTF-8
// character counts as one.
std::size_t CharacterCount(std::string_view text);
// The first `count` characters, never a part of one.
std::string FirstCharacters(std::string_view text, std::size_t count);
// The text with every byte that is no part of a UTF-8 character replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// Decimal integer: leading blanks allowed, then an optional sign and at least
// one digit, nothing after (trailing blanks fail, as do "$", "," and the
// empty text). Hexadecimal forms are not accepted: an age typed as "$20" is
// a mistake, not 32. Outside the 32-bit range fails too.
// Throws ConvertError("'TEXT' is not a valid integer value"), TEXT as BriefText gives it.
int StrToInt(const std::string& text);

// Decimal number with '.' as the decimal separator: blanks allowed on both
// sides, optional sign, digits with an optional point (".5" and "5." are
// accepted), optional exponent "e"/"E" with optional sign and digits.
// Fails on "", "abc", "2.2.2", "1,000", "$5", "1e" and on values beyond the
// range of an 8-byte real; too small a value reads as 0.
// Throws ConvertError("'TEXT' is not a valid floating point value"), TEXT as BriefText gives it.
double StrToFloat(const std::string& text);

}  // namespace arvale
