#include "core/numbers.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "core/real48.h"

namespace arvale {

// ---------------------------------------------------------------------------
// Faults
// ---------------------------------------------------------------------------

MathError DivisionByZero() { return MathError(kDivisionByZeroText); }
MathError InvalidOperation() { return MathError(kInvalidOperationText); }
MathError Overflow() { return MathError(kOverflowText); }
RuntimeError ReadBeyondEndOfFile() { return RuntimeError("Read beyond end of file"); }
RuntimeError IoError(int code) { return RuntimeError("I/O error " + std::to_string(code)); }

FloatGuard::FloatGuard() { std::feclearexcept(FE_ALL_EXCEPT); }

void FloatGuard::check() const {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  if (raised & FE_DIVBYZERO) throw DivisionByZero();
  if (raised & FE_INVALID) throw InvalidOperation();
  if (raised & FE_OVERFLOW) throw Overflow();
}

double Checked(double v) {
  if (std::isnan(v)) throw InvalidOperation();
  if (std::isinf(v)) throw Overflow();
  return v;
}

long double Divide(long double a, long double b) {
  if (std::isnan(a) || std::isnan(b)) throw InvalidOperation();
  if (b == 0) {
    if (a == 0) throw InvalidOperation();
    throw DivisionByZero();
  }
  return a / b;
}

long double Power(long double base, long double k) {
  if (std::isnan(base) || std::isnan(k) || base < 0) throw InvalidOperation();
  if (k == 0) return 1.0L;
  if (base == 0) {
    if (k > 0) return 0.0L;
    throw DivisionByZero();
  }
  return std::exp(k * std::log(base));
}

Powers::Powers(long double base) : base_(base), log_base_(0) {
  if (std::isnan(base) || base < 0) throw InvalidOperation();
  if (base > 0) log_base_ = std::log(base);
}

long double Powers::operator()(long double k) const {
  if (base_ == 0 || std::isnan(k)) return Power(base_, k);
  if (k == 0) return 1.0L;
  return std::exp(k * log_base_);
}

PowerSeries::PowerSeries(long double base) : powers_(base) {
  for (int k = 0; k < kLength; ++k) values_[k] = powers_(k);
}

namespace {

// The memo behind PowerSeries::Shared: bases by their bits (the 64-bit significand and the sign and
// exponent word of the extended value), first in, first out.
class SeriesMemo {
 public:
  std::shared_ptr<const PowerSeries> find(long double base) {
    const Key key = KeyOf(base);
    std::lock_guard lock(mutex_);
    const auto it = series_.find(key);
    return it == series_.end() ? nullptr : it->second;
  }

  void keep(long double base, const std::shared_ptr<const PowerSeries>& series) {
    const Key key = KeyOf(base);
    std::lock_guard lock(mutex_);
    if (!series_.emplace(key, series).second) return;  // another thread made it first: same values
    order_.push_back(key);
    if (order_.size() > kCapacity) {
      series_.erase(order_.front());
      order_.pop_front();
    }
  }

 private:
  // 512 series of 112 extended values each come to about 1 MB: a whole table of rates fits.
  static constexpr std::size_t kCapacity = 512;

  struct Key {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::uint64_t>{}(k.significand ^ (static_cast<std::uint64_t>(k.sign_exponent) << 48));
    }
  };
  static Key KeyOf(long double base) {
    static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended precision expected");
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &base, sizeof base);
    Key key;
    std::memcpy(&key.significand, bytes, 8);
    std::memcpy(&key.sign_exponent, bytes + 8, 2);
    return key;
  }

  std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<const PowerSeries>, KeyHash> series_;
  std::deque<Key> order_;
};

SeriesMemo& Memo() {
  static SeriesMemo memo;
  return memo;
}

}  // namespace

std::shared_ptr<const PowerSeries> PowerSeries::Shared(long double base) {
  if (auto found = Memo().find(base)) return found;
  // Made outside the lock: a hundred exponentials should not hold up another thread's look-up.
  auto made = std::make_shared<const PowerSeries>(base);
  Memo().keep(base, made);
  return made;
}

// ---------------------------------------------------------------------------
// Rounding
// ---------------------------------------------------------------------------

namespace {

// Powers of ten are exact in extended precision up to 10^27; 18 is plenty.
constexpr long double kPowersOfTen[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};

long double PowerOfTen(int k) {
  if (k >= 0 && k <= 18) return kPowersOfTen[k];
  return std::exp(k * std::log(10.0L));
}

}  // namespace

double Round(long double y, int k) {
  if (!std::isfinite(y)) throw InvalidOperation();
  const long double scale = PowerOfTen(k);
  // nearbyintl rounds in the current mode, which is round-to-nearest-even
  // everywhere in this program, without raising the inexact flag.
  const long double scaled = std::nearbyint(y * scale);
  return static_cast<double>(scaled / scale);
}

// ---------------------------------------------------------------------------
// Decimal digits
// ---------------------------------------------------------------------------

namespace {

// |value| = 0.d1 d2 d3 ... x 10^exponent; digits empty means zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// Parses the mantissa and exponent of a "%e"-style or to_chars scientific
// text ("d.ddde+XX"). Only the digits of the mantissa are taken, so the
// locale's decimal separator does not matter.
Decimal FromScientific(bool negative, const char* text) {
  Decimal d;
  d.negative = negative;
  const char* p = text;
  for (; *p && *p != 'e' && *p != 'E'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
  }
  int exp10 = 0;
  if (*p) exp10 = std::atoi(p + 1);
  d.exponent = exp10 + 1;
  // Drop trailing zeros; an all-zero mantissa is zero.
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
  return d;
}

// The classic runtime's first step: 18 significant digits, correctly rounded. to_chars gives the
// digits "%.17e" gives, without the locale and in a fraction of the time (every field a window
// shows passes through here).
Decimal ToDecimal18(double v) {
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, 17);
  *result.ptr = '\0';
  return FromScientific(std::signbit(v), buf);
}

// Keeps `keep` significant digits, an exact decimal half going away from zero.
void RoundDigits(Decimal& d, int keep) {
  const int len = static_cast<int>(d.digits.size());
  if (keep >= len) return;
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') {
      d.digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// General layout: fixed notation unless the decimal exponent is above
// `max_exponent` or below -3.
std::string LayoutGeneral(const Decimal& d, int max_exponent) {
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  const int e = d.exponent;
  const int len = static_cast<int>(d.digits.size());
  if (e > max_exponent || e < -3) {
    out += d.digits[0];
    if (len > 1) {
      out += '.';
      out.append(d.digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(e - 1);
  } else if (e <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-e), '0');
    out += d.digits;
  } else {
    for (int i = 0; i < e; ++i) out += i < len ? d.digits[i] : '0';
    if (len > e) {
      out += '.';
      out.append(d.digits, static_cast<size_t>(e), std::string::npos);
    }
  }
  return out;
}

// Fixed layout of an already rounded decimal, without the sign.
std::string LayoutFixedMagnitude(const Decimal& d, int decimals) {
  std::string out;
  const int len = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  if (d.digits.empty() || e <= 0) {
    out = "0";
  } else {
    for (int i = 0; i < e; ++i) out += i < len ? d.digits[i] : '0';
  }
  if (decimals > 0) {
    out += '.';
    for (int j = 0; j < decimals; ++j) {
      const int pos = (d.digits.empty() ? 0 : e) + j;
      out += (!d.digits.empty() && pos >= 0 && pos < len) ? d.digits[pos] : '0';
    }
  }
  return out;
}

constexpr double kNoFixedForm = 1e18;

bool IsDigitOrExponent(char c) { return (c >= '0' && c <= '9') || c == 'e' || c == '+' || c == '-'; }

int ClampDecimals(int decimals) { return decimals < 0 ? 0 : (decimals > 18 ? 18 : decimals); }

}  // namespace

std::string FormatFixed(double v, int decimals) {
  if (!std::isfinite(v)) return NonFinite(v);
  if (std::fabs(v) >= kNoFixedForm) return FormatGeneral(v);
  decimals = ClampDecimals(decimals);
  Decimal d = ToDecimal18(v);
  RoundDigits(d, d.exponent + decimals);
  const std::string magnitude = LayoutFixedMagnitude(d, decimals);
  return (d.negative && !d.digits.empty()) ? "-" + magnitude : magnitude;
}

std::string FormatGeneral(double v) {
  if (!std::isfinite(v)) return NonFinite(v);
  Decimal d = ToDecimal18(v);
  RoundDigits(d, 15);
  return LayoutGeneral(d, 15);
}

std::string FormatCurrency(double v, int decimals) {
  if (!std::isfinite(v)) return NonFinite(v);
  decimals = ClampDecimals(decimals);
  if (std::fabs(v) >= kNoFixedForm) return (v < 0 ? "-$" : "$") + FormatGeneral(std::fabs(v));
  Decimal d = ToDecimal18(v);
  RoundDigits(d, d.exponent + decimals);
  const std::string magnitude = LayoutFixedMagnitude(d, decimals);
  const size_t point = magnitude.find('.');
  const std::string whole = magnitude.substr(0, point);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  if (point != std::string::npos) grouped += magnitude.substr(point);
  return ((d.negative && !d.digits.empty()) ? "-$" : "$") + grouped;
}

std::string FormatShortestRoundTrip(double v) {
  if (!std::isfinite(v)) return NonFinite(v);
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v),
                                    std::chars_format::scientific);
  *result.ptr = '\0';
  return LayoutGeneral(FromScientific(std::signbit(v), buf), 15);
}

std::string FormatShortestReal48(double v) {
  if (!std::isfinite(v)) return NonFinite(v);
  std::array<unsigned char, 6> target;
  try {
    target = EncodeReal48(v);
  } catch (const MathError&) {
    return FormatShortestRoundTrip(v);
  }
  for (int precision = 1; precision <= 17; ++precision) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
    // snprintf follows the process locale (a GUI may have set one with a
    // decimal comma); from_chars wants a point.
    for (char* p = buf; *p; ++p) {
      if (!IsDigitOrExponent(*p)) *p = '.';
    }
    double candidate = 0;
    const auto parsed = std::from_chars(buf, buf + std::char_traits<char>::length(buf), candidate);
    if (parsed.ec != std::errc()) continue;
    try {
      if (EncodeReal48(candidate) == target) return LayoutGeneral(FromScientific(std::signbit(v), buf), 15);
    } catch (const MathError&) {
      // The rounded candidate left the 6-byte range; try more digits.
    }
  }
  return FormatShortestRoundTrip(v);
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the UTF-8 character starting at s[0], or 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  std::size_t n = 0;
  unsigned int min = 0, cp = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) n = 2, min = 0x80, cp = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) n = 3, min = 0x800, cp = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) n = 4, min = 0x10000, cp = lead & 0x07;
  else return 0;
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return n;
}

[[noreturn]] void FailInteger(const std::string& text) {
  throw ConvertError("'" + BriefText(text) + "' is not a valid integer value", text);
}

[[noreturn]] void FailFloat(const std::string& text) {
  throw ConvertError("'" + BriefText(text) + "' is not a valid floating point value", text);
}

}  // namespace

std::size_t CharacterCount(std::string_view text) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++chars) i += std::max<std::size_t>(1, Utf8Length(text.substr(i)));
  return chars;
}

std::string FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size() && chars < count; ++chars)
    i += std::max<std::size_t>(1, Utf8Length(text.substr(i)));
  return std::string(text.substr(0, i));
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text.substr(i));
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string BriefText(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (chars == maxChars) return out + "...";
    const std::size_t n = Utf8Length(text.substr(i));
    const auto byte = static_cast<unsigned char>(text[i]);
    if (n == 0 || byte < 0x20 || byte == 0x7f) {
      out += '?';
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
    ++chars;
  }
  return out;
}

int StrToInt(const std::string& text) {
  size_t p = 0;
  while (p < text.size() && IsBlank(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p == text.size()) FailInteger(text);
  long long magnitude = 0;
  for (; p < text.size(); ++p) {
    if (!IsDigit(text[p])) FailInteger(text);
    magnitude = magnitude * 10 + (text[p] - '0');
    if (magnitude > 2147483648LL) FailInteger(text);
  }
  const long long value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int>::max()) FailInteger(text);
  return static_cast<int>(value);
}

double StrToFloat(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;

  size_t p = begin;
  bool negative = false;
  if (p < end && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  const size_t number_start = p;

  // Mantissa: digits, optional point, digits; at least one digit in all.
  // lead_magnitude is the decimal exponent of the first nonzero digit, used
  // only to tell an overflow from an underflow below.
  int mantissa_digits = 0;
  bool seen_nonzero = false;
  long long lead_magnitude = 0;
  size_t integer_start = p;
  for (; p < end && IsDigit(text[p]); ++p, ++mantissa_digits) {
    if (!seen_nonzero && text[p] != '0') {
      seen_nonzero = true;
      integer_start = p;
    }
  }
  if (seen_nonzero) lead_magnitude = static_cast<long long>(p - integer_start) - 1;
  if (p < end && text[p] == '.') {
    ++p;
    for (long long position = -1; p < end && IsDigit(text[p]); ++p, ++mantissa_digits, --position) {
      if (!seen_nonzero && text[p] != '0') {
        seen_nonzero = true;
        lead_magnitude = position;
      }
    }
  }
  if (mantissa_digits == 0) FailFloat(text);

  long long exponent = 0;
  if (p < end && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    bool exponent_negative = false;
    if (p < end && (text[p] == '+' || text[p] == '-')) exponent_negative = text[p++] == '-';
    if (p == end || !IsDigit(text[p])) FailFloat(text);
    for (; p < end && IsDigit(text[p]); ++p) {
      if (exponent < 100000) exponent = exponent * 10 + (text[p] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (p != end) FailFloat(text);

  // from_chars takes no '+' sign; the sign was consumed above.
  double value = 0;
  const auto parsed = std::from_chars(text.data() + number_start, text.data() + end, value,
                                      std::chars_format::general);
  if (parsed.ptr != text.data() + end) FailFloat(text);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large is an error; too small reads as zero.
    if (seen_nonzero && lead_magnitude + exponent > 0) FailFloat(text);
    value = 0;
  } else if (parsed.ec != std::errc()) {
    FailFloat(text);
  }
  return negative ? -value : value;
}

}  // namespace arvale
