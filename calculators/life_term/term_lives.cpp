/*
 * Builds the shared window for term-of-years calculations cut short by death from a Layout: the
 * rate group, the term, the age fields and the table buttons. The layout decides whether the term
 * comes before or after the ages, separately for the screen and for the case file. readInputs
 * turns the fields into a TermLivesInput or refuses the first bad value, and clearInputs resets
 * them.
 */
#include "calculators/life_term/term_lives.h"

#include <utility>

#include "core/numbers.h"
#include "shell/form/casefile.h"

namespace arvale::calculators {

TermLivesForm::TermLivesForm(std::string className, std::string windowCaption, int helpTopic, Layout layout)
    : CalculatorForm(std::move(className), std::move(windowCaption), helpTopic),
      layout_(std::move(layout)),
      rates_(*this),
      term_(*this, {.parent = "assumptionsbox"}),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25}) {
    addFrame(layout_.heading, layout_.toolbar, layout_.menu);

    add(form::Group("assumptionsbox", "Assumptions"));
    rates_.add({.parent = "assumptionsbox",
                .firstInputAfterRate = layout_.focusAfterRate,
                .checkTable = [this](int code) { mortality_.checkTableForCode(code); }});
    // Each age field marks the results stale on every change and checks itself on exit. The check
    // calls the virtual ageMessage when the event fires, after construction, so a derived window's
    // own message applies.
    const auto addAges = [this] {
        for (const AgeField& a : layout_.ages) {
            form::Control age = form::Edit(a.name, a.label, "assumptionsbox", 3, 20);
            age.text = std::string(1, '0');  // (assigning the literal trips a false -Wrestrict in GCC 12)
            age.ageField = true;
            add(std::move(age));
            on(a.name + "Change", [this] { MarkResultsStale(); });
            const std::string name = a.name;
            on(a.name + "Exit", [this, name] {
                if (form::IsBlank((*this)[name].text)) return;
                const std::string message = ageMessage(StrToInt((*this)[name].text));
                if (message.empty()) return;
                error(message);
                setFocus(name);
            });
        }
    };
    if (!layout_.termFirst) addAges();
    term_.add();
    if (layout_.termFirst) addAges();
    mortality_.add();

    addResults(layout_.results, {.clear = layout_.clear});

    caseFile = layout_.caseFile;
    // Every window of this kind stores its numbers at the same width, whatever its layout says.
    caseFile.width = form::CaseWidth::DoubleOrOlderReal48;
    caseFile.fields.push_back(layout_.rateOneDecimalInCaseFile ? form::FixedField(*this, "interestrate", 1)
                                                               : form::TextField(*this, "interestrate"));
    const auto storeAges = [this] {
        for (const AgeField& a : layout_.ages) caseFile.fields.push_back(form::TextField(*this, a.name));
    };
    if (!layout_.termBeforeAgesInCaseFile) storeAges();
    caseFile.fields.push_back(form::TextField(*this, term_.name()));
    if (layout_.termBeforeAgesInCaseFile) storeAges();
    caseFile.fields.push_back(mortality_.caseField());

    on("FormCreate", [this] {
        rates_.create();
        mortality_.reset();
    });
    on("FormActivate", [this] { rates_.activate(); });
    on(layout_.clear + "Click", [this] { clearInputs(); });
}

// The base refuses only ages of 110 and up. A negative age gets no message here, so readInputs
// falls back to "Minimum Age = 0!" for it.
std::string TermLivesForm::ageMessage(int age) const { return age >= 110 ? "Maximum Age = 109!" : ""; }

// The term is read first, so a refused term returns before any age is looked at. Ages are
// collected in layout order, so ages[0] is the first listed field.
std::optional<TermLivesInput> TermLivesForm::readInputs() {
    TermLivesInput in;
    in.table = &mortality_.table();
    in.i = rates_.rate() / 100;
    const std::optional<int> years = term_.readChecked();
    if (!years) return std::nullopt;
    in.term = *years;
    for (const AgeField& a : layout_.ages) {
        const int age = StrToInt((*this)[a.name].text);
        // The table has no lives outside 0..109: such an age (from a case file, or typed and
        // calculated past its check) is refused as leaving the field refuses it.
        if (age < 0 || age > 109) {
            const std::string message = ageMessage(age);
            refuse(a.name, message.empty() ? "Minimum Age = 0!" : message);
            return std::nullopt;
        }
        in.ages.push_back(age);
    }
    return in;
}

void TermLivesForm::clearInputs() {
    setText("interestrate", "0");
    setText(term_.name(), "0");
    for (const AgeField& a : layout_.ages) setText(a.name, "0");
    mortality_.reset();
    rates_.hideMonthLabel();
    setFocus(firstInput);
}

}  // namespace arvale::calculators
