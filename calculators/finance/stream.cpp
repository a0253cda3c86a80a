#include "calculators/finance/stream.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calculators/finance/tvm.h"
#include "calculators/finance/unknowns.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {
// 1 + j for payments at the beginning of each period, which earn one period more; 1 at the end.
long double Due(const Stream& s, long double j) { return s.atBeginning ? 1 + j : 1; }
double Rounded(long double rate) { return Round(rate, 5); }
// The annual rate compounded c times a year of a rate j per payment period, p payments a year.
long double AnnualRate(long double j, int c, int p) { return std::expm1(std::log1p(j) * p / c) * c; }
}  // namespace

double PeriodRate(double annualRate, int c, int p) {
    return Checked(static_cast<double>(std::expm1(std::log1p(static_cast<long double>(annualRate) / c) * c / p)));
}

double StreamFutureValue(const Stream& s) {
    return Checked(static_cast<double>(s.payment * AccumulationFactor(s.j, s.n) * Due(s, s.j)));
}

double StreamPresentValue(const Stream& s) {
    return Checked(static_cast<double>(s.payment * DiscountFactor(s.j, s.n) * Due(s, s.j)));
}

double StreamPaymentForFuture(const Stream& s, double futureValue) {
    return Checked(static_cast<double>(futureValue / AccumulationFactor(s.j, s.n) / Due(s, s.j)));
}

double StreamPaymentForPresent(const Stream& s, double presentValue) {
    return Checked(static_cast<double>(presentValue / DiscountFactor(s.j, s.n) / Due(s, s.j)));
}

double StreamPaymentsForFuture(const Stream& s, double futureValue) {
    const long double f = futureValue / Due(s, s.j);
    return Checked(static_cast<double>(std::log1p(f * s.j / s.payment) / std::log1p(static_cast<long double>(s.j))));
}

double StreamPaymentsForPresent(const Stream& s, double presentValue) {
    const long double v = presentValue / Due(s, s.j);
    return Checked(static_cast<double>(-std::log1p(-v * s.j / s.payment) / std::log1p(static_cast<long double>(s.j))));
}

// The value of the stream grows with the rate from the sum of the payments (the future value) or
// falls from it (the present value), so a value on the right side of that sum has one rate, which
// the search brackets and closes in on.
std::optional<double> StreamAnnualRateForFuture(const Stream& s, double futureValue, int c, int p) {
    const std::optional<long double> j = SolvePositiveRate(
        [&](long double r) { return s.payment * AccumulationFactor(r, s.n) * Due(s, r) - futureValue; });
    if (!j) return std::nullopt;
    return Rounded(AnnualRate(*j, c, p));
}

std::optional<double> StreamAnnualRateForPresent(const Stream& s, double presentValue, int c, int p) {
    const std::optional<long double> j =
        SolvePositiveRate([&](long double r) { return s.payment * DiscountFactor(r, s.n) * Due(s, r) - presentValue; });
    if (!j) return std::nullopt;
    return Rounded(AnnualRate(*j, c, p));
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kPayment = "paymentstring";
constexpr const char* kInterest = "intereststring";
constexpr const char* kTerm = "termstring";
constexpr const char* kPresent = "presentvaluestring";
constexpr const char* kFuture = "futurevaluestring";
constexpr const char* kPaymentFrequency = "PmtFreq";
constexpr const char* kCompounding = "compfreq";
constexpr const char* kTiming = "endorbeg";
constexpr const char* kBox = "assumptionsbox";
constexpr const char* kBeginning = "Beginning (annuity due)";
constexpr const char* kEnd = "End (ordinary annuity)";

constexpr UnknownButton kUnknowns[] = {{"paymentbutton", "Payment Amount", kPayment},
                                       {"interestbutton", "Annual Interest Rate", kInterest},
                                       {"Termbutton", "Term in Years", kTerm},
                                       {"pvbutton", "Present Value", kPresent},
                                       {"fvbutton", "Future Value", kFuture}};

// The present or the future value: only one is known at a time, the other left blank, and a blank
// one is saved as 0 and opens blank again.
form::CaseField KnownValueField(form::CalculatorForm& w, const char* name) {
    form::CaseField f = form::MoneyField(w, name);
    f.get = [&w, name] { return form::IsBlank(w[name].text) ? 0.0 : w.amount(name); };
    const auto set = f.set;
    f.set = [&w, name, set](double v) {
        if (v == 0) w.setText(name, "");
        else set(v);
    };
    return f;
}

struct Frequency {
    const char* item;
    int m;
    int fileCode;  // what case files hold for it
};
// Case files hold the frequencies one item off, as the first release wrote them (Semiannually 1,
// Quarterly 2, Monthly 4, Weekly 12); Annually is stored as 0, which nothing else used. A 52 can
// only mean weekly and opens as such.
constexpr Frequency kFrequencies[] = {
    {"Annually", 1, 0}, {"Semiannually", 2, 1}, {"Quarterly", 4, 2}, {"Monthly", 12, 4}, {"Weekly", 52, 12}};

std::vector<std::string> FrequencyItems() {
    std::vector<std::string> items;
    for (const Frequency& f : kFrequencies) items.emplace_back(f.item);
    return items;
}

int FrequencyOf(const std::string& item) {
    for (const Frequency& f : kFrequencies)
        if (item == f.item) return f.m;
    throw RuntimeError("'" + item + "' is not a payment frequency");
}

form::CaseField FrequencyField(form::CalculatorForm& form, const char* list) {
    return {[&form, list] {
                for (const Frequency& f : kFrequencies)
                    if (form[list].text == f.item) return static_cast<double>(f.fileCode);
                return 0.0;
            },
            [&form, list](double v) {
                for (std::size_t k = 0; k < std::size(kFrequencies); ++k)
                    if (v == kFrequencies[k].fileCode || (v == 52 && kFrequencies[k].m == 52))
                        form.setItemIndex(list, static_cast<int>(k));
            }};
}

}  // namespace

TStream::TStream() : CalculatorForm("TStream", "Time Value of Stream of Payments", 213) {
    addFrame("PRESENT AND FUTURE VALUE OF A  STREAM OF PAYMENTS",
             {
                 {"BitBtn1", form::FrameAction::Open, "Open File"},
                 {"BitBtn2", form::FrameAction::Save, "Save File"},
                 {"BitBtn3", form::FrameAction::Preview, "Preview and Print File"},
                 {"BitBtn6", form::FrameAction::Calculator, "Calculator"},
             });
    // After a calculation the button reads "Calculate" or "Recalculate", without an accelerator.
    calculateCaption = "Calculate";
    recalculateCaption = "Recalculate";

    add(form::Group(kBox, "Assumptions"));
    const auto money = [this](const char* name, const char* label, int help) {
        form::Control c = form::MoneyEdit(name, label, kBox);
        c.text.clear();
        c.helpContext = help;
        c.solvable = true;
        return c;
    };
    const auto number = [](const char* name, const char* label) {
        form::Control c = form::Edit(name, label, kBox, 0, 42);
        c.solvable = true;
        return c;
    };
    add(money(kPayment, "Payment", 42));
    add(number(kInterest, "Annual Interest Rate"));
    form::Control percent = form::Label("percentlabel", "%", kBox);
    percent.sameRow = true;
    add(std::move(percent));
    add(number(kTerm, "Term in Years"));
    for (const auto& [name, label, help] :
         {std::tuple{kPresent, "Present Value", 205}, std::tuple{kFuture, "Future Value", 211}}) {
        form::Control c = money(name, label, help);
        c.colour = form::colour::ButtonFace;
        add(std::move(c));
    }
    for (const auto& [name, label] :
         {std::pair{kPaymentFrequency, "Payments are Made"}, std::pair{kCompounding, "Interest is Compounded"}}) {
        add(form::DropDown(name, label, kBox, FrequencyItems()));
        setItemIndex(name, 0);
    }
    add(form::DropDown(kTiming, "Payment at Period", kBox, {kEnd, kBeginning}));
    setItemIndex(kTiming, 0);

    add(form::Button(calcButton, form::kCalculateCaption, kBox));
    form::Control clear = form::Button("clearbutton", "&Clear", kBox);
    clear.sameRow = true;
    add(std::move(clear));
    form::Control unknowns = form::Group("unknownbox", "Unknown Variable");
    unknowns.sameRow = true;  // beside the assumptions
    add(std::move(unknowns));
    for (const UnknownButton& u : kUnknowns) add(form::Radio(u.button, u.caption, "unknownbox"));
    (*this)["fvbutton"].checked = true;
    firstInput = kPayment;

    // The present and future values are not stored.
    caseFile = {
        .extension = "tv2",
        .filter = "Time Value Money Stream|*.tv2",
        .code = 2016,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for this factor",
    };
    caseFile.fields = {
        {[this] { return percent_; },
         [this](double v) {
             percent_ = v;
             setText(kInterest, FormatFixed(v, 3));
         }},
        form::MoneyTextField(*this, kPayment),
        // The years the calculation uses, which the field may show rounded.
        {[this] {
             const double shown = floatOf(kTerm);
             return shown == years_ ? shown : years_;
         },
         [this](double v) {
             years_ = StrToFloat(caseValueText(v));
             setText(kTerm, caseValueText(v));
         }},
        FrequencyField(*this, kCompounding),
        FrequencyField(*this, kPaymentFrequency),
        form::ItemField(*this, kTiming, {{kEnd, 1}, {kBeginning, 2}}),
    };
    // Added after the original 7 values: the unknown solved for (1 payment, 2 rate, 3 years,
    // 4 present value, 5 future value), then the present and the future value. Older files lack
    // them and open solved for the unknown shown, with the values shown.
    caseFile.tail = form::AppendedFields(
        {form::RadioField(*this, {{kUnknowns[0].button, 1}, {kUnknowns[1].button, 2}, {kUnknowns[2].button, 3},
                                  {kUnknowns[3].button, 4}, {kUnknowns[4].button, 5}}),
         KnownValueField(*this, kPresent), KnownValueField(*this, kFuture)});
    reportTemplate = "timevaluestream";

    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    for (const UnknownButton& u : kUnknowns) on(std::string(u.field) + "Change", [this] { MarkResultsStale(); });
    for (const char* list : {kPaymentFrequency, kCompounding, kTiming})
        on(std::string(list) + "Change", [this] { MarkResultsStale(); });
    on(std::string(kInterest) + "Exit", [this] { intereststringExit(); });
    on(std::string(kTerm) + "Exit", [this] { termstringExit(); });
    for (const UnknownButton& u : kUnknowns) on(std::string(u.button) + "Click", [this] { unknownClick(); });
    unknownClick();
}

void TStream::unknownClick() {
    const std::string unknown = unknownField();
    TabStopAtChecked(*this, kUnknowns);
    // Only one of the present and future values is known at a time: choosing either as the unknown
    // empties the other, and the payment is then solved from the one that is left.
    if (unknown == kPayment) (*this)[kPresent].colour = form::colour::White;
    if (unknown == kPresent) setText(kFuture, "");
    if (unknown == kFuture) setText(kPresent, "");
}

bool TStream::beforeExit(form::Control& c) {
    const bool edited = c.edited;
    if (!CalculatorForm::beforeExit(c)) return false;  // money fields read and shown as currency
    // A value typed makes it the known one of the two.
    if (edited && c.name == kPresent) setText(kFuture, "");
    if (edited && c.name == kFuture) setText(kPresent, "");
    return true;
}

void TStream::intereststringExit() {
    if (const std::optional<double> percent = rewriteEditedNumber(kInterest, 3)) percent_ = *percent;
}

void TStream::termstringExit() {
    if (const std::optional<double> years = rewriteEditedNumber(kTerm, 2)) years_ = *years;
}

std::string TStream::unknownField() const { return CheckedUnknown(*this, kUnknowns); }

void TStream::calcbuttonClick() { solveFor(unknownField()); }

void TStream::solveFor(const std::string& unknown) {
    const int c = FrequencyOf((*this)[kCompounding].text);
    const int p = FrequencyOf((*this)[kPaymentFrequency].text);
    Stream s;
    s.atBeginning = (*this)[kTiming].text == kBeginning;

    // Every known figure must be on screen: an emptied field is never calculated with a value it no
    // longer shows.
    for (const char* name : {kPayment, kInterest, kTerm})
        if (unknown != name) (void)shownNumber(name);
    s.payment = amount(kPayment);
    if ((unknown == kInterest || unknown == kTerm) && !(s.payment > 0))
        return (void)refuse(kPayment, "Enter a payment greater than zero.");
    if (unknown != kInterest && !(percent_ > 0))
        return (void)refuse(kInterest, "Enter an annual interest rate greater than zero.");
    if (unknown != kTerm && !(years_ > 0)) return (void)refuse(kTerm, "Enter a term greater than zero.");

    // The payment, the rate and the term are solved from whichever of the two values is filled in.
    const bool solvesValue = unknown == kPresent || unknown == kFuture;
    const bool fromFuture = form::IsBlank((*this)[kPresent].text);
    if (!solvesValue && fromFuture == form::IsBlank((*this)[kFuture].text))
        return (void)refuse(fromFuture ? kPresent : kFuture, "Enter either a present value or a future value.");
    const char* knownValue = fromFuture ? kFuture : kPresent;
    double value = 0;
    if (!solvesValue) {
        // The rate and the term read the value from its field, the payment its kept amount.
        value = form::MoneyTextValue((*this)[knownValue].text);
        if (unknown != kPayment)
            setAmount(knownValue, value);
        else
            value = amount(knownValue);
    }

    if (unknown != kInterest) s.j = PeriodRate(percent_ / 100, c, p);
    s.n = years_ * p;
    if (unknown == kFuture) {
        setAmount(kFuture, StreamFutureValue(s));
    } else if (unknown == kPresent) {
        setAmount(kPresent, StreamPresentValue(s));
    } else if (unknown == kPayment) {
        setAmount(kPayment, fromFuture ? StreamPaymentForFuture(s, value) : StreamPaymentForPresent(s, value));
    } else if (unknown == kTerm) {
        if (!(value > 0))
            return (void)refuse(knownValue, fromFuture ? "Enter a future value greater than zero."
                                                       : "Enter a present value greater than zero.");
        const long double interest = static_cast<long double>(value) / (s.atBeginning ? 1 + s.j : 1) * s.j;
        if (!fromFuture && !(interest < s.payment))
            return (void)refuse(
                kPayment, "The payment is not more than the interest on the present value, so no term repays it.");
        const double payments = fromFuture ? StreamPaymentsForFuture(s, value) : StreamPaymentsForPresent(s, value);
        years_ = Checked(payments / p);
        setText(kTerm, FormatFixed(years_, 3));
    } else {
        const std::optional<double> rate =
            fromFuture ? StreamAnnualRateForFuture(s, value, c, p) : StreamAnnualRateForPresent(s, value, c, p);
        if (!rate) return (void)refuse(kPayment, "Answer out of range");
        percent_ = *rate * 100;
        setText(kInterest, FormatFixed(percent_, 3));
        (*this)[kInterest].fontColour = form::colour::Black;
    }
    MarkResultsCurrent();
    setFocus(firstInput);
}

void TStream::clearbuttonClick() {
    for (const UnknownButton& u : kUnknowns) {
        setText(u.field, "");
        (*this)[u.field].amount = 0;
        (*this)[u.field].edited = false;
    }
    percent_ = 0;
    years_ = 1;
    setItemIndex(kPaymentFrequency, 0);
    setItemIndex(kCompounding, 0);
    MarkResultsStale();
    setFocus(firstInput);
}

void TStream::reportValues(form::ReportValues& v) {
    v.fields({{"pmts", kPayment},
              {"years", kTerm},
              {"pv", kPresent},
              {"fv", kFuture},
              {"begorend", kTiming},
              {"made", kPaymentFrequency},
              {"compounded", kCompounding}});
    v.set("rate", (*this)[kInterest].text + " %");
}

ARVALE_REGISTER_WINDOW(TStream, "StreamofPayments1");

}  // namespace arvale::calculators
