#pragma once
// What the estate and gift tax windows share beyond the tax tables: year lists that run to the
// current year, percentage fields kept as fractions in case files, and the refusals of amounts no
// tax computation can take.

#include <string>

#include "shell/form/calculator.h"

namespace arvale::calculators {

inline constexpr const char* kEnterZeroOrMore = "Enter an amount of zero or more.";
inline constexpr const char* kEnterPercentZeroOrMore = "Enter a percentage of zero or more.";

// The items of a year list, first .. last; the text typed in it stays.
void SetYearItems(form::CalculatorForm& form, const std::string& name, int first, int last);

// A percentage typed as a number of percent, with "%" after it; "0" at start.
void AddPercentField(form::CalculatorForm& form, const std::string& name, const std::string& label,
                     const std::string& parent);

// A percentage field stored as a fraction (50 percent as 0.5) and shown again in its shortest form.
form::CaseField PercentField(form::CalculatorForm& form, const std::string& name);

// The shortest percentage text whose fraction reads back to the stored value at the file's width
// (a 6-byte 0.3333 shows "33.33").
std::string PercentText(double fraction, bool real48);

}  // namespace arvale::calculators
