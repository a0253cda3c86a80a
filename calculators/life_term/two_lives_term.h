#pragma once
// Income (and the matching annuity) for a term of years that ends earlier at the first, or at the
// second, death of two persons.

#include "calculators/life_term/term_lives.h"

namespace arvale::calculators {

struct TwoLivesTermResults {
    double income = 0;   // not rounded
    double annuity = 0;  // rounded to 4 decimals
};

// Until the first of the two dies: 1 - (R_x + R_y - R_last), where each R is the value of 1 due at
// that death or at the end of the term, whichever comes first. A zero rate is the runtime's
// division fault.
TwoLivesTermResults TermOrFirstDeath(const MortalityTable& table, int x, int y, int term, double i);

// Until the second of the two dies: 1 - R_last, with the term's discount and the probabilities of
// dying within it taken to six decimals, as the published worksheets do.
TwoLivesTermResults TermOrSecondDeath(const MortalityTable& table, int x, int y, int term, double i);

class TwoLivesTermForm : public TermLivesForm {
protected:
    TwoLivesTermForm(std::string className, std::string windowCaption, int helpTopic, Layout layout, bool second);

private:
    void calcbuttonClick();
    void reportValues(form::ReportValues& v) override;
    bool second_;
};

class Tform15 : public TwoLivesTermForm {
public:
    Tform15();
};

class Tform16 : public TwoLivesTermForm {
public:
    Tform16();
};

}  // namespace arvale::calculators
