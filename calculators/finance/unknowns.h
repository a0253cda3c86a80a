#pragma once
// The radio buttons of a window solved for whichever figure the user marks unknown (the loan and the
// two time-value windows), each with the field it marks.

#include <span>
#include <string>

#include "shell/form/form.h"

namespace arvale::calculators {

struct UnknownButton {
    const char* button;
    const char* caption;
    const char* field;
};

// The button, and beside it its field (made solvable), then a "%" after a rate's field: one row of
// a window whose fields each stand beside the button that makes them the unknown.
void AddUnknownRow(form::Form& form, const UnknownButton& unknown, form::Control field, bool percentAfter);

// The field of the checked button; the last one's when, against the rules, none is checked.
std::string CheckedUnknown(const form::Form& form, std::span<const UnknownButton> buttons);

// The group is one stop in the tab order, at the checked button, so Tab and Enter go from field to
// field rather than through every button.
void TabStopAtChecked(form::Form& form, std::span<const UnknownButton> buttons);

}  // namespace arvale::calculators
