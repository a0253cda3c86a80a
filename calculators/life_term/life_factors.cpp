#include "calculators/life_term/life_factors.h"

#include <map>
#include <string>
#include <vector>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"
#include "shell/report/report.h"

namespace arvale::calculators {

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
    for (int k = 2; k <= lives_.ageCount(); k += 2) (*this)[lives_.ageName(k)].sameRow = true;  // two ages a row
    frequency_.add();
    mortality_.add();
    (*this)["mortalitybox"].sameRow = true;

    form::Control results = form::Group("resultsbox", "Results");
    results.sameRow = true;
    add(std::move(results));
    add(form::Result("lifeestateanswerstring", "Life Estate", "resultsbox", 13));
    add(form::Result("remainderanswerstring", "Remainder", "resultsbox", 16));
    add(form::Result("annuityanswerstring", "Annuity Factor", "resultsbox", 15));
    add(form::Result("annuityadjustmentanswerstring", "Annuity Adjustment", "resultsbox", 17));
    add(form::Result("adjustedannuityanswerstring", "Adjusted Annuity", "resultsbox", 19));
    add(form::Button("calcbutton", form::kCalculateCaption, "resultsbox"));
    form::Control clear = form::Button("BitBtn8", "C&lear", "resultsbox");
    clear.sameRow = true;
    add(std::move(clear));

    caseFile = {
        .extension = "qv2",
        .filter = "Life Factors|*.qv2",
        .code = 100,
        .width = form::CaseWidth::DoubleOrOlderReal48,
        .wrongCodeMessage = "Wrong input for life factors",
    };
    caseFile.fields.push_back(form::TextField(*this, "interestrate"));
    caseFile.fields.push_back(lives_.countField());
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
    (*this)[calcButton].caption = form::kCalculateCaption;  // checking the defaults is no change of the user's
    setFocus(firstInput);
}

void TForm1::FormActivate() {
    setItemIndex("Monthpicker", 0);
    setFocus(firstInput);
    (*this)[calcButton].caption = form::kCalculateCaption;
}

void TForm1::calcbuttonClick() {
    const MortalityTable& table = mortality_.table();
    const double i = rates_.rate() / 100;
    const int n = lives_.readLives();
    std::vector<int> ages;
    for (int k = 1; k <= lives_.ageCount(); ++k) ages.push_back(lives_.readAge(k));  // all are read, n used
    // The field checks again, for values that reach Calculate unchecked (a case file, a field typed
    // and Calculate pressed through another route).
    if (!lives_.readCheckedAges(n)) return;

    const LifeFactorResults r = LifeFactors(table, std::span<const int>(ages).first(static_cast<std::size_t>(n)), i,
                                            frequency_.m());
    form::ResultWriter(*this)
        .fixed("lifeestateanswerstring", r.lifeEstate, 5)
        .fixed("remainderanswerstring", r.remainder, 5)
        .fixed("annuityanswerstring", r.annuity, 4)
        .fixed("annuityadjustmentanswerstring", r.adjustment, 4)
        .fixed("adjustedannuityanswerstring", r.adjustedAnnuity, 4)
        .commit();
    calculatedLives_ = n;
    setFocus(firstInput);
}

void TForm1::BitBtn8Click() {
    setText("interestrate", "0.0");
    setText(lives_.countName(), "1");
    for (int k = 1; k <= lives_.ageCount(); ++k) setText(lives_.ageName(k), "0");
    rates_.hideMonthLabel();
    frequency_.reset();
    mortality_.reset();
    setFocus(firstInput);
}

std::optional<std::string> TForm1::frxReport1GetValue(const std::string& name) {
    const auto text = [this](const std::string& control) { return (*this)[control].text; };
    std::map<std::string, std::string> values = {
        {"interest", text("interestrate")},
        {"frequency", frequency_.word()},
        {"numberoflives", text(lives_.countName())},
        {"agelabel", calculatedLives_ == 1 ? "Age:" : "Ages:"},
        {"lifeestate", text("lifeestateanswerstring")},
        {"remainder", text("remainderanswerstring")},
        {"annuity", text("annuityanswerstring")},
        {"adjustment", text("annuityadjustmentanswerstring")},
        {"adjustedannuity", text("adjustedannuityanswerstring")},
    };
    for (int k = 1; k <= lives_.ageCount(); ++k)
        values["age" + std::to_string(k)] = k == 1 || k <= calculatedLives_ ? text(lives_.ageName(k)) : "";
    return report::ValueTable(std::move(values))(name);
}

ARVALE_REGISTER_WINDOW(TForm1, "Life1");

}  // namespace arvale::calculators
