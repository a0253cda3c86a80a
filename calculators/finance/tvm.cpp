/*
 * Annuity factors and a bracketing root finder for the rate searches of the stream calculator.
 * AccumulationFactor and DiscountFactor give s(j, n) and a(j, n). SolvePositiveRate grows a
 * bracket upward from a zero rate by doubling, then hands it to FindRoot, which mixes bisection
 * with secant and inverse quadratic steps (Brent's method).
 */
#include "calculators/finance/tvm.h"

#include <cfloat>
#include <cmath>

namespace arvale::calculators {

// ((1 + j)^n - 1) / j, through expm1 and log1p to keep the digits of a small rate; at j = 0 its
// limit n. For j = 0.1, n = 2: (1.21 - 1) / 0.1 = 2.1.
long double AccumulationFactor(long double j, long double n) {
    if (j == 0) return n;
    return std::expm1(n * std::log1p(j)) / j;
}

// (1 - (1 + j)^-n) / j, with the same limit n at zero. For j = 0.1, n = 2: (1 - 1/1.21) / 0.1 ≈
// 1.7355.
long double DiscountFactor(long double j, long double n) {
    if (j == 0) return n;
    return -std::expm1(-n * std::log1p(j)) / j;
}

std::optional<long double> FindRoot(const std::function<long double(long double)>& f, long double lo, long double hi) {
    long double a = lo, b = hi;
    long double fa = f(a), fb = f(b);
    if (std::isnan(fa) || std::isnan(fb)) return std::nullopt;
    if (fa == 0) return a;
    if (fb == 0) return b;
    // Ends of the same sign bracket no root, so none is claimed.
    if ((fa > 0) == (fb > 0)) return std::nullopt;

    long double c = a, fc = fa;
    long double d = b - a, e = d;
    for (int iteration = 0; iteration < 300; ++iteration) {
        if ((fb > 0) == (fc > 0)) {  // keep the root between b and c
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {  // b is the best guess so far
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        // The tiny absolute term lets a search near zero still end.
        const long double tolerance = 2 * LDBL_EPSILON * std::fabs(b) + 1e-40L;
        const long double half = (c - b) / 2;
        if (std::fabs(half) <= tolerance || fb == 0) return b;

        if (std::fabs(e) >= tolerance && std::fabs(fa) > std::fabs(fb)) {
            // Interpolate: a secant step when only two points are known, else inverse quadratic.
            const long double s = fb / fa;
            long double p, q;
            if (a == c) {
                p = 2 * half * s;
                q = 1 - s;
            } else {
                const long double qa = fa / fc, r = fb / fc;
                p = s * (2 * half * qa * (qa - r) - (b - a) * (r - 1));
                q = (qa - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            // Accept the step only when it stays well inside the bracket and shrinks fast enough.
            if (2 * p < std::fmin(3 * half * q - std::fabs(tolerance * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = half;
                e = d;
            }
        } else {
            d = half;
            e = d;
        }
        a = b;
        fa = fb;
        // A step under the tolerance is pushed to a full tolerance toward c, so the bracket keeps
        // shrinking.
        b += std::fabs(d) > tolerance ? d : (half > 0 ? tolerance : -tolerance);
        fb = f(b);
        if (std::isnan(fb)) return std::nullopt;
    }
    // After 300 iterations the best guess so far is returned.
    return b;
}

std::optional<long double> SolvePositiveRate(const std::function<long double(long double)>& excess) {
    const long double atZero = excess(0);
    // A zero excess at rate zero means the value is the plain sum of the payments, so no positive
    // rate is reported.
    if (std::isnan(atZero) || atZero == 0) return std::nullopt;
    long double lo = 0, hi = 1;
    for (;;) {
        const long double atHi = excess(hi);
        if (std::isnan(atHi)) return std::nullopt;
        if ((atHi > 0) != (atZero > 0) || atHi == 0) break;
        // The bracket doubles from 1 and gives up past 1e6 per period.
        if (hi >= 1e6L) return std::nullopt;
        lo = hi;
        hi *= 2;
    }
    std::optional<long double> root = FindRoot(excess, lo, hi);
    // A root at the zero end is no positive rate.
    if (!root || !(*root > 0)) return std::nullopt;
    return root;
}

}  // namespace arvale::calculators
