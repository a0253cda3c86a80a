#include "calculators/charitable/lead_trust.h"

#include "core/numbers.h"

namespace arvale::calculators {

namespace {
constexpr const char* kMaximumAge = "Maximum Age = 109!";
}  // namespace

void AddLeadAge(form::CalculatorForm& form, const std::string& parent, int helpContext) {
    form::Control age = form::Edit(kLeadAge, "Age", parent, 3, helpContext);
    age.text.assign(1, '0');  // (assigning the literal trips a false -Wrestrict in GCC 12)
    age.ageField = true;
    form.add(std::move(age));
    form.on(std::string(kLeadAge) + "Change", [&form] { form.MarkResultsStale(); });
    form.on(std::string(kLeadAge) + "Exit", [&form] {
        const std::string& text = form[kLeadAge].text;
        if (form::IsBlank(text)) return;  // retyped later; Calculate reads it
        if (StrToInt(text) > 109) {
            form.error(kMaximumAge);
            form.setFocus(kLeadAge);
        }
    });
}

std::optional<int> ReadLeadAge(form::CalculatorForm& form) {
    const int age = StrToInt(form[kLeadAge].text);
    // A case file or a field not yet left can bring an age the check on leaving never saw.
    if (age > 109) return form.refuse(kLeadAge, kMaximumAge), std::nullopt;
    if (age < 0) return form.refuse(kLeadAge, "Minimum Age = 0!"), std::nullopt;
    return age;
}

void EnableField(form::Control& field, bool on) {
    field.enabled = on;
    field.colour = on ? form::colour::White : form::colour::Silver;
}

}  // namespace arvale::calculators
