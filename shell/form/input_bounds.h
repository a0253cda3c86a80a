#pragma once
// What a planner could ever enter, in one place. Beyond these bounds an input is a slip of the
// keyboard (an exponent, a digit too many): Calculate refuses it by name rather than carry it into a
// figure no return could hold or no field could show. Windows with tighter rules of their own (the
// Section 7520 rate, ages, the payout limits) still apply them first.

namespace arvale::form {

// Amounts: under one trillion dollars. No estate, gift or trust comes near it, and every result
// built from such amounts still shows in whole digits.
inline constexpr double kMostAmount = 1e12;

// Any other number typed into a calculator (a percentage, a number of years or payments): under
// the same bound. Windows refuse narrower ranges where their rules set them.
inline constexpr double kMostNumber = 1e12;

// Percentages a window takes beside the Section 7520 rate (a fund's yield, a growth rate, a market
// rate of interest): at most 100 percent a year. A rate beyond it is a typing slip, not a plan.
inline constexpr double kMostPercent = 100;

// Results: money under one quadrillion dollars. Anything larger comes from inputs no plan has (a
// rate of thousands of percent over centuries) and would need an exponent to be shown: refused.
inline constexpr double kMostResult = 1e15;
inline constexpr const char* kResultTooLarge = "A result is too large to show: check the amounts and rates entered.";

}  // namespace arvale::form
