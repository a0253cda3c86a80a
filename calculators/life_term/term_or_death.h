#pragma once
// A term of years cut short by the death of one person: the income (and annuity) that stops at the
// end of the term or at the earlier death, and the reversion, 1 due at the death if it comes within
// the term.

#include "calculators/life_term/term_lives.h"

namespace arvale::calculators {

struct TermOrDeathResults {
    double income = 0;   // not rounded
    double annuity = 0;  // income / i, not rounded
};

// Income for n years or until the prior death of the person aged x. A zero rate is the runtime's
// division fault.
TermOrDeathResults TermOrPriorDeath(const MortalityTable& table, int age, int term, double i);

// 1 due at the death of the person aged x if it comes within n years. Not rounded; a zero rate
// needs no division.
double Reversion(const MortalityTable& table, int age, int term, double i);

class Tform5 : public TermLivesForm {
public:
    Tform5();

private:
    void calcbuttonClick();
    void reportValues(form::ReportValues& v) override;
    std::string ageMessage(int age) const override;
};

class Tform7 : public TermLivesForm {
public:
    Tform7();

private:
    void calcbuttonClick();
    void reportValues(form::ReportValues& v) override;
    std::string ageMessage(int age) const override;
};

}  // namespace arvale::calculators
