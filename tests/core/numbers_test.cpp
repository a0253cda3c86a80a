/*
 * Tests the numeric helpers that the calculators print and parse with. Round settles exact ties
 * toward the even neighbour on the long-double product, while the display formats round the
 * 18-digit decimal half away from zero, so the two differ on values such as 2.5. The text
 * conversions accept only plain decimal input and report anything else with a message built from
 * BriefText. FloatGuard, Checked, Divide and Power turn NaN, infinity and the raised floating
 * point flags into RuntimeError subclasses. PowerSeries keeps the same powers Powers computes, and
 * shares one series per base.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/real48.h"

namespace arvale {
namespace {

// Values computed at run time, so the compiler cannot fold the arithmetic
// (and its floating-point flags) away.
volatile double zero = 0.0;
// Like zero, these are volatile so each use is a real load at run time.
volatile double one = 1.0;
volatile double huge = DBL_MAX;
volatile double tiny = DBL_MIN;

// Returns the what() text of a RuntimeError, or "(no fault)" if nothing was thrown. Any other
// exception type passes straight through and fails the test.
template <typename F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.what();
  }
  return "(no fault)";
}

// --- Round -------------------------------------------------------------------

TEST(Round, ExactHalvesGoToTheEvenNeighbour) {
  // k counts decimal places and may be negative. With k = -1, 12.5 is a tie between 10 and 20 and
  // goes to the even 10.
  struct Case { long double y; int k; double expected; };
  const Case cases[] = {
      {0.5L, 0, 0.0},    {1.5L, 0, 2.0},    {2.5L, 0, 2.0},   {-2.5L, 0, -2.0},
      {0.125L, 2, 0.12}, {0.375L, 2, 0.38}, {12.5L, -1, 10.0}, {0.0625L, 3, 0.062},
      // Not halves in binary: the nearer neighbour wins.
      {2.675, 2, 2.67},  {0.69186000000000004, 5, 0.69186},  {14.00654999, 4, 14.0065},
  };
  // Exact halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2.
  for (const Case& c : cases) EXPECT_EQ(Round(c.y, c.k), c.expected) << double(c.y) << " k=" << c.k;
}

TEST(Round, TieIsJudgedOnTheExtendedProduct) {
  // 0.1 * 5 in doubles would be exactly 0.5; the extended product of the
  // double 0.1 (slightly above 1/10) is slightly above 0.5 and rounds up.
  EXPECT_EQ(Round(0.1, 0), 0.0);
  // Compare this with 0.1 at k = 0, which stays 0. Here the long-double product is just over 0.5,
  // so it rounds up to 1.
  EXPECT_EQ(Round(static_cast<long double>(0.1) * 5, 0), 1.0);
}

TEST(Round, GivesTheDoubleNearestTheRoundedDecimal) {
  // An inexact power of ten (exp(5 ln 10) is not exactly 100000) would leave
  // some quotients an ulp off the value the text "0.nnnnn" reads as.
  for (int n = 0; n <= 100000; n += 7) {
    // The buffer of 32 bytes is far more than "%d.%05d" needs for n up to 100000.
    char text[32];
    // The text is built from n, for example n = 7 gives "0.00007" and n = 100000 gives "1.00000".
    std::snprintf(text, sizeof text, "%d.%05d", n / 100000, n % 100000);
    const double decimal = std::strtod(text, nullptr);
    // The rounded result must be the same double strtod reads from the text. A nudge of 1e-12 must
    // also round back to it.
    ASSERT_EQ(Round(decimal, 5), decimal) << text;
    ASSERT_EQ(Round(decimal + 1e-12, 5), decimal) << text;
  }
}

// Rounding NaN or infinity must throw rather than return a value.
TEST(Round, NonFiniteIsAnInvalidOperation) {
  EXPECT_EQ(MessageOf([] { Round(std::numeric_limits<double>::quiet_NaN(), 2); }),
            "Invalid floating point operation");
  EXPECT_EQ(MessageOf([] { Round(std::numeric_limits<double>::infinity(), 2); }),
            "Invalid floating point operation");
}

// --- Display formats -----------------------------------------------------------

TEST(FormatFixed, RoundsTheEighteenDigitDecimalHalfAwayFromZero) {
  // decimals is the number of digits printed after the point.
  struct Case { double v; int decimals; const char* expected; };
  // Half away from zero: 2.5 gives "3" and -2.5 gives "-3", where Round gives 2 and -2.
  const Case cases[] = {
      {2.25, 1, "2.3"},      {0.5, 0, "1"},         {2.5, 0, "3"},         {-2.5, 0, "-3"},
      {-1.5, 0, "-2"},       {0.125, 2, "0.13"},    {-0.125, 2, "-0.13"},
      // Below the half in binary, and still below at 18 digits.
      {1.005, 2, "1.00"},    {2.675, 2, "2.67"},
      // Below the half in binary (1000.00499999999999545...) but exactly the
      // half at 18 digits: the classic runtime rounds it up.
      {1000.005, 2, "1000.01"},
      {0.69186, 5, "0.69186"}, {14.0065, 4, "14.0065"}, {0.991891, 6, "0.991891"},
      {9.9999, 2, "10.00"},  {99.5, 0, "100"},      {1234567.891, 2, "1234567.89"},
      {0.0005, 3, "0.001"},  {0.0004, 3, "0.000"},  {1e-20, 2, "0.00"},
      {0.0, 2, "0.00"},      {0.0, 0, "0"},         {7.0, 3, "7.000"},
      // A negative value that rounds to zero shows no sign.
      {-0.001, 2, "0.00"},   {-0.0, 1, "0.0"},
      {123456789012345678.0, 0, "123456789012345680"},  // 18 digits, then zeros
      {1e18, 2, "1E18"},
  };
  // Above 18 significant digits the value switches to exponent form, so 1e18 prints as "1E18".
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.v, c.decimals), c.expected) << c.v;
}

TEST(FormatFixed, RateTimesHundredReadsAsTheTypedInteger) {
  // The rate check multiplies the typed rate by 100 and shows it "%.0f".
  volatile double r223 = 2.23, r115 = 1.15, r225 = 2.25;
  // The product is just under 115, yet the 18-digit decimal rounds to the typed "115".
  const double below = r115 * 100;  // 114.99999999999999 in binary
  EXPECT_LT(below, 115.0);
  EXPECT_EQ(FormatFixed(below, 0), "115");
  EXPECT_EQ(FormatFixed(r223 * 100, 0), "223");
  // 2.25 * 10 is exactly 22.5 and shows as "23", half away from zero.
  EXPECT_EQ(FormatFixed(r225 * 10, 0), "23");  // 22.5 exactly: half away from zero
}

// At most 15 significant digits, with trailing zeros dropped. Values of 1e15 and above, or below
// 1e-4, take the exponent form: 0.0001 stays fixed and 0.00001 becomes "1E-5".
TEST(FormatGeneral, ShortestFormWithFifteenDigits) {
  struct Case { double v; const char* expected; };
  const Case cases[] = {
      {1.045, "1.045"}, {1.0, "1"},       {8.8893, "8.8893"}, {20.0, "20"},
      {0.1, "0.1"},     {-2.5, "-2.5"},   {0.0, "0"},         {-0.0, "0"},
      {0.1 + 0.2, "0.3"},                 {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},     {223.0, "223"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},   {1e20, "1E20"},   {-2e20, "-2E20"},
      {123456789012345678.0, "1.23456789012346E17"},
      {0.0001, "0.0001"}, {0.00012, "0.00012"},
      {0.00001, "1E-5"},  {1.5e-5, "1.5E-5"}, {1e-6, "1E-6"},
      {9.9999999999999999e14, "1E15"},  // rounds up to 15 digits, then needs the exponent
  };
  for (const Case& c : cases) EXPECT_EQ(FormatGeneral(c.v), c.expected) << c.v;
}

// The sign goes before the dollar sign, and groups of three digits are separated by commas.
TEST(FormatCurrency, UsDollarsWithGroupingAndOneNegativeForm) {
  struct Case { double v; int decimals; const char* expected; };
  const Case cases[] = {
      {1234.56, 2, "$1,234.56"},   {1234.5, 0, "$1,235"},      {0.0, 2, "$0.00"},
      {-1234.56, 2, "-$1,234.56"}, {1234567.891, 2, "$1,234,567.89"},
      {100.0, 2, "$100.00"},       {999.0, 2, "$999.00"},      {1000.0, 0, "$1,000"},
      {999.995, 2, "$1,000.00"},   {1000.005, 2, "$1,000.01"}, {0.125, 2, "$0.13"},
      {-0.001, 2, "$0.00"},        {44454.0, 2, "$44,454.00"}, {-5.0, 0, "-$5"},
      {123456789012.345, 2, "$123,456,789,012.35"},  // ...0.3450000...15 at 18 digits
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCurrency(c.v, c.decimals), c.expected) << c.v;
  // Without a second argument the currency shows two decimals.
  EXPECT_EQ(FormatCurrency(1234.56), "$1,234.56");
}

// The shortest digits that read back as the same double: 0.1 + 0.2 needs 17 of them.
TEST(FormatShortest, ReadsBackExactly) {
  const double values[] = {0.1, 2.2, 0.1 + 0.2, 1e20, -3.0, 65.0, 0.05347, 1.0 / 3,
                           123456789.123, 5e-324, DBL_MAX, -DBL_MIN, 1e-5};
  for (double v : values) EXPECT_EQ(StrToFloat(FormatShortestRoundTrip(v)), v) << v;
  EXPECT_EQ(FormatShortestRoundTrip(2.2), "2.2");
  EXPECT_EQ(FormatShortestRoundTrip(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(FormatShortestRoundTrip(100.0), "100");
  EXPECT_EQ(FormatShortestRoundTrip(1e20), "1E20");
  EXPECT_EQ(FormatShortestRoundTrip(-0.5), "-0.5");
}

// Each typed text goes through the six-byte encoding and must come back as that same text. The
// text must also re-encode to the same bytes, so the format works at the six-byte precision rather
// than the double's.
TEST(FormatShortest, SixByteValuesShowAsTyped) {
  const char* typed[] = {"2.2", "0.1", "100", "65", "0.05347", "1234567.89", "-2.5", "26", "0.002", "1947"};
  for (const char* text : typed) {
    const auto bytes = EncodeReal48(StrToFloat(text));
    const double stored = DecodeReal48(bytes.data());
    EXPECT_EQ(FormatShortestReal48(stored), text);
    EXPECT_EQ(EncodeReal48(StrToFloat(FormatShortestReal48(stored))), bytes) << text;
  }
  // The same stored value shown as a double needs many more digits.
  const double stored22 = DecodeReal48(EncodeReal48(2.2).data());
  // Decoded six-byte 2.2 is not the double 2.2, so the double format shows extra digits.
  EXPECT_NE(FormatShortestRoundTrip(stored22), "2.2");
  EXPECT_EQ(FormatShortestReal48(0.0), "0");
}

// The locale name is copied into a std::string first, because the pointer setlocale returns may be
// overwritten by later setlocale calls.
TEST(FormatFixed, IgnoresTheProcessLocale) {
  // A GUI toolkit may switch the C locale to the user's, decimal comma included.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // The test tries a German and then a French locale, and skips when neither is installed.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  const std::string fixed = FormatFixed(2.25, 1);
  const std::string general = FormatGeneral(1.045);
  const std::string real48 = FormatShortestReal48(DecodeReal48(EncodeReal48(2.2).data()));
  // All three strings are made before the locale is restored, and the locale is restored before
  // any expectation runs.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(fixed, "2.3");
  EXPECT_EQ(general, "1.045");
  EXPECT_EQ(real48, "2.2");
}

// --- Conversions ----------------------------------------------------------------

TEST(StrToInt, AcceptsDecimalIntegersWithLeadingBlanks) {
  // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  struct Case { const char* text; int expected; };
  const Case cases[] = {{"65", 65},   {" 65", 65},  {"\t7", 7},   {"-3", -3}, {"+7", 7},
                        {"007", 7},   {"0", 0},     {"2147483647", 2147483647},
                        {"-2147483648", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.expected) << c.text;
}

TEST(StrToInt, RejectsEverythingElseWithTheRuntimeMessage) {
  // Leading blanks pass but trailing or inner ones do not, and neither do grouping commas, hex or
  // any value outside int.
  const char* bad[] = {"",    " ",    "65 ", "6 5", "$65", "$", "1,000", "2.5", "abc",
                       "-",   "+",    "--1", "0x10", "2147483648", "-2147483649", "99999999999999999999"};
  for (const char* text : bad) {
    EXPECT_EQ(MessageOf([&] { StrToInt(text); }), "'" + std::string(text) + "' is not a valid integer value");
  }
  // The failure is thrown as ConvertError, which derives from RuntimeError, so MessageOf catches
  // it.
  EXPECT_THROW(StrToInt("abc"), ConvertError);
}

TEST(StrToFloat, AcceptsDecimalNumbers) {
  struct Case { const char* text; double expected; };
  // Unlike StrToInt, blanks are allowed on both sides here. An underflow such as 1e-400 reads as
  // 0.0, while 1e400 is rejected.
  const Case cases[] = {{"2.2", 2.2},     {"-3", -3.0},    {"1e5", 1e5},     {" 2.2 ", 2.2},
                        {".5", 0.5},      {"5.", 5.0},     {"+1.5E-2", 0.015}, {"0", 0.0},
                        {"100000", 1e5},  {"1e-400", 0.0}, {"000.25", 0.25},  {"1.7976931348623157e308", DBL_MAX}};
  for (const Case& c : cases) EXPECT_EQ(StrToFloat(c.text), c.expected) << c.text;
}

TEST(StrToFloat, RejectsEverythingElseWithTheRuntimeMessage) {
  // Overflowing exponents, inf, nan, hex and commas are all rejected, as are incomplete exponents
  // such as "1e+".
  const char* bad[] = {"",  " ",   "abc", "2.2.2", "1,000", "$5", "5$", "1e", "1e+",
                       "e5", ".",  "-",   "1e400", "-1e400", "2,2", "inf", "nan", "0x10", "1 2"};
  for (const char* text : bad) {
    EXPECT_EQ(MessageOf([&] { StrToFloat(text); }),
              "'" + std::string(text) + "' is not a valid floating point value");
  }
  EXPECT_THROW(StrToFloat("2.2.2"), ConvertError);
}

// Each byte that is not part of a valid UTF-8 character becomes "?", as do NUL and line breaks.
// Over 40 characters, the text is cut to 40 whole characters followed by "...".
TEST(BriefText, QuotesAnyTextAsOneShortLineOfValidUtf8) {
  const struct {
    std::string text;
    std::string brief;
  } cases[] = {
      {"2.2", "2.2"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},                              // whole characters pass
      {std::string("a\0b\nc", 5), "a?b?c"},                       // a NUL or a line break is no cut
      {"\xff\xc3(\xe2\x82", "?" "?(?" "?"},                       // bytes that are not UTF-8
      {"\xed\xa0\x80", "???"},                                    // nor is a surrogate
      {std::string(41, 'x'), std::string(40, 'x') + "..."},
      {std::string(40, 'x'), std::string(40, 'x')},
      {std::string(39, 'x') + "\xc3\xa9\xc3\xa9", std::string(39, 'x') + "\xc3\xa9..."},  // cut between characters
  };
  // In the last case 39 x's plus two two-byte characters make 41 characters. The cut keeps 40 of
  // them, so it falls between the two é's and no byte sequence is split.
  for (const auto& c : cases) EXPECT_EQ(BriefText(c.text), c.brief) << c.text;
  // A megabyte of digits is quoted as only its first 40 followed by "...".
  EXPECT_EQ(MessageOf([] { StrToInt(std::string(1 << 20, '9')); }),
            "'" + std::string(40, '9') + "...' is not a valid integer value");
}

// --- Faults ---------------------------------------------------------------------

TEST(Faults, FloatGuardReportsTheRaisedFlag) {
  // check() reports division by zero, invalid operation and overflow raised after the guard was
  // constructed.
  EXPECT_EQ(MessageOf([] { FloatGuard g; volatile double r = one / zero; (void)r; g.check(); }),
            "Floating point division by zero");
  EXPECT_EQ(MessageOf([] { FloatGuard g; volatile double r = zero / zero; (void)r; g.check(); }),
            "Invalid floating point operation");
  EXPECT_EQ(MessageOf([] { FloatGuard g; volatile double r = huge * 10; (void)r; g.check(); }),
            "Floating point overflow");
  // Underflow and inexact results are not faults; nor is a flag raised
  // before the guard was made.
  volatile double before = one / zero;
  (void)before;
  // The earlier one / zero must not count against this guard, and underflow or inexact results are
  // not faults.
  EXPECT_EQ(MessageOf([] { FloatGuard g; volatile double r = tiny * tiny + one / 3; (void)r; g.check(); }),
            "(no fault)");
}

TEST(Faults, CheckedAndDivideNeverLetNanOrInfThrough) {
  // A finite value passes through unchanged. NaN counts as invalid, and either infinity counts as
  // overflow.
  EXPECT_EQ(Checked(1.5), 1.5);
  EXPECT_EQ(MessageOf([] { Checked(std::numeric_limits<double>::quiet_NaN()); }), "Invalid floating point operation");
  EXPECT_EQ(MessageOf([] { Checked(-std::numeric_limits<double>::infinity()); }), "Floating point overflow");
  EXPECT_EQ(Divide(1, 4), 0.25L);
  EXPECT_EQ(MessageOf([] { Divide(1, 0); }), "Floating point division by zero");
  EXPECT_EQ(MessageOf([] { Divide(0, 0); }), "Invalid floating point operation");
  // A negative base with a fractional exponent is invalid. Power(0, 0) is 1.
  EXPECT_EQ(MessageOf([] { Power(-1, 0.5L); }), "Invalid floating point operation");
  EXPECT_EQ(Power(0, 3), 0.0L);
  EXPECT_EQ(Power(0, 0), 1.0L);
}

// --- PowerSeries -------------------------------------------------------------

TEST(PowerSeries, KeepsExactlyThePowersPowersTakes) {
  // The bases include 0 and 2 as well as the discount factors.
  for (long double base : {1.0L / 1.022L, 1.0L / 1.26L, 1.0L - 0.05347L, 2.0L, 0.0L}) {
    const Powers powers(base);
    const PowerSeries series(base);
    // Inside the kept range each entry must equal Powers bit for bit.
    for (int k = 0; k < PowerSeries::kLength; ++k) EXPECT_EQ(series[k], powers(k)) << base << "^" << k;
    // Outside the kept range, and between whole exponents, it takes the power as Powers does.
    for (long double k : {112.0L, 1e6L, 0.25L, 110.5L}) EXPECT_EQ(series(k), powers(k)) << base << "^" << k;
  }
  // A negative exponent inverts: 2^-1 is 0.5, while 0^-1 is a division by zero.
  EXPECT_EQ(PowerSeries(2.0L)(-1), 0.5L);
  EXPECT_EQ(MessageOf([] { PowerSeries(0.0L)(-1); }), "Floating point division by zero");
}

TEST(PowerSeries, SharedOncePerBaseAndFailsLikePowers) {
  // Shared returns one series per base, so asking again with the same base gives the same pointer.
  const auto first = PowerSeries::Shared(1.0L / 1.032L);
  EXPECT_EQ(PowerSeries::Shared(1.0L / 1.032L), first);
  EXPECT_NE(PowerSeries::Shared(1.0L / 1.034L), first);
  EXPECT_EQ((*first)[40], Powers(1.0L / 1.032L)(40));
  // A negative or NaN base is refused when the series is built.
  EXPECT_EQ(MessageOf([] { PowerSeries::Shared(-0.5L); }), "Invalid floating point operation");
  EXPECT_EQ(MessageOf([] { PowerSeries::Shared(std::nanl("")); }), "Invalid floating point operation");
  // A thousand other bases later the series still reads the same values.
  for (int k = 1; k <= 1000; ++k) PowerSeries::Shared(1.0L / (1.0L + k / 100000.0L));
  // After a thousand other bases have been requested, the first base still reads the same value at
  // index 40.
  EXPECT_EQ((*PowerSeries::Shared(1.0L / 1.032L))[40], (*first)[40]);
}

TEST(Faults, FileMessagesAndHierarchy) {
  // These exceptions carry fixed messages, and IoError puts its code number into the text.
  EXPECT_STREQ(ReadBeyondEndOfFile().what(), "Read beyond end of file");
  EXPECT_STREQ(IoError(5).what(), "I/O error 5");
  EXPECT_THROW(throw DivisionByZero(), RuntimeError);
  EXPECT_THROW(throw ConvertError("x"), RuntimeError);
}

}  // namespace
}  // namespace arvale
