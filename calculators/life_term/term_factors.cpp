#include "calculators/life_term/term_factors.h"

#include <map>
#include <string>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"
#include "shell/report/report.h"

namespace arvale::calculators {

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
                      .helpContext = 30}) {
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
    add(form::Edit("termlength", "Length of Term", "assumptionsbox", 2, 22));
    frequency_.add();
    timing_.add();
    (*this)["timingbox"].sameRow = true;

    form::Control results = form::Group("resultsbox", "Results");
    results.sameRow = true;
    add(std::move(results));
    add(form::Result("termanswer", "Term Factor", "resultsbox", 21));
    add(form::Result("remainderanswer", "Remainder Factor", "resultsbox", 26));
    add(form::Result("annuityanswer", "Annuity Factor", "resultsbox", 15));
    add(form::Result("adjustmentanswer", "Annuity Adjustment", "resultsbox", 17));
    add(form::Result("adjustedanswer", "Adjusted Annuity ", "resultsbox", 19));
    add(form::Button("calcbutton", form::kCalculateCaption, "resultsbox"));
    form::Control clear = form::Button("clearbutton", "&Clear", "resultsbox");
    clear.sameRow = true;
    add(std::move(clear));

    caseFile = {
        .extension = "qv1",
        .filter = "Term Factors|*.qv1",
        .code = 3,
        .width = form::CaseWidth::DoubleOrOlderReal48,
        .wrongCodeMessage = "Wrong input for term of years factors",
    };
    caseFile.fields = {
        form::TextField(*this, "interestrate"),
        form::TextField(*this, "termlength"),
        frequency_.caseField(),
        // Any stored timing but "beginning" opens as end of period.
        {[this] { return double(timing_.atBeginning() ? kBeginningCode : kEndCode); },
         [this](double v) { timing_.setAtBeginning(v == kBeginningCode); }},
    };
    reportTemplate = "termfactors";

    on("FormCreate", [this] { FormCreate(); });
    on("FormActivate", [this] { FormActivate(); });
    on("termlengthChange", [this] { MarkResultsStale(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
}

void Ttermform::FormCreate() {
    rates_.create();
    frequency_.reset();
    (*this)[calcButton].caption = form::kCalculateCaption;  // checking the default is no change of the user's
}

void Ttermform::FormActivate() {
    frequency_.reset();
    setItemIndex("Monthpicker", 0);
}

void Ttermform::calcbuttonClick() {
    const double i = rates_.rate() / 100;
    const int years = StrToInt((*this)["termlength"].text);
    if (years < 0) {
        // A term runs forward: a negative one would value a payment before the transfer.
        error("Minimum Term = 0!");
        setFocus("termlength");
        return;
    }
    const bool atBeginning = timing_.atBeginning();
    const TermFactorResults r = TermFactors(i, years, frequency_.checkedM(), atBeginning);
    form::ResultWriter(*this)
        .fixed("termanswer", r.term, 6)
        .fixed("remainderanswer", r.remainder, 6)
        .general("annuityanswer", r.annuity)
        .general("adjustmentanswer", r.adjustment)
        .fixed("adjustedanswer", r.adjustedAnnuity, 4)
        .commit();
    for (const char* name : {"termanswer", "remainderanswer", "annuityanswer", "adjustmentanswer", "adjustedanswer"})
        (*this)[name].fontColour = form::colour::Black;
    calculatedAtBeginning_ = atBeginning;
    setFocus(firstInput);
}

void Ttermform::clearbuttonClick() {
    setText("interestrate", "0.0");
    setText("termlength", "0");
    timing_.reset();
    frequency_.reset();
    (*this)["BitBtn2"].enabled = false;
    rates_.hideMonthLabel();
    setFocus(firstInput);
}

std::optional<std::string> Ttermform::frxReport1GetValue(const std::string& name) {
    const auto text = [this](const char* control) { return (*this)[control].text; };
    return report::ValueTable({
        {"interest", text("interestrate")},
        {"term", text("termlength")},
        {"frequency", frequency_.word()},
        {"term factor", text("termanswer")},
        {"remainder", text("remainderanswer")},
        {"annuity", text("annuityanswer")},
        {"adjustment", text("adjustmentanswer")},
        {"adjusted factor", text("adjustedanswer")},
        {"period", calculatedAtBeginning_ ? "Beginning of period" : "End of period"},
    })(name);
}

ARVALE_REGISTER_WINDOW(Ttermform, "TermFactors1");

}  // namespace arvale::calculators
