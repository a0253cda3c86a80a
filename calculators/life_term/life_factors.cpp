/*
 * Computes the life estate, remainder and annuity factors for the ages of one or more lives, and
 * runs the window that gathers them. Calculate reads the rate, the count of lives and every age
 * field, checks the first n ages, hands only those to LifeFactors and writes five results. The
 * count from the last successful calculation is kept so the report lists just the ages that were
 * used. The case file holds the rate, the count, every age field whether used or not, the
 * frequency and the table, in that order.
 */
#include "calculators/life_term/life_factors.h"

#include <string>
#include <vector>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

// The remainder is computed once and kept unrounded for the life estate and annuity factors. Only
// the stored copy is rounded to 5 places, so the other factors do not inherit that rounding. The
// adjusted annuity is built from the annuity and adjustment as stored.
LifeFactorResults LifeFactors(const MortalityTable& table, std::span<const int> ages, double i, int m) {
    const double remainder = RemainderFactor(table, ages, i);
    LifeFactorResults r;
    r.remainder = Round(remainder, 5);
    r.lifeEstate = LifeEstateFactor(remainder);
    r.annuity = LifeAnnuityFactor(remainder, i);  // from the unrounded remainder
    r.adjustment = EndOfPeriodAdjustment(i, m);
    r.adjustedAnnuity = AdjustedAnnuityFactor(r.annuity, r.adjustment);
    return r;
}

namespace {

constexpr const char* kMaxLives = "Maximum Number of Lives = 10";

form::LivesGroup::Options LivesOptions() {
    form::LivesGroup::Options o;
    o.parent = "livespanel";  // a grid of its own, so the ages line up two a row
    o.agesPerRow = 2;
    o.helpContext = 20;
    o.tooManyOnChange = kMaxLives;
    return o;
}

}  // namespace

TForm1::TForm1()
    : CalculatorForm("TForm1", "Factors for a Life or Lives", 11),
      rates_(*this),
      lives_(*this, LivesOptions()),
      frequency_(*this, {.parent = "assumptionsbox", .helpContext = 30}),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25}) {
    addFrame("FACTORS FOR A LIFE OR LIVES", form::StandardToolbar(), {.helpGroup = 5});

    add(form::Group("assumptionsbox", "Assumptions"));
    rates_.add({
        .parent = "assumptionsbox",
        .firstInputAfterRate = "numberoflivesstring",
        .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
    });
    add(form::Panel("livespanel", "assumptionsbox"));
    lives_.add();
    frequency_.add();
    mortality_.add();
    (*this)["mortalitybox"].sameRow = true;

    addResults({{"lifeestateanswerstring", "Life Estate", 13},
                {"remainderanswerstring", "Remainder", 16},
                {"annuityanswerstring", "Annuity Factor", 15},
                {"annuityadjustmentanswerstring", "Annuity Adjustment", 17},
                {"adjustedannuityanswerstring", "Adjusted Annuity", 19}});

    caseFile = {
        .extension = "qv2",
        .filter = "Life Factors|*.qv2",
        .code = 100,
        .width = form::CaseWidth::DoubleOrOlderReal48,
        .wrongCodeMessage = "Wrong input for life factors",
    };
    caseFile.fields.push_back(form::TextField(*this, "interestrate"));
    caseFile.fields.push_back(lives_.countField());
    // There is one field per age box, not one per life, so every file has the same number of age
    // fields whatever count it holds.
    for (int k = 1; k <= lives_.ageCount(); ++k) caseFile.fields.push_back(lives_.ageField(k));
    caseFile.fields.push_back(frequency_.caseField());
    caseFile.fields.push_back(mortality_.caseField());
    reportTemplate = "lifefactors";

    on("FormCreate", [this] { FormCreate(); });
    on("FormActivate", [this] { FormActivate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { BitBtn8Click(); });
}

void TForm1::FormCreate() {
    rates_.create();
    mortality_.reset();
    frequency_.reset();
}

void TForm1::FormActivate() {
    rates_.activate();
    setFocus(firstInput);
    (*this)[calcButton].caption = form::kCalculateCaption;
}

void TForm1::calcbuttonClick() {
    const MortalityTable& table = mortality_.table();
    // The rate is entered as a percent: 5.2 becomes 0.052.
    const double i = rates_.rate() / 100;
    const int n = lives_.readLives();
    std::vector<int> ages;
    for (int k = 1; k <= lives_.ageCount(); ++k) ages.push_back(lives_.readAge(k));  // all are read, n used
    // The field checks again, for values that reach Calculate unchecked (a case file, a field typed
    // and Calculate pressed through another route).
    if (!lives_.readCheckedAges(n)) return;

    // Only the first n ages reach the calculation. With n = 2 and ten boxes, boxes 3 to 10 are
    // ignored even if they are filled.
    const LifeFactorResults r = LifeFactors(table, std::span<const int>(ages).first(static_cast<std::size_t>(n)), i,
                                            frequency_.m());
    form::ResultWriter(*this)
        .fixed("lifeestateanswerstring", r.lifeEstate, 5)
        .fixed("remainderanswerstring", r.remainder, 5)
        .fixed("annuityanswerstring", r.annuity, 4)
        .fixed("annuityadjustmentanswerstring", r.adjustment, 4)
        .fixed("adjustedannuityanswerstring", r.adjustedAnnuity, 4)
        .commit();
    // This is set only once the calculation gets this far, so a refused input leaves the report on
    // the previous lives.
    calculatedLives_ = n;
    setFocus(firstInput);
}

// Clear sets the rate to "0.0", the count to one life and every age to "0", and resets the
// frequency and the table.
void TForm1::BitBtn8Click() {
    setText("interestrate", "0.0");
    setText(lives_.countName(), "1");
    for (int k = 1; k <= lives_.ageCount(); ++k) setText(lives_.ageName(k), "0");
    rates_.hideMonthLabel();
    frequency_.reset();
    mortality_.reset();
    setFocus(firstInput);
}

void TForm1::reportValues(form::ReportValues& v) {
    v.fields({{"interest", "interestrate"},
              {"numberoflives", lives_.countName()},
              {"lifeestate", "lifeestateanswerstring"},
              {"remainder", "remainderanswerstring"},
              {"annuity", "annuityanswerstring"},
              {"adjustment", "annuityadjustmentanswerstring"},
              {"adjustedannuity", "adjustedannuityanswerstring"}});
    v.set("frequency", frequency_.word())
        .set("agelabel", calculatedLives_ == 1 ? "Age:" : "Ages:")
        .set("mortalitytable", mortality_.tableName());
    // Age 1 is always printed; the others are printed only up to the last calculated count. With
    // calculatedLives_ = 3, ages 1 to 3 carry their box text and the rest print empty.
    for (int k = 1; k <= lives_.ageCount(); ++k)
        v.set("age" + std::to_string(k), k == 1 || k <= calculatedLives_ ? (*this)[lives_.ageName(k)].text : "");
}

ARVALE_REGISTER_WINDOW(TForm1, "Life1");

}  // namespace arvale::calculators
