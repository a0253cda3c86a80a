/*
 * Computes the term-of-years income, remainder and annuity factors, with the annuity adjusted for
 * m payments a year at the start or end of each period, and runs the window for them. Calculate
 * reads the rate and a checked term, returns early if the term is refused, and writes the five
 * results. The timing used is remembered for the report. The case file stores the rate, the term,
 * the frequency and the timing code, in that order.
 */
#include "calculators/life_term/term_factors.h"

#include <string>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

// The adjustment is picked by timing. The adjusted annuity is the product of the two stored
// values, taken in long double and passed through Checked. For example, an annuity of 7.7217 and
// an adjustment of 1.0188 give 7.86687, shown as 7.8669.
TermFactorResults TermFactors(double i, int years, int m, bool atBeginning) {
    TermFactorResults r;
    r.remainder = TermRemainderFactor(i, years);
    r.term = TermIncomeFactor(i, years);
    r.annuity = TermAnnuityFactor(i, years);
    r.adjustment = atBeginning ? BeginningOfPeriodAdjustment(i, m) : EndOfPeriodAdjustment(i, m);
    r.adjustedAnnuity = Checked(static_cast<double>(static_cast<long double>(r.annuity) * r.adjustment));
    return r;
}

namespace {

constexpr int kBeginningCode = 1;  // case-file codes of the timing
constexpr int kEndCode = 2;

}  // namespace

Ttermform::Ttermform()
    : CalculatorForm("Ttermform", "Term of Years Factors", 12),
      rates_(*this),
      frequency_(*this, {.parent = "assumptionsbox", .helpContext = 30}),
      timing_(*this, {.names = form::TimingButtons::Names::EndPeriod,
                      .endCaption = "E&nd of period",
                      .beginningCaption = "&Beginning of Period",
                      .caption = "Annuity Payable At",
                      .parent = "assumptionsbox",
                      .helpContext = 30}),
      term_(*this, {.name = "termlength", .parent = "assumptionsbox"}) {
    helpFile = "arvale2013.chm";
    addFrame("FACTORS FOR A TERM OF YEARS",
             {
                 {"BitBtn1", form::FrameAction::Open, "Open File"},
                 {"BitBtn2", form::FrameAction::Save, "Save File"},
                 {"BitBtn3", form::FrameAction::Preview, "Preview and Print File"},
                 {"BitBtn6", form::FrameAction::Calculator, "Calculator"},
                 {"BitBtn4", form::FrameAction::RatesPage, "7520 Rates"},
             },
             {.previewCaption = "&Preview and print"});

    add(form::Group("assumptionsbox", "Assumptions"));
    rates_.add({.parent = "assumptionsbox", .firstInputAfterRate = "termlength"});
    term_.add();
    frequency_.add();
    timing_.add();
    (*this)["timingbox"].sameRow = true;

    addResults({{"termanswer", "Term Factor", 21},
                {"remainderanswer", "Remainder Factor", 26},
                {"annuityanswer", "Annuity Factor", 15},
                {"adjustmentanswer", "Annuity Adjustment", 17},
                {"adjustedanswer", "Adjusted Annuity ", 19}},
               {.clear = "clearbutton", .clearCaption = "&Clear"});

    caseFile = {
        .extension = "qv1",
        .filter = "Term Factors|*.qv1",
        .code = 3,
        .width = form::CaseWidth::DoubleOrOlderReal48,
        .wrongCodeMessage = "Wrong input for term of years factors",
    };
    caseFile.fields = {
        form::TextField(*this, "interestrate"),
        form::TextField(*this, term_.name()),
        frequency_.caseField(),
        // Any stored timing but "beginning" opens as end of period.
        {[this] { return double(timing_.atBeginning() ? kBeginningCode : kEndCode); },
         [this](double v) { timing_.setAtBeginning(v == kBeginningCode); }},
    };
    reportTemplate = "termfactors";

    on("FormCreate", [this] { FormCreate(); });
    on("FormActivate", [this] { FormActivate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
}

void Ttermform::FormCreate() {
    rates_.create();
    frequency_.reset();
}

// The frequency is reset each time the window is activated, so a choice made earlier does not
// survive a return to the window.
void Ttermform::FormActivate() {
    frequency_.reset();
    rates_.activate();
}

void Ttermform::calcbuttonClick() {
    const double i = rates_.rate() / 100;
    const std::optional<int> years = term_.readChecked();
    if (!years) return;
    const bool atBeginning = timing_.atBeginning();
    // checkedM supplies the payments per year. The term has already been checked, and a refused
    // term leaves the earlier results on screen.
    const TermFactorResults r = TermFactors(i, *years, frequency_.checkedM(), atBeginning);
    form::ResultWriter(*this)
        .fixed("termanswer", r.term, 6)
        .fixed("remainderanswer", r.remainder, 6)
        .general("annuityanswer", r.annuity)
        .general("adjustmentanswer", r.adjustment)
        .fixed("adjustedanswer", r.adjustedAnnuity, 4)
        .commit();
    for (const char* name : {"termanswer", "remainderanswer", "annuityanswer", "adjustmentanswer", "adjustedanswer"})
        (*this)[name].fontColour = form::colour::Black;
    // This is kept only after a successful write, so the report names the timing of the results on
    // screen even if the buttons have changed since.
    calculatedAtBeginning_ = atBeginning;
    setFocus(firstInput);
}

// Clear zeroes the rate and term, resets timing and frequency, and disables the Save File button
// (BitBtn2).
void Ttermform::clearbuttonClick() {
    setText("interestrate", "0.0");
    setText("termlength", "0");
    timing_.reset();
    frequency_.reset();
    (*this)["BitBtn2"].enabled = false;
    rates_.hideMonthLabel();
    setFocus(firstInput);
}

void Ttermform::reportValues(form::ReportValues& v) {
    v.fields({{"interest", "interestrate"},
              {"term", term_.name()},
              {"term factor", "termanswer"},
              {"remainder", "remainderanswer"},
              {"annuity", "annuityanswer"},
              {"adjustment", "adjustmentanswer"},
              {"adjusted factor", "adjustedanswer"}});
    // The period wording comes from the last calculation, not from the timing buttons as they
    // stand now.
    v.set("frequency", frequency_.word()).set("period", calculatedAtBeginning_ ? "Beginning of period" : "End of period");
}

ARVALE_REGISTER_WINDOW(Ttermform, "TermFactors1");

}  // namespace arvale::calculators
