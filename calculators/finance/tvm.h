#pragma once
// Time value of money: the level-payment factors the loan and stream windows value with, and the
// search for the rate at which a stream of payments has a given value.
//
// Everything is carried in extended precision. The factors are taken through log1p and expm1, so a
// rate of a few millionths per period loses no digits, and their limits at a zero rate are exact.

#include <functional>
#include <optional>

namespace arvale::calculators {

// ((1 + j)^n - 1) / j: the value, at the last payment, of n payments of 1 at the end of each period;
// n at j = 0.
long double AccumulationFactor(long double j, long double n);

// (1 - (1 + j)^-n) / j: the value, one period before the first payment, of n payments of 1; n at
// j = 0.
long double DiscountFactor(long double j, long double n);

// The root of f between lo and hi, where f(lo) and f(hi) differ in sign (Brent's method: inverse
// quadratic and secant steps, falling back to bisection, so it never leaves the bracket). nullopt
// when they do not differ in sign or either is not a number. At most a few hundred evaluations.
std::optional<long double> FindRoot(const std::function<long double(long double)>& f, long double lo, long double hi);

// The rate per period j > 0 at which `excess` (a payment's or value's distance from its target,
// continuous in j, evaluated at j = 0 as its limit) is zero. The bracket is widened from (0, 1] by
// doubling up to a rate of a million per period; nullopt when no positive rate in that range gives
// zero, which the windows report as "Answer out of range".
std::optional<long double> SolvePositiveRate(const std::function<long double(long double)>& excess);

}  // namespace arvale::calculators
