/*
 * Values a charitable remainder unitrust and runs its window. Unitrust turns a payout rate, a
 * payment frequency and a lag into an adjusted payout. It then finds a remainder factor R, either
 * for a term of years or from the mortality table for lives (alone, or capped by a term), and
 * prices the remainder and the unitrust interest from the contribution. Tform12 lays out the form
 * and warns about the lag and the payout as those fields are left. At Calculate it validates the
 * inputs again, writes the results and records the period and number of lives they were made for,
 * which reportValues uses for the report.
 */
#include "calculators/charitable/crut.h"

#include <cmath>
#include <string>
#include <utility>

#include "calculators/charitable/unitrust_case.h"
#include "core/numbers.h"
#include "core/unitrust.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

// A factor known to be a decimal of at most eight places, to the five decimals a window shows.
double ShownOfEightPlaces(long double factor) {
    // For example, R = 0.123455 held as 0.12345499999... gives units of 12345500, the exact
    // eight-place decimal.
    const long double units = std::round(factor * 1e8L);  // the decimal itself, in its eighth place
    // Dividing by 1000 leaves five decimals ahead of the point: 12345500 / 1000 = 12345.5,
    // std::round takes it to 12346, and the result is 0.12346, where rounding the double itself
    // could give 0.12345.
    return static_cast<double>(std::round(units / 1000.0L) / 100000.0L);  // a half away from zero
}

}  // namespace

// Only the results for the chosen period are filled in, so shownRemainder and shownIncome stay 0
// for a term of years. A period measured by lives needs in.table set and in.ages holding the
// measuring ages.
UnitrustResults Unitrust(const UnitrustInput& in) {
    UnitrustResults r;
    r.adjustmentFactor = UnitrustAdjustmentFactor(in.i, in.m, in.lag);
    // The factor lookups take the payout as a decimal, so a 6 percent payout goes in as 0.06
    // before adjustment.
    const double adjusted = AdjustedPayoutRate(in.payout / 100, r.adjustmentFactor);
    // The shown adjusted payout stays in percent: a 6 percent payout with F of 0.95 shows as 5.7.
    r.adjustedPayout = Checked(static_cast<double>(static_cast<long double>(in.payout) * r.adjustmentFactor));
    // K is held as a long double so the dollar products below are formed at that width before
    // being narrowed to double.
    const long double K = in.contribution;
    if (in.period == TrustPeriod::TermOfYears) {
        r.remainderFactor = UnitrustTermRemainderFactor(adjusted, in.term);
        r.remainderValue = Checked(static_cast<double>(K * r.remainderFactor));
    } else {
        // A term is passed only for the shorter of life and term; plain lives pass none, so the
        // factor runs over the whole lives.
        const std::optional<int> term =
            in.period == TrustPeriod::ShorterOf ? std::optional<int>(in.term) : std::nullopt;
        r.remainderFactor = UnitrustRemainderFactor(*in.table, adjusted, std::span<const int>(in.ages), term);
        r.shownRemainder = r.remainderFactor;
        r.shownIncome = static_cast<double>(1.0L - r.remainderFactor);
        if (!PayoutBracket(adjusted).exact) {
            // Between grid rates R is an exact decimal of at most eight places, and so is 1 - R: they
            // are shown by those decimals, an exact half rounding away from zero, not by the doubles
            // nearest them, which may lie just below the half.
            r.shownRemainder = ShownOfEightPlaces(r.remainderFactor);
            r.shownIncome = ShownOfEightPlaces(1.0L - r.remainderFactor);
            // The value follows the eight-place decimal as shown, so the deduction matches the
            // printed factor times the contribution.
            r.remainderValue = Checked(static_cast<double>(K * r.shownRemainder));
        } else {
            // The deduction follows the factor as shown, to five decimals.
            r.remainderValue = Checked(static_cast<double>(K * Round(r.remainderFactor, 5)));
        }
    }
    // For lives this is 1 - R unrounded, kept beside shownIncome; the window displays incomeFactor
    // only when no lives are measured.
    r.incomeFactor = Checked(static_cast<double>(1.0L - r.remainderFactor));
    // The unitrust interest is whatever the remainder does not take, so the two values add back to
    // the contribution.
    r.unitrustValue = Checked(static_cast<double>(K - r.remainderValue));
    return r;
}

// A blank lag is left for Calculate to read. Here m is the frequency selected at the moment the
// field is left.
void CheckLagOnExit(form::CalculatorForm& form, const std::string& lagField, int m) {
    const std::string& text = form[lagField].text;
    if (form::IsBlank(text)) return;
    const int lag = StrToInt(text);
    // Two separate checks: a lag above 12 months is also longer than any payment period, so it
    // hears both. A negative lag would put the first payment before the valuation date.
    if (lag > form::MonthsPerPeriod(m)) {
        form.error(kLagTooLong);
        form.setFocus(lagField);
    }
    if (lag > 12 || lag < 0) {
        form.error(kLagImpermissible);
        form.setFocus(lagField);
    }
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Names of the window's controls, shared by the layout, the events, the case file and the report.
constexpr const char* kPayout = "payratestring";
constexpr const char* kLag = "lagstring";
constexpr const char* kTerm = "termstring";
constexpr const char* kContribution = "contributionstring";

// Options for the lives group: ages laid out two to a row under the Ages box, with its own message
// when too many lives are entered.
form::LivesGroup::Options LivesOptions() {
    form::LivesGroup::Options o;
    o.parent = "agesbox";  // the number of lives heads the group of ages
    o.agesPerRow = 2;
    o.tooManyOnChange = "Maximum Number of Lives = 10";
    return o;
}

}  // namespace

// The groups are bound to this form in the initializer list, but their controls are only added in
// the body. period_ is handed lives_, and the two are linked by wireLives once both have their
// controls.
Tform12::Tform12()
    : CalculatorForm("Tform12", "Unitrusts", 28),
      rates_(*this),
      frequency_(*this, {.weekly = false, .label = "", .box = "frequencybox", .boxCaption = "Payment Frequency",
                         .parent = "assumptionsbox"}),
      mortality_(*this, {.parent = "assumptionsbox", .names = {{2, "Table90cmbutton"}}}),
      lives_(*this, LivesOptions()),
      period_(*this, lives_, {.caption = "Payment period", .parent = "assumptionsbox"}) {
    addFrame("CHARITABLE REMAINDER UNITRUSTS ", form::StandardToolbar(),
             {.open = "Fileopen", .save = "Filesave", .preview = "Print", .exit = "Exit2"});

    add(form::Group("assumptionsbox", "Assumptions"));
    // The focus after the rate goes to the term for a term of years and to the number of lives
    // otherwise, chosen from the period selected at that moment. The table check hands each rate
    // code to the mortality group.
    rates_.add({
        .variant = form::RateVariant::ThreeMonth,
        .highestIsBest = true,
        .cutTo8 = false,
        .parent = "assumptionsbox",
        .firstInputAfterRateFn =
            [this] { return period_.period() == TrustPeriod::TermOfYears ? kTerm : lives_.countName(); },
        .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
    });
    add(form::Edit(kPayout, "Unitrust Payout Rate", "assumptionsbox", 6));
    // The percent sign sits on the payout's row.
    form::Control percent = form::Label("payoutpercentlabel", "%", "assumptionsbox");
    percent.sameRow = true;
    add(std::move(percent));
    frequency_.add();
    form::Control lag = form::Edit(kLag,
                                   "Number of Months Between\nValuation Date and Payment\nDate in First Full "
                                   "Taxable \nYear of Trust",
                                   "assumptionsbox", 2);
    // The lag starts at 0 months, a first payment on the valuation date.
    lag.text = "0";
    add(std::move(lag));
    period_.add();
    mortality_.add();
    (*this)["mortalitybox"].sameRow = true;
    add(form::Group("agesbox", "Ages", "assumptionsbox"));
    lives_.add();
    period_.addTerm();
    add(form::MoneyEdit(kContribution, "Trust Contribution", "assumptionsbox"));

    addResults({{"adjstring", "Table F Adjustment Factor"},
                {"adjustedpayratestring", "Adjusted Payout"},
                {"lifefactorstring", "Income Factor"},
                {"remainderanswerstring", "Remainder Factor"},
                {"unitrustvaluestring", "Value of Unitrust Interest"},
                {"remaindervaluestring", "Charitable Remainder"}},
               {.clearCaption = "&Clear"});

    // Linked only after both the lives controls and the term field have been added.
    period_.wireLives();

    // Each case field pairs a getter with a setter; the payout parses its text on saving and is
    // written back in general format on loading.
    UnitrustCaseFields fields{
        .rate = form::FixedField(*this, "interestrate", 1),
        .term = form::WholeNumberField(*this, kTerm),
        .lives = form::WholeNumberField(*this, lives_.countName()),
        .ages = {},
        .frequency = frequency_.caseField(),
        .lag = form::WholeNumberField(*this, kLag),
        .contribution = form::MoneyField(*this, kContribution),
        .payout = {[this] { return StrToFloat((*this)[kPayout].text); },
                   [this](double v) { setText(kPayout, FormatGeneral(v)); }},
        .table = mortality_.caseField(),
        .period = period_.caseField(),
    };
    // Ages 1 to 10 fill the ten slots of fields.ages by index k - 1, whatever number of lives is
    // entered.
    for (int k = 1; k <= 10; ++k) fields.ages[static_cast<std::size_t>(k - 1)] = form::WholeNumberField(*this, lives_.ageName(k));
    caseFile = UnitrustCaseFile(std::move(fields));
    reportTemplate = "crut";

    on("FormCreate", [this] { FormCreate(); });
    on("FormActivate", [this] { rates_.activate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { BitBtn8Click(); });
    // Editing the payout, the lag or the contribution marks the shown results stale.
    for (const char* name : {kPayout, kLag, kContribution})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    on("payratestringExit", [this] { payratestringExit(); });
    // The frequency is read when the field is left, so a lag that passed against one frequency is
    // not rechecked here if the frequency changes later; Calculate checks it again.
    on("lagstringExit", [this] { CheckLagOnExit(*this, kLag, frequency_.m()); });
}

void Tform12::FormCreate() {
    rates_.create();
    frequency_.reset();
    mortality_.reset();
    // period_.apply() runs last, after both the mortality and period groups have been reset.
    period_.reset();
    period_.apply();
}

// Only a reminder: the focus is not moved and the text stays as entered. For example, 60 gets the
// 50 percent text; 3 or a blank gets the 5 percent text; anything from 5 through 50 gets nothing.
void Tform12::payratestringExit() {
    bool atLeastFive = false, aboveFifty = false;
    try {
        const double p = StrToFloat((*this)[kPayout].text);
        atLeastFive = p >= 5;
        aboveFifty = p > 50;
    } catch (const ConvertError&) {
        // Empty or not a number, so not a payout of at least 5: the same reminder as a low payout.
    }
    // The 50 percent reminder takes precedence, so a payout above 50 never also gets the 5 percent
    // one.
    if (aboveFifty)
        error("You may proceed with the calculation but remember the payout from a qualifying charitable remainder "
              "trust may not exceed 50%!");
    else if (!atLeastFive)
        error("You may proceed with the calculation but remember the payout from a qualifying charitable remainder "
              "unitrust must be at least 5%!");
}

// Checks run in a fixed order, and only the first failure is refused, with the message on its
// field. The warnings after the results never stop them from being shown.
void Tform12::calcbuttonClick() {
    std::optional<TrustPeriodGroup::Start> start = period_.startCalculation(rates_, mortality_);
    // Without a start nothing is calculated and the results on screen are left as they were.
    if (!start) return;
    UnitrustInput in;
    in.period = start->period;
    in.i = start->i;
    in.table = start->table;
    // Taken before the ages are moved out of start.
    const int count = start->measures.lives;
    in.ages = std::move(start->measures.ages);
    in.term = start->measures.term;
    const bool lives = period_.livesMeasured();
    in.m = frequency_.m();
    in.lag = StrToInt((*this)[kLag].text);
    in.payout = StrToFloat((*this)[kPayout].text);
    in.contribution = amount(kContribution);
    // A negative lag would put the first payment before the valuation date, a payout of 100 percent
    // or more leaves nothing to revalue, and without a contribution there is no gift to value (the
    // annuity trust refuses it in the same words).
    if (in.lag < 0) return (void)refuse(kLag, kLagImpermissible);
    if (in.payout < 0 || in.payout >= 100)
        return (void)refuse(kPayout, "Enter a payout rate of at least 0% and below 100%.");
    // The negated test also refuses a contribution that is not a number.
    if (!(in.contribution > 0)) return (void)refuse(kContribution, "Enter a trust contribution greater than zero.");
    // A first payment later than the payment period is no payment of that period: refused as leaving
    // the field refuses it, with a lag above a year.
    if (in.lag > form::MonthsPerPeriod(in.m)) return (void)refuse(kLag, kLagTooLong);
    if (in.lag > 12) return (void)refuse(kLag, kLagImpermissible);

    const UnitrustResults r = Unitrust(in);

    form::ResultWriter out(*this);
    out.fixed("adjstring", r.adjustmentFactor, 6).fixed("adjustedpayratestring", r.adjustedPayout, 3);
    // For lives the factors appear to five decimals as Unitrust rounded them; otherwise the raw
    // factors go out in general format.
    if (lives)
        out.fixed("lifefactorstring", r.shownIncome, 5).fixed("remainderanswerstring", r.shownRemainder, 5);
    else
        out.general("lifefactorstring", r.incomeFactor).general("remainderanswerstring", r.remainderFactor);
    out.currency("unitrustvaluestring", r.unitrustValue).currency("remaindervaluestring", r.remainderValue);
    out.commit();

    // Recorded only after the results are committed, so the report describes the last completed
    // calculation, not the inputs now on screen.
    calculatedPeriod_ = in.period;
    calculatedLives_ = count;
    // Compared in dollars: for lives the value rests on the rounded factor, so this can differ
    // from the remainderFactor test below when R is within rounding of 0.1.
    remainderBelowTenPercent_ = r.remainderValue < 0.1L * in.contribution;

    const auto warn = [this](const std::string& text) { message(form::MessageKind::Warning, text); };
    // Warnings stack: for example, a 60 percent payout with R under 0.1 gets both the remainder
    // warning and the payout warning.
    if (r.remainderFactor < 0.1) warn("Remainder in remainder trust must be at least 10%!");
    if (in.payout < 5) warn("Payout in remainder trust must be at least 5%!");
    if (in.payout > 50) warn("Payout in remainder trust may not exceed 50%!");
    // The 20-year limit is warned about only when no lives are measured.
    if (!lives && in.term > 20) warn("Term of remainder trust may not exceed 20 years!");
    setFocus(firstInput);
}

// Clears the inputs, then restores the defaults in the same order as FormCreate, ending with
// period_.apply(). The lag is left blank here, not set to "0".
void Tform12::BitBtn8Click() {
    setText("interestrate", "");
    rates_.hideMonthLabel();
    setText(kTerm, "");
    setText(lives_.countName(), "");
    for (int k = 1; k <= lives_.ageCount(); ++k) setText(lives_.ageName(k), "");
    setText(kPayout, "");
    setText(kLag, "");
    clearAmount(kContribution);
    period_.reset();
    // selectForM(4) picks the frequency entry for m = 4.
    frequency_.selectForM(4);
    MarkResultsStale();
    mortality_.reset();
    period_.apply();
    setFocus(firstInput);
}

// Input fields are reported as they stand on screen. The mortality table and the period
// description follow the last calculation, so a term of years calculated earlier still prints N/A.
void Tform12::reportValues(form::ReportValues& v) {
    v.fields({{"interest", "interestrate"},
              {"numberoflives", lives_.countName()},
              {"contribution", kContribution},
              {"payrate", kPayout},
              {"lag", kLag},
              {"adjustment", "adjstring"},
              {"adjustedpayrate", "adjustedpayratestring"},
              {"lifefactor", "lifefactorstring"},
              {"remainderfactor", "remainderanswerstring"},
              {"unitrustvalue", "unitrustvaluestring"},
              {"deduction", "remaindervaluestring"}});
    v.set("frequency", frequency_.word())
        .set("mortalitytable", calculatedPeriod_ == TrustPeriod::TermOfYears ? "N/A" : mortality_.tableName())
        .set("tenpercentmessage",
             remainderBelowTenPercent_ ? "Trust doesn't meet IRS requirement that remainder equal at least 10%" : "");
    period_.reportValues(v, "Charitable Remainder Unitrust", calculatedPeriod_, calculatedLives_);
}

// The window is created from the registry under this name.
ARVALE_REGISTER_WINDOW(Tform12, "CharitableRemainderUnitrusts1");

}  // namespace arvale::calculators
