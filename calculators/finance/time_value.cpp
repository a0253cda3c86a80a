#include "calculators/finance/time_value.h"

#include <cmath>
#include <string>

#include "core/numbers.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {
// ln(1 + i/m): the growth of one compounding period, taken without losing the digits of a small rate.
long double PeriodGrowth(double i, int m) { return std::log1p(static_cast<long double>(i) / m); }
}  // namespace

double SumFutureValue(double presentValue, double i, int m, double years) {
    return Checked(static_cast<double>(presentValue * std::exp(static_cast<long double>(years) * m * PeriodGrowth(i, m))));
}

double SumPresentValue(double futureValue, double i, int m, double years) {
    return Checked(static_cast<double>(futureValue * std::exp(-static_cast<long double>(years) * m * PeriodGrowth(i, m))));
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

struct Unknown {
    const char* button;
    const char* field;
};
constexpr Unknown kUnknowns[] = {
    {"PVButton", kPresent}, {"INTButton", kInterest}, {"FVButton", kFuture}, {"YRSButton", kTerm}};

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
    findMenu("Exit1")->caption = "&Exit";

    add(form::Group(kBox, ""));
    add(form::Label("notelabel", "Enter Known Variables and Click Unknown Variable ", kBox));
    add(form::Label("helpnotelabel", "(See help screen for instructions)", kBox));
    const auto unknownRow = [this](const char* button, const char* buttonCaption, form::Control field, int help) {
        form::Control radio = form::Radio(button, buttonCaption, kBox);
        radio.radioGroup = "unknown";
        add(std::move(radio));
        field.sameRow = true;
        field.solvable = true;
        field.helpContext = help;
        field.text.clear();  // every field starts empty
        add(std::move(field));
    };
    unknownRow("PVButton", "Present Value", form::MoneyEdit(kPresent, "", kBox), 205);
    unknownRow("INTButton", "Interest Rate", form::Edit(kInterest, "", kBox), 42);
    form::Control percent = form::Label("percentlabel", "%", kBox);
    percent.sameRow = true;
    add(std::move(percent));
    unknownRow("FVButton", "Future Value", form::MoneyEdit(kFuture, "", kBox), 211);
    unknownRow("YRSButton", "Number of Years", form::Edit(kTerm, "", kBox), 42);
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
        {[this] { return floatOf(kInterest); },
         [this](double v) {
             i_ = v / 100;
             setText(kInterest, FormatFixed(v, 3));
         }},
        {[this] { return form::MoneyTextValue((*this)[kPresent].text); }, [this](double v) { setAmount(kPresent, v); }},
        {[this] { return floatOf(kTerm); },
         [this](double v) {
             years_ = v;
             setText(kTerm, caseValueText(v));
         }},
        frequency_.caseField(),
    };
    reportTemplate = "timevaluesum";

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    for (const Unknown& u : kUnknowns) {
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

std::string TTimeValue::unknownField() const {
    for (const Unknown& u : kUnknowns)
        if ((*this)[u.button].checked) return u.field;
    return kFuture;
}

// The unknown's field is disabled and silver until a calculation fills it; the others take input.
void TTimeValue::applyUnknown() {
    const std::string unknown = unknownField();
    for (const Unknown& u : kUnknowns) {
        // The group of buttons is one stop in the tab order, at the checked button.
        (*this)[u.button].tabStop = unknown == u.field;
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

// The buttons read "Calculate" and "Recalculate" here, without an accelerator.
void TTimeValue::MarkResultsStale() {
    CalculatorForm::MarkResultsStale();
    (*this)[calcButton].caption = "Recalculate";
}

void TTimeValue::MarkResultsCurrent() {
    CalculatorForm::MarkResultsCurrent();
    (*this)[calcButton].caption = "Calculate";
}

void TTimeValue::intereststringExit() {
    form::Control& c = (*this)[kInterest];
    if (!c.edited) return;
    const double percent = StrToFloat(c.text);
    c.edited = false;
    i_ = percent / 100;
    setText(kInterest, FormatFixed(percent, 3));
}

void TTimeValue::termstringExit() {
    form::Control& c = (*this)[kTerm];
    if (!c.edited) return;
    const double years = StrToFloat(c.text);
    c.edited = false;
    years_ = years;
    setText(kTerm, FormatFixed(years, 2));
}

void TTimeValue::calcbuttonClick() {
    const int m = frequency_.m();
    const std::string unknown = unknownField();
    // Every known figure must be on screen: an emptied field is never calculated with a value it no
    // longer shows.
    for (const char* name : {kPresent, kInterest, kFuture, kTerm}) {
        if (unknown == name) continue;
        const std::string& text = (*this)[name].text;
        (void)((*this)[name].money ? form::MoneyTextValue(text) : StrToFloat(text));
    }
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
    if (unknown == kInterest && !(years > 0))
        return (void)refuse(kTerm, "Enter a number of years greater than zero.");
    if (unknown == kTerm && i == 0)
        return (void)refuse(kInterest, "Enter an interest rate: at 0% the present value never grows.");

    if (unknown == kFuture) {
        setAmount(kFuture, SumFutureValue(pv, i, m, years));
    } else if (unknown == kPresent) {
        setAmount(kPresent, SumPresentValue(fv, i, m, years));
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
