#pragma once
// What the windows that value a term of years cut short by death share: the single-month rate
// group, the term, one or two age fields, the table buttons, one or two results, and a case file of
// code, rate, the window's own order of term and ages, and the table. Each window adds its heading,
// toolbar, checks and formula.

#include <optional>
#include <string>
#include <vector>

#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

// The inputs every one of these calculations reads.
struct TermLivesInput {
    const MortalityTable* table = nullptr;
    double i = 0;           // the rate as a decimal
    int term = 0;           // whole years
    std::vector<int> ages;  // one or two
};

class TermLivesForm : public form::CalculatorForm {
public:
    struct AgeField {
        std::string name;   // "agestring", "agestring2"
        std::string label;  // "Age", "First Age"
    };
    struct Layout {
        std::string heading;                 // its lines joined by "\n"
        std::vector<form::ToolButton> toolbar;
        form::ChildMenu menu;
        std::vector<AgeField> ages;
        bool termFirst = true;               // the term before the ages on the window
        std::string focusAfterRate;          // where a retrieved rate sends the focus
        std::vector<form::ResultField> results;
        std::string clear = "BitBtn8";
        form::CaseFileLayout caseFile;       // extension, filter, code, message; the fields are added here
        bool rateOneDecimalInCaseFile = false;  // the rate opens with "%.1f"
        bool termBeforeAgesInCaseFile = true;
    };

protected:
    TermLivesForm(std::string className, std::string windowCaption, int helpTopic, Layout layout);

    // The inputs as Calculate reads them: the rate, the term (a negative one refused), the ages
    // (one outside 0..109 refused with the window's own age message), the window's table.
    std::optional<TermLivesInput> readInputs();
    // The age message this window gives when leaving an age field; empty = the field is accepted.
    virtual std::string ageMessage(int age) const;

    void hideMonthLabel() { rates_.hideMonthLabel(); }
    form::RateGroup& rates() { return rates_; }
    form::MortalityGroup& mortality() { return mortality_; }
    form::TermField& term() { return term_; }
    const Layout& layout() const { return layout_; }

    // Clear: the rate, the term and the ages to "0", the current table, no month label.
    void clearInputs();
    void afterCaseFileOpened() override { rates_.hideMonthLabel(); }

private:
    Layout layout_;
    form::RateGroup rates_;
    form::TermField term_;
    form::MortalityGroup mortality_;
};

}  // namespace arvale::calculators
