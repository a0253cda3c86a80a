/*
 * Builds one row per possible unknown (a button in the shared "unknown" radio group, its field
 * made solvable beside it, an optional "%" label). It then maps the checked button back to its
 * field and keeps only that button in the tab order.
 */
#include "calculators/finance/unknowns.h"

#include <utility>

namespace arvale::calculators {

void AddUnknownRow(form::Form& form, const UnknownButton& unknown, form::Control field, bool percentAfter) {
    // Copied before field is moved into the form, so the button and the label share the field's
    // parent.
    const std::string parent = field.parent;
    form::Control radio = form::Radio(unknown.button, unknown.caption, parent);
    radio.radioGroup = "unknown";
    form.add(std::move(radio));
    field.sameRow = true;
    field.solvable = true;
    form.add(std::move(field));
    if (!percentAfter) return;
    form::Control percent = form::Label("percentlabel", "%", parent);
    percent.sameRow = true;
    form.add(std::move(percent));
}

std::string CheckedUnknown(const form::Form& form, std::span<const UnknownButton> buttons) {
    for (const UnknownButton& b : buttons)
        if (form[b.button].checked) return b.field;
    return buttons.back().field;
}

void TabStopAtChecked(form::Form& form, std::span<const UnknownButton> buttons) {
    for (const UnknownButton& b : buttons) form[b.button].tabStop = form[b.button].checked;
}

}  // namespace arvale::calculators
