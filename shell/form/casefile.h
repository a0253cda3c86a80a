#pragma once
// Building blocks for a calculator's case-file layout: each turns one control (or a kept value)
// into a CaseField, so a layout reads as the list of its values:
//
//   caseFile.fields = {TextField(*this, "interestrate"), TextField(*this, "numberoflivesstring"),
//                      MoneyField(*this, "trustcontributiontext"),
//                      RadioField(*this, {{"termofyearsbutton", 1}, {"combobutton", 2}, {"lifebutton", 3}}),
//                      ValueField(m_)};

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/form/calculator.h"

namespace arvale::form {

// A number typed in a field: saved as the text read as a number (the runtime's conversion
// message when it is not one), opened in the shortest decimal form at the file's width.
CaseField TextField(CalculatorForm& form, std::string name);

// The same, opened with a fixed number of decimals ("%.1f" for a rate some windows show so).
CaseField FixedField(CalculatorForm& form, std::string name, int decimals);

// A money field: saves the kept amount, not the text; opening keeps the amount and shows "%m".
CaseField MoneyField(CalculatorForm& form, std::string name, int decimals = 2);

// A money field saved as the amount its text shows (windows that calculate from the text rather than
// the kept amount); opening keeps the amount and shows "%m".
CaseField MoneyTextField(CalculatorForm& form, std::string name, int decimals = 2);

// A radio group stored as a small code. Saving a group with no button checked stores 0; opening a
// value that is none of the codes leaves the group as it was.
CaseField RadioField(CalculatorForm& form, std::vector<std::pair<std::string, int>> codes);

// A drop-down list stored as a code per item text ("Weekly" -> 52); an unknown value leaves the
// selection as it was.
CaseField ItemField(CalculatorForm& form, std::string name, std::vector<std::pair<std::string, int>> codes);

// A working value the window keeps outside its controls.
CaseField ValueField(double& member);

// A check box stored as 1 (checked) or 2 (clear); opening any other value clears it.
CaseField CheckField(CalculatorForm& form, std::string name);

// A date picker, stored as its day serial; a damaged serial opens as the nearest date it can show.
CaseField DateField(CalculatorForm& form, std::string name);

// A whole-number field (term, number of lives, an age, a lag): saved as its number, an empty field
// as 0 (such a field is not used by the calculation that was made), opened in the general number
// format.
CaseField WholeNumberField(CalculatorForm& form, std::string name);

// Opening a stored code that is none of a group's choices (a frequency of 3, a table of 9): the file
// is refused with this, naming the group ("payment frequency").
[[noreturn]] void RefuseStoredChoice(const std::string& what, double v);

// Values a layout adds after its fixed ones: a file written before they were added stops before
// them (or after any whole number of them) and opens as it did, the rest keeping what they showed.
CaseFileTail AppendedFields(std::vector<CaseField> fields);

// A value saved as 0 and ignored on opening, for a window without that input.
CaseField UnusedCaseValue();

// The registered calculator a case file belongs to: the one whose extension the file carries, else
// the one whose code the file starts with at a width it reads (a case saved under another name
// still opens). Nothing when no calculator, or more than one, claims it.
std::optional<std::string> ClassForCaseFile(const std::string& path);

}  // namespace arvale::form
