#pragma once
// Grantor retained annuity trust: the gift made when a grantor keeps an annuity (level or growing
// by up to 20 percent a year) for a term of years, valued as a term certain or, with mortality,
// for the shorter of the term and the grantor's life, optionally limited to what the trust can pay
// before it runs dry (Rev. Rul. 77-454); the annuity that zeroes out the gift, the trust's value at
// the end of the term at an assumed growth rate, and a year-by-year projection.

#include <optional>
#include <string>
#include <vector>

#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct GratInput {
    double i = 0;                 // the rate as a decimal
    int term = 0;                 // n, whole years, at least 1
    double increase = 0;          // r, the yearly increase as a fraction
    double transfer = 0;          // T
    double annuity = 0;           // A, the first year's annuity
    double growth = 0;            // g, as a fraction
    const MortalityTable* table = nullptr;  // with mortality only
    int age = 0;                  // x, with mortality only
    bool exhaustion = false;      // limit the value to what the trust can pay (with mortality)
};

struct GratYear {
    double opening = 0, growth = 0, payment = 0, closing = 0;
};

struct GratResults {
    double factor = 0;         // F over the full term, rounded to 4 decimals
    double annuityValue = 0;   // V, never above T
    double taxableGift = 0;    // T - V, never below 0
    double zeroOut = 0;        // T / (the term-certain factor)
    double endValue = 0;       // the trust after n years at g, never below 0
    std::vector<GratYear> years;  // the projection, year 1 .. n
};

// The annuity factor over k years: term certain, or with mortality for the life aged x (each
// year's increase valued as a level annuity deferred j years). Rounded to 4 decimals.
double GratTermCertainFactor(double i, double increase, int years);
double GratMortalityFactor(const MortalityTable& table, int age, double i, double increase, int years);

// Everything Calculate shows. The term must be at least 1 and the rate above 0.
GratResults Grat(const GratInput& in);

class Tform17 : public form::CalculatorForm {
public:
    Tform17();

private:
    void calcbuttonClick();
    void clearbuttonClick();
    void mortalitybuttonClick();
    void applyMortalityOption();
    void fillGrid(const GratResults& r, int term);
    void reportValues(form::ReportValues& v) override;
    void afterCaseFileOpened() override;

    form::RateGroup rates_;
    form::MortalityGroup mortality_;
    int age_ = 0;  // the age last read while the mortality option was on
};

}  // namespace arvale::calculators
