// Life-contingent and term-certain factors.
//
// Pure functions: the life-contingent ones read the mortality table they are
// given and nothing else. The rate i is a decimal (2.2 % -> 0.022).
// Arithmetic is carried in extended precision; results, running sums and
// each summed term are stored as 8-byte reals, so factors reproduce the
// published tables digit for digit. Powers are exp(k * ln base), each taken once
// per rate and shared (PowerSeries::Shared); survival values are divided once per
// table (MortalityTable::deadWithin).
//
// The engine does not validate its inputs (the windows' field checks do),
// but it never reads outside a column, never loops without end, and never
// returns NaN or INF: a zero rate where it divides, or an age whose lx is 0,
// throws MathError with the runtime's message.
#pragma once

#include <array>
#include <initializer_list>
#include <span>

#include "core/mortality.h"

namespace arvale {

// l(x + t) / l(x); 0 when x + t >= 110.
double SurvivalRatio(const MortalityTable& table, int x, int t);

// The expected remaining lifetime of a life aged x, 0..109: the years lived after the first, the sum
// for a = x+1..109 of l(a) / l(x), plus one half (deaths come at mid-year on average). Not rounded;
// 0.5 at 109.
double LifeExpectancy(const MortalityTable& table, int x);

// Present value of 1 payable at the death of the last of the lives (1..10),
// ages 0..109, each year's deaths discounted to the end of the year and
// carried (1 + i/2) back for deaths spread through the year. Not rounded.
// The loop stops after the first year whose term is exactly 0, i.e. after
// 111 - (youngest age) years; `iterations`, when given, receives that count.
double RemainderFactor(const MortalityTable& table, std::span<const int> ages, double i,
                       int* iterations = nullptr);
double RemainderFactor(const MortalityTable& table, std::initializer_list<int> ages, double i,
                       int* iterations = nullptr);

// RemainderFactor of one life at every age 0..109 at the rate i (element x is the factor for age x),
// bit for bit, for a whole table at once: each year's discount is taken once for all ages.
std::array<double, kMortalityAges> SingleLifeRemainderFactors(const MortalityTable& table, double i);

// The same sum cut off after `term` years: the value of what falls in by the last death within the
// term (shorter-of-life-or-term trusts). Unrounded.
double RemainderFactorWithinTerm(const MortalityTable& table, std::span<const int> ages, double i,
                                 int term);

// 1 - Round(remainder, 5); exact to five decimals by construction.
double LifeEstateFactor(double remainder);

// (1 - remainder) / i with the unrounded remainder, rounded to 4 decimals.
double LifeAnnuityFactor(double remainder, double i);

// Value at the end of the year of m payments of 1/m made at the end of each
// period, sum for k = 1..m-1 of ((1+i)^(k/m) - 1) / m + 1, rounded to 4
// decimals; 1 for annual payments.
double EndOfPeriodAdjustment(double i, int m);

// The same for payments at the beginning of each period (k = 1..m), rounded
// to 4 decimals; 1 + i for annual payments.
double BeginningOfPeriodAdjustment(double i, int m);

// Round(annuity factor * adjustment, 4), both already rounded to 4 decimals.
double AdjustedAnnuityFactor(double annuity_factor, double adjustment);

// v^n, not rounded (1 for n = 0).
double TermRemainderFactor(double i, int n);

// 1 - v^n, not rounded.
double TermIncomeFactor(double i, int n);

// (1 - v^n) / i rounded to 4 decimals.
double TermAnnuityFactor(double i, int n);

// Present value of income of 1 a year that stops after n years or at the
// death of the life aged x, whichever comes first: 1 - v^n * P - Q with
// P = l(x+n)/l(x) (0 when x + n > 109) and Q the value of the remainder that
// falls in by death within the term. Not rounded; divide by i for the
// matching annuity factor.
double TermOrLifeIncomeFactor(const MortalityTable& table, int x, int n, double i);

}  // namespace arvale
