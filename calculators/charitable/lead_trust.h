#pragma once
// What the two lead trust windows share: their one measuring life, an age field that pastes the
// nearest age on a double click, says "Maximum Age = 109!" when left above 109, and is read by
// Calculate with the same refusals.

#include <optional>
#include <string>

#include "shell/form/calculator.h"

namespace arvale::calculators {

inline constexpr const char* kLeadAge = "agestring1";

// Declares the age field ("Age", at most 3 characters, "0") and wires its Change and Exit handlers.
void AddLeadAge(form::CalculatorForm& form, const std::string& parent, int helpContext = 0);

// Calculate's reading of the age: the runtime's conversion message for text that is not a whole
// number; an age below 0 or above 109 refused with its message and the focus on the field.
std::optional<int> ReadLeadAge(form::CalculatorForm& form);

// Enabled and white, or disabled and silver.
void EnableField(form::Control& field, bool on);

}  // namespace arvale::calculators
