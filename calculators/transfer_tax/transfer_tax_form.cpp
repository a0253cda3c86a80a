/*
 * Fills year lists, adds percentage fields with a "%" label beside them, and converts between the
 * typed number of percent and the fraction a case file stores. PercentField reads the text divided
 * by 100 and writes values back through PercentText, which picks the fewest decimals that read
 * back to the stored fraction.
 */
#include "calculators/transfer_tax/transfer_tax_form.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/real48.h"

namespace arvale::calculators {

void SetYearItems(form::CalculatorForm& form, const std::string& name, int first, int last) {
    form::Control& list = form[name];
    list.items.clear();
    for (int y = first; y <= last; ++y) list.items.push_back(std::to_string(y));
    const auto it = std::find(list.items.begin(), list.items.end(), list.text);
    // When the typed text is not one of the new years, itemIndex is -1 and the text stays with no
    // item selected.
    list.itemIndex = it == list.items.end() ? -1 : static_cast<int>(it - list.items.begin());
}

void AddPercentField(form::CalculatorForm& form, const std::string& name, const std::string& label,
                     const std::string& parent) {
    form::Control field = form::Edit(name, label, parent);
    field.text.assign(1, '0');  // (assigning the literal trips a false -Wrestrict in GCC 12)
    form.add(std::move(field));
    form::Control percent = form::Label(name + "percent", "%", parent);
    percent.sameRow = true;
    form.add(std::move(percent));
}

std::string PercentText(double fraction, bool real48) {
    // At 6-byte width two values count as equal when they encode to the same real, so shorter
    // texts can match.
    const auto same = [real48](double a, double b) { return real48 ? EncodeReal48(a) == EncodeReal48(b) : a == b; };
    for (int decimals = 0; decimals <= 12; ++decimals) {
        const std::string text = FormatFixed(fraction * 100, decimals);
        if (same(StrToFloat(text) / 100, fraction)) return text;
    }
    // If no count of 0 to 12 decimals reads back exactly, the general format is used.
    return FormatGeneral(fraction * 100);
}

form::CaseField PercentField(form::CalculatorForm& form, const std::string& name) {
    // Both lambdas capture the form by reference, so the case field must not outlive it.
    return {[&form, name] { return StrToFloat(form[name].text) / 100; },
            [&form, name](double v) {
                form.setText(name, PercentText(v, form.caseFile.width == form::CaseWidth::Real48));
            }};
}

}  // namespace arvale::calculators
