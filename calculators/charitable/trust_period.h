#pragma once
// What the charitable remainder trust windows share beyond the common groups: the payment period
// (life or lives, a term of years, or the shorter of the two) with the controls it enables, lenient
// handling of a number-of-lives or age field that is momentarily empty, and the case-file value of a
// whole-number field.

#include <string>
#include <vector>

#include "shell/form/calculator.h"
#include "shell/form/groups.h"

namespace arvale::calculators {

enum class TrustPeriod { LifeOrLives, TermOfYears, ShorterOf };

class TrustPeriodGroup {
public:
    struct Options {
        std::string box = "periodbox";
        std::string caption = "Payment Period";
        std::string parent;
        int helpContext = 0;
        std::string term = "termstring";           // enabled for a term of years and for shorter-of
        std::string mortalityBox = "mortalitybox"; // enabled whenever lives are measured
        std::vector<std::string> lifeOnly{};        // further controls enabled whenever lives are measured
    };
    TrustPeriodGroup(form::CalculatorForm& form, form::LivesGroup& lives, Options options);

    // lifebutton "Life or Lives", termofyearsbutton "Term of Years", combobutton "Shorter of Life or
    // Term". A click marks the results stale and enables the controls of that period; leaving a
    // button enables them once more.
    void add();
    // The number of lives and the ages: an empty field is left alone until Calculate reads it (no
    // conversion message while the user retypes it), a number enables its ages as usual.
    void wireLives();

    void reset();  // life or lives
    TrustPeriod period() const;
    bool livesMeasured() const { return period() != TrustPeriod::TermOfYears; }
    bool setPeriod(int code);  // case-file code; false and no change for an unknown code
    int code() const;
    form::CaseField caseField();

    // Enables the controls of the checked period: the table group, the number of lives, the first N
    // ages (white) and the life-only controls while lives are measured; the term (white) while a term
    // applies; everything else disabled and silver.
    void apply();

private:
    int countForEnabling() const;
    form::CalculatorForm& form_;
    form::LivesGroup& lives_;
    Options options_;
};

// Blank or whitespace only.
bool IsBlank(const std::string& text);

// A whole-number field (term, number of lives, an age, the lag) in a case file: saved as its number,
// an empty field as 0 (such a field is not used by the calculation that was made), opened in the
// general number format.
form::CaseField WholeNumberField(form::CalculatorForm& form, std::string name);

}  // namespace arvale::calculators
