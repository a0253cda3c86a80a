/*
 * Builds the charitable lead unitrust window and values it by filling a UnitrustInput from the
 * fields, passing it to Unitrust and writing the results back through ResultWriter. The three
 * period radios hold the payment period: period() reads them, setPeriod and periodClick move them,
 * and applyPeriod enables the age, mortality and term inputs to match. Case files go through the
 * remainder unitrust's field list, with each setter wrapped so that opened values gather in
 * opened_ and the kept setters in apply_ run only after the last value arrives. calcbuttonClick
 * records calculatedPeriod_, which reportValues uses to choose the heading and the N/A entries.
 */
#include "calculators/charitable/lead_unitrust.h"

#include <string>
#include <utility>

#include "calculators/charitable/crut.h"
#include "calculators/charitable/lead_trust.h"
#include "calculators/charitable/unitrust_case.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

// Names of the controls this file reads by name; the age field's name is kLeadAge from
// lead_trust.h.
constexpr const char* kPayout = "payratestring";
constexpr const char* kLag = "lagstring";
constexpr const char* kTerm = "termstring";
constexpr const char* kContribution = "contributionstring";

// One row per period radio: control name, caption and the period it selects. The order matters
// because period() returns the first checked row and the constructor adds the radios in this
// order.
struct PeriodButton {
    const char* name;
    const char* caption;
    TrustPeriod period;
};
constexpr PeriodButton kPeriods[] = {
    {"termofyearsbutton", "Term of Years", TrustPeriod::TermOfYears},
    {"lifebutton", "Life ", TrustPeriod::LifeOrLives},
    {"combobutton", "Shorter of Life or Term", TrustPeriod::ShorterOf},
};

// Maps a period to the number stored in a case; any period other than TermOfYears and ShorterOf
// gets kPeriodLifeOrLives. The period setter in the constructor compares stored values against
// these same codes.
int PeriodCode(TrustPeriod p) {
    return p == TrustPeriod::TermOfYears ? kPeriodTermOfYears : p == TrustPeriod::ShorterOf ? kPeriodShorterOf : kPeriodLifeOrLives;
}

// The standard toolbar with only the Preview button's hint replaced; every other button keeps its
// own.
std::vector<form::ToolButton> Toolbar() {
    std::vector<form::ToolButton> buttons = form::StandardToolbar();
    for (form::ToolButton& b : buttons)
        if (b.action == form::FrameAction::Preview) b.hint = "Preview and Print File";
    return buttons;
}

}  // namespace

// term_ starts disabled because the window opens on LifeOrLives, where only the age is read.
Tleadunitrustform::Tleadunitrustform()
    : CalculatorForm("Tleadunitrustform", "Charitable Lead Unitrusts", 95),
      rates_(*this),
      frequency_(*this, {.weekly = false, .label = "Payment Frequency", .parent = "assumptionsbox", .helpContext = 33}),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25, .names = {{kTable80CNSMT, "table80CNSMTbutton"}}}),
      term_(*this, {.name = kTerm, .parent = "assumptionsbox", .initial = "0", .helpContext = 22, .enabled = false}) {
    addFrame("CHARITABLE LEAD UNITRUSTS ", Toolbar(), {.previewCaption = "&Print", .menuCaption = "M&enu"});

    add(form::Group("assumptionsbox", "Assumptions"));
    // firstInputAfterRateFn is asked each time it is needed, so after the rate the focus goes to
    // the term for TermOfYears and to the age for the other two periods.
    rates_.add({
        .variant = form::RateVariant::ThreeMonth,
        .highestIsBest = false,  // the charity's deduction falls as the rate rises
        .cutTo8 = false,
        .parent = "assumptionsbox",
        .firstInputAfterRateFn = [this] { return period() == TrustPeriod::TermOfYears ? kTerm : kLeadAge; },
        .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
    });
    add(form::Edit(kPayout, "Unitrust Payout Rate", "assumptionsbox", 4, 176));
    form::Control percent = form::Label("payoutpercentlabel", "%", "assumptionsbox");
    percent.sameRow = true;
    add(std::move(percent));
    frequency_.add();
    // At most two characters, starting at 0. Calculate refuses it below 0, above 12 or above the
    // months of one payment period.
    form::Control lag = form::Edit(kLag,
                                   "Number of Months Between\nValuation Date and Payment\nDate in First Full Taxable \nYear of Trust",
                                   "assumptionsbox", 2, 40);
    lag.text = "0";
    add(std::move(lag));
    add(form::Group("periodbox", "Payment period", "assumptionsbox"));
    // Each radio's Click handler captures its own period by value; only the LifeOrLives radio
    // starts checked, which matches term_ starting disabled.
    for (const PeriodButton& b : kPeriods) {
        form::Control radio = form::Radio(b.name, b.caption, "periodbox");
        radio.checked = b.period == TrustPeriod::LifeOrLives;
        add(std::move(radio));
        const TrustPeriod p = b.period;
        on(std::string(b.name) + "Click", [this, p] { periodClick(p); });
    }
    mortality_.add();
    (*this)["mortalitybox"].sameRow = true;
    AddLeadAge(*this, "assumptionsbox", 20);
    term_.add();
    add(form::MoneyEdit(kContribution, "Trust Contribution", "assumptionsbox"));
    (*this)[kContribution].helpContext = 42;

    addResults({{"adjstring", "Table F Adjustment Factor", 38},
                {"adjustedpayratestring", "Adjusted Payout", 41},
                {"lifefactorstring", "Income Factor", 43},
                {"remainderanswerstring", "Remainder Factor", 48},
                {"unitrustvaluestring", "Lead Unitrust Value", 96},
                {"remaindervaluestring", "Remainder", 93}},
               {.clearCaption = "&Clear"});

    // The remainder unitrust's file: one life here, the other ages stored as 0. A case saved there
    // for several lives is refused whole rather than valued for its first life.
    UnitrustCaseFields fields{
        .rate = form::FixedField(*this, "interestrate", 1),
        .term = form::WholeNumberField(*this, kTerm),
        .lives = {[] { return 1.0; }, [](double) {}},
        .ages = {},
        .frequency = frequency_.caseField(),
        .lag = form::WholeNumberField(*this, kLag),
        .contribution = form::MoneyField(*this, kContribution),
        .payout = {[this] { return floatOf(kPayout); }, [this](double v) { setText(kPayout, FormatGeneral(v)); }},
        .table = mortality_.caseField(),
        .period = {[this] { return static_cast<double>(PeriodCode(period())); },
                   [this](double v) {
                       // A stored code that matches none of the three periods leaves the radios as
                       // they are.
                       for (const PeriodButton& b : kPeriods)
                           if (v == PeriodCode(b.period)) setPeriod(b.period);
                   }},
    };
    // Only the first stored age belongs to this window; every other age slot is bound to
    // UnusedCaseValue.
    fields.ages[0] = form::WholeNumberField(*this, kLeadAge);
    for (std::size_t k = 1; k < fields.ages.size(); ++k) fields.ages[k] = form::UnusedCaseValue();
    caseFile = UnitrustCaseFile(std::move(fields));
    // Opening holds every value back until the last one is read: a case this window cannot value
    // changes nothing. Value 3 of the fields is the number of lives, the last the payment period.
    for (form::CaseField& field : caseFile.fields) {
        // k is this field's position: the original setter is kept in apply_[k] and replaced by one
        // that only records the value.
        const std::size_t k = apply_.size();
        apply_.push_back(std::move(field.set));
        field.set = [this, k](double v) {
            // apply_ is complete by the time any setter runs, so this resize takes effect once and
            // keeps every k in range.
            opened_.resize(apply_.size());
            opened_[k] = v;
            // The values are taken as arriving in field order, so the last field's value is the
            // one that sets off applyOpenedCase with all of them.
            if (k + 1 == apply_.size()) applyOpenedCase();
        };
    }
    reportTemplate = "lead_unitrust";

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { BitBtn8Click(); });
    // Changes to payout, lag and contribution each make the shown results stale; AddLeadAge wires
    // the age's own Change handler.
    for (const char* name : {kPayout, kLag, kContribution})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    on("payratestringExit", [this] { MarkResultsStale(); });
    // Leaving the lag checks it against the frequency chosen at that moment.
    on("lagstringExit", [this] { CheckLagOnExit(*this, kLag, frequency_.m()); });
}

// A term-of-years case is accepted whatever its number of lives, because no life is read for it.
// Otherwise a case with more than one life, for example 2 lives with the ShorterOf code, throws
// before any setter runs. The setters run in field order, so the period is set last, after the age
// and term texts.
void Tleadunitrustform::applyOpenedCase() {
    const double lives = opened_[2];
    if (opened_.back() != kPeriodTermOfYears && lives > 1)
        throw RuntimeError("This unitrust case has " + FormatGeneral(lives) + " lives; the lead unitrust values one life.");
    for (std::size_t k = 0; k < apply_.size(); ++k) apply_[k](opened_[k]);
}

// setPeriod checks LifeOrLives, which enables the age and the table and disables the term, before
// the focus goes to the first input.
void Tleadunitrustform::FormCreate() {
    rates_.create();
    frequency_.reset();
    mortality_.reset();
    setPeriod(TrustPeriod::LifeOrLives);
    setFocus(firstInput);
}

// Looks at the radios in kPeriods order and returns the first one checked; with none checked it
// answers LifeOrLives, the same as the default.
TrustPeriod Tleadunitrustform::period() const {
    for (const PeriodButton& b : kPeriods)
        if ((*this)[b.name].checked) return b.period;
    return TrustPeriod::LifeOrLives;
}

// applyPeriod is also called directly because checking a radio that is already checked is no
// change and fires no Click, so the enabling would otherwise not be redone.
void Tleadunitrustform::setPeriod(TrustPeriod p) {
    for (const PeriodButton& b : kPeriods)
        if (b.period == p) setChecked(b.name);  // a change fires its Click, as a click does
    applyPeriod(p);
}

// For ShorterOf both inputs are enabled: the age and the table for every period but TermOfYears,
// and the term for every period but LifeOrLives.
void Tleadunitrustform::applyPeriod(TrustPeriod p) {
    const bool life = p != TrustPeriod::TermOfYears;
    (*this)["mortalitybox"].enabled = life;
    EnableField((*this)[kLeadAge], life);
    EnableField((*this)[kTerm], p != TrustPeriod::LifeOrLives);
}

// The focus goes to the age only for LifeOrLives; ShorterOf and TermOfYears both land on the term.
void Tleadunitrustform::periodClick(TrustPeriod p) {
    MarkResultsStale();
    applyPeriod(p);
    setFocus(p == TrustPeriod::LifeOrLives ? kLeadAge : kTerm);
}

// Each failed read or refusal returns before any result is written.
void Tleadunitrustform::calcbuttonClick() {
    if (!rates_.applyPendingChoice()) return;
    const TrustPeriod p = period();
    UnitrustInput in;
    in.period = p;
    // The division is done in long double and narrowed once; for example, a rate of 5.2 gives i =
    // 0.052.
    in.i = static_cast<double>(static_cast<long double>(rates_.rate()) / 100);
    // ShorterOf passes both tests, so it reads the age first and then the term.
    if (p != TrustPeriod::TermOfYears) {
        const std::optional<int> age = ReadLeadAge(*this);
        if (!age) return;
        in.ages = {*age};
        in.table = &mortality_.table();
    }
    if (p != TrustPeriod::LifeOrLives) {
        const std::optional<int> term = term_.readChecked();
        if (!term) return;
        in.term = *term;
    }
    in.m = frequency_.m();
    in.lag = intOf(kLag);
    in.payout = floatOf(kPayout);
    in.contribution = amount(kContribution);
    // A negative lag would put the first payment before the valuation date, and a payout of 100
    // percent or more leaves nothing to revalue (the remainder unitrust refuses them alike).
    if (in.lag < 0) return (void)refuse(kLag, kLagImpermissible);
    if (in.payout < 0 || in.payout >= 100) return (void)refuse(kPayout, "Enter a payout rate of at least 0% and below 100%.");
    // A first payment later than the payment period is no payment of that period: refused as leaving
    // the field refuses it, with a lag above a year.
    if (in.lag > form::MonthsPerPeriod(in.m)) return (void)refuse(kLag, kLagTooLong);
    // This test comes after the period test, so a lag that passes that test can still be refused
    // here for being above a year.
    if (in.lag > 12) return (void)refuse(kLag, kLagImpermissible);
    // No contribution gives values of nothing; less than nothing is no trust.
    if (in.contribution < 0) return (void)refuse(kContribution, "Enter a trust contribution of zero or more.");

    const UnitrustResults r = Unitrust(in);
    form::ResultWriter out(*this);
    out.fixed("adjstring", r.adjustmentFactor, 6).fixed("adjustedpayratestring", r.adjustedPayout, 3);
    // Term of years writes incomeFactor and remainderFactor in general format; the life periods
    // write shownIncome and shownRemainder to five decimals.
    if (p == TrustPeriod::TermOfYears)
        out.general("lifefactorstring", r.incomeFactor).general("remainderanswerstring", r.remainderFactor);
    else
        out.fixed("lifefactorstring", r.shownIncome, 5).fixed("remainderanswerstring", r.shownRemainder, 5);
    // Here the unitrust interest is the charity's and the remainder the family's.
    out.currency("unitrustvaluestring", r.unitrustValue).currency("remaindervaluestring", r.remainderValue);
    out.commit();
    // Kept for reportValues, so the report's heading follows this calculation and not a radio
    // moved since.
    calculatedPeriod_ = p;
    setFocus(firstInput);
}

// Unlike the constructor, Clear leaves the lag and payout blank, moves the period back to
// LifeOrLives and selects the frequency that selectForM(4) picks.
void Tleadunitrustform::BitBtn8Click() {
    setText("interestrate", "");
    rates_.hideMonthLabel();
    setText(kTerm, "");
    setText(kLeadAge, "");
    setText(kPayout, "");
    setText(kLag, "");
    clearAmount(kContribution);
    setPeriod(TrustPeriod::LifeOrLives);
    frequency_.selectForM(4);
    MarkResultsStale();
    mortality_.reset();
    setFocus(firstInput);
}

// age1, term and the mortality table are N/A where the calculated period did not read them;
// otherwise the report takes the fields' current texts.
void Tleadunitrustform::reportValues(form::ReportValues& v) {
    const TrustPeriod p = calculatedPeriod_;
    v.fields({{"interest", "interestrate"},
              {"contribution", kContribution},
              {"payrate", kPayout},
              {"lag", kLag},
              {"adjustment", "adjstring"},
              {"adjustedpayrate", "adjustedpayratestring"},
              {"lifefactor", "lifefactorstring"},
              {"remainderfactor", "remainderanswerstring"},
              {"unitrustvalue", "unitrustvaluestring"},
              {"deduction", "remaindervaluestring"}});
    const bool termOfYears = p == TrustPeriod::TermOfYears;
    v.set("heading", p == TrustPeriod::LifeOrLives ? "Charitable Lead Unitrust for a Life or Lives"
                     : termOfYears                  ? "Charitable Lead Unitrust for a Term of Years"
                                                    : "Charitable Lead Unitrust for Shorter of a Life or a Term of Years")
        .set("frequency", frequency_.word())
        .set("age1", termOfYears ? "N/A" : (*this)[kLeadAge].text)
        .set("term", p == TrustPeriod::LifeOrLives ? "N/A" : (*this)[kTerm].text)
        .set("mortalitytable", termOfYears ? "N/A" : mortality_.tableName());
}

ARVALE_REGISTER_WINDOW(Tleadunitrustform, "LeadUnitrusts1");

}  // namespace arvale::calculators
