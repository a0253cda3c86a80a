#pragma once
// What the charitable remainder trust windows share beyond the common groups: the payment period
// (life or lives, a term of years, or the shorter of the two) with the controls it enables, the
// term field, lenient handling of a number-of-lives or age field that is momentarily empty, what
// Calculate reads and refuses for the period, the report's lives and term, and the case-file value
// of a whole-number field.

#include <optional>
#include <string>
#include <vector>

#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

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
    TrustPeriodGroup(const TrustPeriodGroup&) = delete;
    TrustPeriodGroup& operator=(const TrustPeriodGroup&) = delete;

    // lifebutton "Life or Lives", termofyearsbutton "Term of Years", combobutton "Shorter of Life or
    // Term". A click marks the results stale and enables the controls of that period; leaving a
    // button enables them once more.
    void add();
    // The number of lives and the ages: an empty field is left alone until Calculate reads it (no
    // conversion message while the user retypes it), a number enables its ages as usual.
    void wireLives();
    // The term field (options.term, "Length of Term", 0, disabled until a term applies): a change
    // marks the results stale, leaving it with more than 20 years says "May not exceed 20 years!"
    // and keeps the focus there (an empty field is left alone until Calculate reads it).
    void addTerm();

    // What Calculate reads for the checked period, and only that: a term of years reads no ages, a
    // life no term. The lives are refused as LivesGroup::readCheckedAges refuses them, a negative
    // term with "Minimum Term = 0!" (message and focus); nullopt once refused.
    struct Measures {
        int lives = 0;  // 0 when no lives are measured
        std::vector<int> ages;
        int term = 0;
    };
    std::optional<Measures> readChecked();

    // What every trust calculation reads first, in this order: a rate still being chosen is applied,
    // the window's own table is taken when lives are measured, the rate is read, then the measures
    // of the period. nullopt when one of them stopped the calculation (its message has been shown).
    struct Start {
        TrustPeriod period;
        double i = 0;  // the rate as a decimal
        Measures measures;
        const MortalityTable* table = nullptr;  // the window's table, when lives are measured
    };
    std::optional<Start> startCalculation(form::RateGroup& rates, form::MortalityGroup& mortality);

    // The report's "heading" ("<trust> for a Life or Lives", "... for a Term of Years", "... for
    // Shorter of a Life or Lives or a Term of Years"), "agelabel", "term" and "age1".."ageN" for a
    // calculation made for `calculated` with `lives` lives: "N/A" for what that period does not use,
    // ages beyond the lives empty.
    void reportValues(form::ReportValues& values, const std::string& trust, TrustPeriod calculated, int lives) const;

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
    form::TermField term_;
};

}  // namespace arvale::calculators
