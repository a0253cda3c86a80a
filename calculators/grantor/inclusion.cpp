/*
 * Computes the amount of an annuity trust, unitrust or graduated GRAT that is included in a
 * grantor's gross estate, and hosts the form that gathers its inputs. Radio buttons choose the
 * kind of trust, and only that kind's panel is shown. calcbuttonClick reads and checks that
 * panel's fields into an InclusionInput. IncludibleAmount turns the input into the included
 * amount, capped at the trust value, plus two rates for a unitrust, and the results are written
 * back. The kind last calculated is kept, so the report template and reportValues describe that
 * calculation even after the selection changes.
 */
#include "calculators/grantor/inclusion.h"

#include <algorithm>

#include "core/factors.h"
#include "core/numbers.h"
#include "core/unitrust.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

// Control names. The literal handler names "lagstringExit" and "DateTimePicker2Exit" repeat kLag
// and kNextPayment, so those strings must change together with these constants.
constexpr const char* kTrustValue = "trustvaluetext";
constexpr const char* kAnnuity = "annuity_amount_text";
constexpr const char* kPayout = "payratestring";
constexpr const char* kLag = "lagstring";
constexpr const char* kGradAnnuity = "GRAD_amount_text";
constexpr const char* kIncrease = "Grad_percent";
constexpr const char* kRemaining = "GRAT_Years";
constexpr const char* kDeath = "DateTimePicker1";
constexpr const char* kNextPayment = "DateTimePicker2";
constexpr const char* kIncludible = "IncludibleAmountText";
constexpr const char* kAdjustedRate = "adj_payratestring";
constexpr const char* kEquivalentRate = "equi_rate";
// Shown both when the lag field is left and when Calculate refuses the lag, so the two checks give
// the same message.
constexpr const char* kLagTooLong = "Cannot exceed number of months in payment period!";

// One row per kind of trust: the radio button that selects it, its caption, the panel that holds
// its inputs and the report template used after calculating it.
struct Kind {
    RetainedInterest kind;
    const char* button;
    const char* caption;
    const char* box;
    const char* report;
};
// Table order sets the order of the radio buttons and which checked button kind() finds first. The
// first row is also the fallback of KindOf.
constexpr Kind kKinds[] = {
    {RetainedInterest::Annuity, "annuitybutton", "Annuity Trust", "AnnuityBox", "inclusionannuity"},
    {RetainedInterest::Unitrust, "unitrustbutton", "Unitrust", "unitrustbox", "inclusionunitrust"},
    {RetainedInterest::GraduatedAnnuity, "gradbutton", "Graduated GRAT", "GradBox", "inclusiongraduated"},
};

// Linear lookup in kKinds. A value with no row falls back to the annuity row rather than failing.
const Kind& KindOf(RetainedInterest kind) {
    for (const Kind& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds[0];
}

}  // namespace

// Example: a 73-day wait after a death in a common year gives 73 / 365 = 0.2. A next payment
// before the death gives a negative fraction.
double YearFractionToNextPayment(form::Date death, form::Date nextPayment) {
    const long days = form::DaysFromCivil(nextPayment) - form::DaysFromCivil(death);
    return static_cast<double>(static_cast<long double>(days) / (form::IsLeapYear(death.year) ? 366 : 365));
}

// Builds X, the perpetual value of the retained payments, for the given kind, then caps it at the
// trust value. Only the unitrust branch fills the two rate results; for the other kinds they stay
// 0.
InclusionResults IncludibleAmount(const InclusionInput& in) {
    const long double i = in.i;
    InclusionResults r;
    long double x = 0;
    switch (in.kind) {
    case RetainedInterest::Annuity:
        // A level annuity is valued as a perpetuity: A times the payment-timing adjustment, over
        // i. Example: 10,000 with an adjustment of 1.0 at i = 0.05 gives 200,000, and a 150,000
        // trust then includes only 150,000.
        x = Divide(static_cast<long double>(in.annuity) * EndOfPeriodAdjustment(in.i, in.m), i);
        break;
    // The annuity in the year of death is a plain perpetuity A / i, without the timing adjustment.
    // Each later increase is added as its own perpetuity, discounted f years to the next payment
    // plus k further years.
    case RetainedInterest::GraduatedAnnuity: {
        const double adjustment = EndOfPeriodAdjustment(in.i, in.m);
        const long double f = YearFractionToNextPayment(in.death, in.nextPayment);
        x = Divide(in.annuity, i);
        double payment = in.annuity;
        // Example: A = 10,000, increase 0.1, i = 0.05, f = 0.5 and one remaining payment give X =
        // 200,000 + (1,000 / 0.05) / 1.05^0.5 ≈ 200,000 + 19,518 = 219,518. With no remaining
        // payments the loop is skipped and X = A / i.
        for (int k = 0; k < in.remaining; ++k) {
            const double growth = static_cast<double>(static_cast<long double>(payment) * in.increase);
            x += Divide(growth, i) / Power(1.0L + i, f + k);
            // The base for the next year's increase grows by this increase times the timing
            // adjustment, so increases compound on the adjusted payment.
            payment = static_cast<double>(payment + static_cast<long double>(growth) * adjustment);
        }
        break;
    }
    case RetainedInterest::Unitrust: {
        // The payout percent becomes a fraction a, adjusted for payment frequency and for the lag
        // to the first payment. It is then turned into the equivalent perpetuity rate a / (1 − a).
        const double factor = UnitrustAdjustmentFactor(in.i, in.m, in.lag);
        r.adjustedPayout = Round(Round(static_cast<long double>(in.payout) / 100 * factor, 5), 5);
        r.equivalentRate = Round(Divide(r.adjustedPayout, 1.0L - r.adjustedPayout), 5);
        // Example with an adjustment factor of 1.0: a 6% payout gives a = 0.06 and 0.06 / 0.94 =
        // 0.06383. At i = 0.08, X = 0.797875 T; at i = 0.05, X = 1.2766 T and the cap below
        // returns T.
        x = Divide(r.equivalentRate, i) * in.trustValue;
        break;
    }
    }
    const double includible = Checked(static_cast<double>(x));
    r.includible = in.trustValue >= includible ? includible : in.trustValue;
    return r;
}

// Lays out the assumptions (rate, trust value, frequency, kind of trust and the three kind
// panels), the results, the case-file layout and the event handlers. Each input edit marks the
// results stale.
Tform8::Tform8()
    : CalculatorForm("Tform8", "Trust Inclusion Amount", 173),
      rates_(*this),
      frequency_(*this, {.weekly = false, .parent = "assumptionsbox"}) {
    addFrame("AMOUNT OF UNITRUST OR ANNUITY TRUST INCLUDIBLE IN GROSS ESTATE");

    add(form::Group("assumptionsbox", "Assumptions"));
    rates_.add({.parent = "assumptionsbox", .firstInputAfterRate = kTrustValue});
    add(form::MoneyEdit(kTrustValue, "Trust Value", "assumptionsbox"));
    frequency_.add();
    add(form::Group("kindbox", "Type of Trust", "assumptionsbox"));
    for (const Kind& k : kKinds) {
        form::Control button = form::Radio(k.button, k.caption, "kindbox");
        // The annuity button starts checked, matching the initial report template and the annuity
        // fallback of kind().
        button.checked = k.kind == RetainedInterest::Annuity;
        add(std::move(button));
        // Every kind's button gets the same handler, and showKind reads the selection back from
        // the buttons themselves.
        on(std::string(k.button) + "Click", [this] {
            MarkResultsStale();
            showKind();
        });
    }

    add(form::Panel("AnnuityBox", "assumptionsbox"));
    add(form::MoneyEdit(kAnnuity, "Annual Annuity Amount", "AnnuityBox"));

    add(form::Panel("unitrustbox", "assumptionsbox"));
    form::Control payout = form::Edit(kPayout, "Unitrust Payout Rate", "unitrustbox", 6);
    payout.text = std::string(1, '0');  // saved with every case, whatever the kind of trust
    add(std::move(payout));
    form::Control percent = form::Label("payoutpercentlabel", "%", "unitrustbox");
    percent.sameRow = true;
    add(std::move(percent));
    form::Control lag = form::Edit(kLag, "Number of Months Between\nValuation Date and Payment\nDate in First Full Taxable \nYear of Trust",
                                   "unitrustbox", 2);
    lag.text = std::string(1, '0');
    add(std::move(lag));

    add(form::Panel("GradBox", "assumptionsbox"));
    add(form::MoneyEdit(kGradAnnuity, "Annual Annuity Amount Payable in \nin Year of Death", "GradBox"));
    form::Control increase = form::Edit(kIncrease, "Annual Annuity Percent Increase", "GradBox", 8);
    increase.text = std::string(1, '0');
    add(std::move(increase));
    form::Control increasePercent = form::Label("increasepercentlabel", "%", "GradBox");
    increasePercent.sameRow = true;
    add(std::move(increasePercent));
    add(form::Edit(kRemaining, "Number of Remaining Payments\nAfter Payment Above", "GradBox", 3));
    add(form::DatePicker(kDeath, "Date of Death", "GradBox"));
    add(form::DatePicker(kNextPayment,
                         "Date of Next Scheduled\nPayment after Death\n(If None, Enter Amount of Next Payment Due)",
                         "GradBox"));

    addResults({{kIncludible, "Includible Amount"},
                {kAdjustedRate, "Adjusted Payout Rate", 0, "%"},
                {kEquivalentRate, "Equivalent Interest  Rate", 0, "%"}},
               {.clear = "clearbutton"});

    // Stays the annuity template until a calculation picks the template for the kind actually
    // calculated.
    reportTemplate = KindOf(RetainedInterest::Annuity).report;
    caseFile = {.extension = "inc",
                .filter = "Inclusion|*.inc",
                .code = 1947,
                .width = form::CaseWidth::DoubleOrOlderReal48,
                .olderCount = 8,
                .wrongCodeMessage = "Wrong input for term of years factors"};
    // Each entry pairs a getter that produces the saved number with a setter that restores it. The
    // frequency list is saved as its item index, 0 to 3.
    caseFile.fields = {
        form::TextField(*this, "interestrate"),
        form::MoneyField(*this, kTrustValue),
        form::ItemField(*this, "freqbox", {{"Annual", 0}, {"Semiannual", 1}, {"Quarterly", 2}, {"Monthly", 3}}),
        {[this] { return static_cast<double>(kind()); },
         [this](double v) {
             // The kind is saved as its enum value: 1 for a unitrust, 2 for an annuity, 3 for a
             // graduated annuity. A stored number that matches none of them leaves the current
             // selection untouched.
             for (const Kind& k : kKinds)
                 if (v == static_cast<double>(k.kind)) setKind(k.kind);
         }},
        form::TextField(*this, kPayout),
        form::WholeNumberField(*this, kLag),
        form::MoneyField(*this, kAnnuity),
        form::MoneyField(*this, kGradAnnuity),
        // The increase is typed in percent and kept as a fraction.
        {[this] { return static_cast<double>(StrToFloat((*this)[kIncrease].text) / 100.0L); },
         // Read at the file's width first, so a 6-byte 0.2 shows 20, not 20.0000000000045.
         [this](double v) { setText(kIncrease, FormatGeneral(StrToFloat(caseValueText(v)) * 100.0)); }},
        form::WholeNumberField(*this, kRemaining),
        form::DateField(*this, kDeath),
        form::DateField(*this, kNextPayment),
    };

    // On creation both date pickers start at today, and showKind hides every panel except the
    // checked kind's.
    on("FormCreate", [this] {
        rates_.create();
        const form::Date today = services().today();
        (*this)[kDeath].date = today;
        (*this)[kNextPayment].date = today;
        showKind();
    });
    on("FormActivate", [this] { rates_.activate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    for (const char* name : {kTrustValue, kAnnuity, kPayout, kLag, kGradAnnuity, kIncrease, kRemaining, kDeath,
                             kNextPayment})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    on("lagstringExit", [this] { lagstringExit(); });
    // Equal dates are refused too, since the next payment must fall strictly after the death;
    // focus goes back to the picker.
    on("DateTimePicker2Exit", [this] {
        if ((*this)[kNextPayment].date > (*this)[kDeath].date) return;
        error("Next payment date must follow date of death");
        setFocus(kNextPayment);
    });
}

// The selected kind is the first checked button in table order; with none checked it is the
// annuity.
RetainedInterest Tform8::kind() const {
    for (const Kind& k : kKinds)
        if ((*this)[k.button].checked) return k.kind;
    return RetainedInterest::Annuity;
}

void Tform8::setKind(RetainedInterest kind) {
    setChecked(KindOf(kind).button);
    showKind();
}

// Exactly one panel ends up visible: the one whose kind matches kind(), which is the annuity panel
// when no button is checked.
void Tform8::showKind() {
    for (const Kind& k : kKinds) (*this)[k.box].visible = k.kind == kind();
}

// A blank lag passes here. Otherwise a lag longer than one payment period for the chosen frequency
// is refused, and focus stays in the field.
void Tform8::lagstringExit() {
    const std::string& text = (*this)[kLag].text;
    if (form::IsBlank(text)) return;
    if (StrToInt(text) > form::MonthsPerPeriod(frequency_.m())) {
        error(kLagTooLong);
        setFocus(kLag);
    }
}

// Checks the inputs kind by kind and stops at the first refused field, so nothing is computed or
// shown for bad input. Fields on the panels of kinds not selected are not read.
void Tform8::calcbuttonClick() {
    InclusionInput in;
    in.kind = kind();
    // The rate is entered in percent, so 7.2 becomes 0.072.
    in.i = rates_.rate() / 100;
    in.m = frequency_.m();
    in.trustValue = amount(kTrustValue);
    if (in.trustValue < 0) return (void)refuse(kTrustValue, "Enter a trust value of zero or more.");
    switch (in.kind) {
    case RetainedInterest::Annuity:
        in.annuity = amount(kAnnuity);
        if (in.annuity < 0) return (void)refuse(kAnnuity, "Enter an annual annuity amount of zero or more.");
        break;
    case RetainedInterest::Unitrust:
        in.payout = StrToFloat((*this)[kPayout].text);
        in.lag = StrToInt((*this)[kLag].text);
        // A payout of 100 percent or more leaves no equivalent interest rate; a lag before the
        // valuation date has no meaning.
        if (in.payout < 0 || in.payout >= 100)
            return (void)refuse(kPayout, "Enter a payout rate of at least 0% and below 100%.");
        if (in.lag < 0) return (void)refuse(kLag, "Impermissible entry!");
        // As leaving the field refuses it: a first payment after the payment period.
        if (in.lag > form::MonthsPerPeriod(in.m)) return (void)refuse(kLag, kLagTooLong);
        break;
    case RetainedInterest::GraduatedAnnuity:
        in.annuity = amount(kGradAnnuity);
        if (in.annuity < 0) return (void)refuse(kGradAnnuity, "Enter an annuity amount of zero or more.");
        in.increase = static_cast<double>(StrToFloat((*this)[kIncrease].text) / 100.0L);
        in.remaining = StrToInt((*this)[kRemaining].text);
        if (in.remaining < 0) return (void)refuse(kRemaining, "Enter a number of remaining payments of 0 or more.");
        in.death = (*this)[kDeath].date;
        in.nextPayment = (*this)[kNextPayment].date;
        break;
    }

    const InclusionResults r = IncludibleAmount(in);
    form::ResultWriter out(*this);
    out.currency(kIncludible, r.includible);
    // Only a unitrust has the two rates. They are shown in percent to 3 places, so a = 0.06 shows
    // 6.000; the other kinds show N/A.
    if (in.kind == RetainedInterest::Unitrust)
        out.fixed(kAdjustedRate, r.adjustedPayout * 100, 3).fixed(kEquivalentRate, r.equivalentRate * 100, 3);
    else
        out.text(kAdjustedRate, "N/A").text(kEquivalentRate, "N/A");
    out.commit();
    // Remembered so that reportValues and the template describe this calculation even if the kind
    // buttons change afterwards.
    calculatedKind_ = in.kind;
    reportTemplate = KindOf(in.kind).report;
    setFocus(firstInput);
}

void Tform8::clearbuttonClick() {
    // Resets the rate, trust value, annuity and unitrust fields and the frequency. The selected
    // kind and the graduated fields keep what they hold.
    setText("interestrate", "0.0");
    clearAmount(kTrustValue);
    setText(kPayout, "0");
    clearAmount(kAnnuity);
    setText(kLag, "0");
    frequency_.reset();
    MarkResultsStale();  // selecting the first item again is a change the list does not announce
    rates_.hideMonthLabel();
    setFocus(firstInput);
}

// Report values are the displayed text of each control, with a percent sign appended to the rate
// and the increase. The kind-specific fields follow calculatedKind_, not the current selection.
void Tform8::reportValues(form::ReportValues& v) {
    v.set("interest", (*this)["interestrate"].text + "  %")
        .field("value", kTrustValue)
        .set("frequency", frequency_.word())
        .field("includible", kIncludible);
    switch (calculatedKind_) {
    case RetainedInterest::Annuity: v.field("annuity", kAnnuity); break;
    case RetainedInterest::Unitrust:
        v.fields({{"payout", kPayout}, {"lag", kLag}, {"adjrate", kAdjustedRate}, {"equivrate", kEquivalentRate}});
        break;
    case RetainedInterest::GraduatedAnnuity:
        v.field("annuity", kGradAnnuity)
            .set("increase", (*this)[kIncrease].text + "  %")
            .field("remaining", kRemaining)
            .set("deathdate", form::ShortDate((*this)[kDeath].date))
            .set("duedate", form::ShortDate((*this)[kNextPayment].date));
        break;
    }
}

ARVALE_REGISTER_WINDOW(Tform8, "Inclusionamount1");

}  // namespace arvale::calculators
