#include "calculators/finance/time_value.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "calculators/finance/unknowns.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/input_bounds.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {
// ln(1 + i/m): the growth of one compounding period, taken without losing the digits of a small rate.
long double PeriodGrowth(double i, int m) { return std::log1p(static_cast<long double>(i) / m); }
}  // namespace

double SumFutureValue(double presentValue, double i, int m, double years) {
    return Checked(
        static_cast<double>(presentValue * std::exp(static_cast<long double>(years) * m * PeriodGrowth(i, m))));
}

double SumPresentValue(double futureValue, double i, int m, double years) {
    return Checked(
        static_cast<double>(futureValue * std::exp(-static_cast<long double>(years) * m * PeriodGrowth(i, m))));
}

double SumAnnualPercent(double presentValue, double futureValue, int m, double years) {
    const long double growth = std::log(static_cast<long double>(futureValue) / presentValue);
    return Checked(static_cast<double>(std::expm1(growth / (static_cast<long double>(years) * m)) * m * 100));
}

double SumYears(double presentValue, double futureValue, double i, int m) {
    const long double growth = std::log(static_cast<long double>(futureValue) / presentValue);
    return Checked(static_cast<double>(growth / (m * PeriodGrowth(i, m))));
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kPresent = "presentvaluestring";
constexpr const char* kFuture = "futurevaluestring";
constexpr const char* kInterest = "intereststring";
constexpr const char* kTerm = "termstring";
constexpr const char* kBox = "inputbox";

constexpr UnknownButton kUnknowns[] = {{"PVButton", "Present Value", kPresent},
                                       {"INTButton", "Interest Rate", kInterest},
                                       {"FVButton", "Future Value", kFuture},
                                       {"YRSButton", "Number of Years", kTerm}};

}  // namespace

TTimeValue::TTimeValue()
    : CalculatorForm("TTimeValue", "Time Value of Fixed Sum", 209),
      frequency_(*this, {.name = "freqbox", .label = "Compounding Frequency", .parent = kBox}) {
    addFrame("PRESENT AND FUTURE VALUE OF A SUM CERTAIN ",
             {
                 {"BitBtn1", form::FrameAction::Open, "Open File"},
                 {"BitBtn2", form::FrameAction::Save, "Save File"},
                 {"BitBtn3", form::FrameAction::Preview, "Preview and Print File"},
                 {"BitBtn6", form::FrameAction::Calculator, "Calculator"},
             },
             {.previewCaption = "&Preview and print"});
    // After a calculation the button reads "Calculate" or "Recalculate", without an accelerator.
    calculateCaption = "Calculate";
    recalculateCaption = "Recalculate";
    findMenu("Exit1")->caption = "&Exit";

    add(form::Group(kBox, ""));
    add(form::Label("notelabel", "Enter Known Variables and Click Unknown Variable ", kBox));
    add(form::Label("helpnotelabel", "(See help screen for instructions)", kBox));
    for (const UnknownButton& u : kUnknowns) {
        const std::string_view name = u.field;
        form::Control field =
            name == kPresent || name == kFuture ? form::MoneyEdit(u.field, "", kBox) : form::Edit(u.field, "", kBox);
        field.helpContext = name == kPresent ? 205 : name == kFuture ? 211 : 42;
        field.text.clear();  // every field starts empty
        AddUnknownRow(*this, u, std::move(field), name == kInterest);
    }
    frequency_.add();
    add(form::Button(calcButton, form::kCalculateCaption, kBox));
    form::Control clear = form::Button("clearbutton", "&Clear", kBox);
    clear.sameRow = true;
    add(std::move(clear));
    firstInput = kPresent;

    // The future value is not stored: opening keeps the one in the window.
    caseFile = {
        .extension = "tv1",
        .filter = "Time Value Money Sum Certain|*.tv1",
        .saveFilter = "Time Value Sum Certain|*.tv1",
        .code = 2473,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for this factor",
    };
    caseFile.fields = {
        // The rate and the years the calculation uses, which the fields show rounded (a rate of
        // 5.1234 percent shows 5.123).
        {[this] {
             const double shown = floatOf(kInterest);
             return shown / 100 == i_ ? shown : i_ * 100;
         },
         [this](double v) {
             i_ = StrToFloat(caseValueText(v)) / 100;
             setText(kInterest, FormatFixed(v, 3));
         }},
        form::MoneyTextField(*this, kPresent),
        {[this] {
             const double shown = floatOf(kTerm);
             return shown == years_ ? shown : years_;
         },
         [this](double v) {
             years_ = StrToFloat(caseValueText(v));
             setText(kTerm, caseValueText(v));
         }},
        frequency_.caseField(),
    };
    // Added after the original 5 values: the unknown solved for (1 present value, 2 rate, 3 future
    // value, 4 years) and the future value. Older files lack them and open solved for the unknown
    // shown, with the future value shown.
    caseFile.tail = form::AppendedFields(
        {form::RadioField(*this, {{kUnknowns[0].button, 1}, {kUnknowns[1].button, 2}, {kUnknowns[2].button, 3},
                                  {kUnknowns[3].button, 4}}),
         form::MoneyField(*this, kFuture)});
    reportTemplate = "timevaluesum";

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    for (const UnknownButton& u : kUnknowns) {
        on(std::string(u.button) + "Click", [this] { unknownClick(); });
        on(std::string(u.field) + "Change", [this] { MarkResultsStale(); });
    }
    on(std::string(kInterest) + "Exit", [this] { intereststringExit(); });
    on(std::string(kTerm) + "Exit", [this] { termstringExit(); });
}

void TTimeValue::FormCreate() {
    setChecked("FVButton");
    applyUnknown();
}

std::string TTimeValue::unknownField() const { return CheckedUnknown(*this, kUnknowns); }

// The unknown's field is disabled and silver until a calculation fills it; the others take input.
void TTimeValue::applyUnknown() {
    const std::string unknown = unknownField();
    TabStopAtChecked(*this, kUnknowns);
    for (const UnknownButton& u : kUnknowns) {
        form::Control& f = (*this)[u.field];
        f.enabled = unknown != u.field;
        f.colour = f.enabled ? form::colour::White : form::colour::Silver;
    }
}

void TTimeValue::unknownClick() {
    setText(unknownField(), "");
    applyUnknown();
    MarkResultsStale();
}

void TTimeValue::intereststringExit() {
    if (const std::optional<double> percent = rewriteEditedNumber(kInterest, 3)) i_ = *percent / 100;
}

void TTimeValue::termstringExit() {
    if (const std::optional<double> years = rewriteEditedNumber(kTerm, 2)) years_ = *years;
}

void TTimeValue::calcbuttonClick() {
    const int m = frequency_.m();
    const std::string unknown = unknownField();
    // Every known figure must be on screen: an emptied field is never calculated with a value it no
    // longer shows.
    for (const UnknownButton& u : kUnknowns)
        if (unknown != u.field) (void)shownNumber(u.field);
    const double pv = amount(kPresent);
    const double fv = amount(kFuture);
    const double i = i_;
    const double years = years_;

    // One period's growth 1 + i/m must be above zero for every unknown but the rate itself.
    if (unknown != kInterest && !(1 + i / m > 0))
        return (void)refuse(kInterest, "Enter an interest rate above -" + FormatGeneral(100.0 * m) + "%.");
    if (unknown == kInterest || unknown == kTerm) {
        // The rate and the years grow the present value into the future value: both must be above zero.
        if (!(pv > 0)) return (void)refuse(kPresent, "Enter a present value greater than zero.");
        if (!(fv > 0)) return (void)refuse(kFuture, "Enter a future value greater than zero.");
    }
    if (unknown == kInterest && !(years > 0)) return (void)refuse(kTerm, "Enter a number of years greater than zero.");
    if (unknown != kTerm && years < 0) return (void)refuse(kTerm, "Enter a number of years of zero or more.");
    if (unknown == kTerm && i == 0)
        return (void)refuse(kInterest, "Enter an interest rate: at 0% the present value never grows.");

    // An amount that would need an exponent to be shown is no answer.
    const auto shown = [](double v) {
        if (!(std::fabs(v) < form::kMostResult)) throw RuntimeError(form::kResultTooLarge);
        return v;
    };
    if (unknown == kFuture) {
        setAmount(kFuture, shown(SumFutureValue(pv, i, m, years)));
    } else if (unknown == kPresent) {
        setAmount(kPresent, shown(SumPresentValue(fv, i, m, years)));
    } else if (unknown == kInterest) {
        const double percent = SumAnnualPercent(pv, fv, m, years);
        i_ = percent / 100;
        setText(kInterest, FormatFixed(percent, 3));
    } else {
        years_ = SumYears(pv, fv, i, m);
        setText(kTerm, FormatFixed(years_, 2));
    }
    form::Control& answer = (*this)[unknown];
    answer.enabled = true;
    answer.colour = form::colour::White;
    MarkResultsCurrent();
    setFocus(firstInput);
}

void TTimeValue::clearbuttonClick() {
    setAmount(kPresent, 0);
    setAmount(kFuture, 0);
    setText(kInterest, "1");
    setText(kTerm, "1");
    i_ = 0.01;
    years_ = 1;
    setFocus(firstInput);
}

void TTimeValue::reportValues(form::ReportValues& v) {
    v.fields({{"pv", kPresent}, {"fv", kFuture}, {"years", kTerm}});
    v.set("interest", (*this)[kInterest].text + " %").set("frequency", frequency_.word());
}

ARVALE_REGISTER_WINDOW(TTimeValue, "FixedSum1");

}  // namespace arvale::calculators
