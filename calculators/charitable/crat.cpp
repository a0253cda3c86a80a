/*
 * Values a charitable remainder annuity trust and shows it in a window. AnnuityTrust turns an
 * AnnuityTrustInput into the payout rate, annuity factor, adjustment, annuity value and remainder.
 * A term of years uses term-certain factors; lives, or the shorter of lives and a term, use
 * mortality-table remainder factors rounded to four places and add a probability of exhaustion
 * from ProbabilityOfExhaustion. Tformcrat builds the window from shared groups for rate,
 * frequency, timing, table, lives and period, and lays out its case file. Its Calculate handler
 * gathers inputs through the period group, refuses bad amounts, writes results and warnings, and
 * keeps the period, lives count and test outcomes that reportValues reads later.
 */
#include "calculators/charitable/crat.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/factors.h"
#include "core/mortality.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

constexpr const char* kContribution = "trustcontributiontext";
constexpr const char* kAnnuity = "annualannuitytext";
constexpr const char* kTerm = "termstring";
constexpr const char* kExhaustion = "probexhstring";

// The rules read a probability to five decimals.
double RoundedSurvival(const MortalityTable& table, int entryAge, int years) {
    // An age past 109 is read as 110: entry age 80 plus 35 years reads the table at 110, not 115.
    // The ratio is then rounded to five decimals, so every exhaustion figure below works from
    // rounded survival.
    const int age = entryAge + years > 109 ? 110 : entryAge + years;
    return Round(table.ratio(age, table.lx(entryAge)), 5);
}

}  // namespace

// Runs the trust balance forward one payment period at a time until it falls below zero. It then
// turns the periods elapsed into whole years and returns, as a percentage, the chance that the
// single life, or at least one of several, is still living at that year. With a term, a balance
// still above zero at the term's last period means the trust outlasts it, and the result is 0.
double ProbabilityOfExhaustion(const MortalityTable& table, double contribution, double annuity, double i, int m, bool atBeginning,
                               std::span<const int> ages, std::optional<int> term) {
    // A term of no years pays nothing, so nothing can run out.
    if (term && *term <= 0) return 0;
    double balance = contribution;
    double interest = 0;  // earned during the year, credited at its end
    // Each payment is an mth of the annual annuity; the division is done in long double and stored
    // as double, as are the other steps of the loop.
    const double payment = static_cast<double>(static_cast<long double>(annuity) / m);
    long long period = 0;
    bool outlastsTerm = false;
    for (;;) {
        ++period;
        // Paid at the beginning, the period's payment leaves first, so interest is earned only on
        // what remains; paid at the end, interest is earned on the whole balance.
        const double base = atBeginning ? static_cast<double>(static_cast<long double>(balance) - payment) : balance;
        // Interest accrues at i/m a period but is held aside, while the balance below takes each
        // payment at once.
        interest = static_cast<double>(interest + static_cast<long double>(i) * base / m);
        balance = static_cast<double>(static_cast<long double>(balance) - payment);
        // Every mth period closes a year and credits the held interest; with m = 12 that is
        // periods 12, 24, 36 and so on.
        if (period % m == 0) {
            balance = static_cast<double>(static_cast<long double>(balance) + interest);
            interest = 0;
        }
        // m times the term is a multiple of m, so this test sees the balance after the last year's
        // interest is credited.
        if (term && period == static_cast<long long>(m) * *term && balance > 0) outlastsTerm = true;
        // A balance of exactly zero does not stop the loop. A balance that never goes negative
        // stops one period past 110 years, at period 1321 when m = 12.
        if (balance < 0 || period > 110LL * m) break;
    }
    if (outlastsTerm) return 0;

    // For m > 1 the years are rounded to one decimal and then cut to whole years. With m = 52 and
    // period 571 this gives 10.98, then 11.0, then 11, where cutting alone would give 10.
    double years = static_cast<double>(static_cast<long double>(period) / m);
    if (m > 1) years = std::trunc(Round(years, 1));
    const int exhausted = static_cast<int>(years);

    // With two or more lives the trust pays while any is living, so the chance is 1 less the
    // product of each life's chance of having died; a single life uses its survival directly.
    long double allDead = 1.0L;
    for (int x : ages) allDead *= 1.0L - RoundedSurvival(table, x, exhausted);
    const long double living =
        ages.size() == 1 ? static_cast<long double>(RoundedSurvival(table, ages.front(), exhausted)) : 1.0L - allDead;
    return Checked(static_cast<double>(100.0L * living));
}

// The payout rate is the annuity as a percentage of the contribution: $5,000 on $100,000 gives 5.
AnnuityTrustResults AnnuityTrust(const AnnuityTrustInput& in) {
    const double i = in.i;
    const long double F = in.contribution;
    const long double A = in.annuity;
    AnnuityTrustResults r;
    r.payoutRate = static_cast<double>(Divide(100.0L * A, F));

    // A term of years needs no table: the annuity value is the annuity times the adjusted term
    // factor. Exhaustion stays empty, and calcbuttonClick does not read it for this period.
    if (in.period == TrustPeriod::TermOfYears) {
        r.factor = TermAnnuityFactor(i, in.term);
        r.adjustment = in.atBeginning ? BeginningOfPeriodAdjustment(i, in.m) : EndOfPeriodAdjustment(i, in.m);
        r.adjustedFactor = AdjustedAnnuityFactor(r.factor, r.adjustment);
        r.annuityValue = Checked(static_cast<double>(A * r.adjustedFactor));
        r.remainder = Checked(static_cast<double>(F - r.annuityValue));
        return r;
    }

    // Every period but TermOfYears reads the table, so the input must carry one here.
    const MortalityTable& table = *in.table;
    const bool shorterOf = in.period == TrustPeriod::ShorterOf;
    // Payments at the beginning of each period are valued as end-of-period payments plus the first
    // payment for lives; for the shorter of lives and a term the beginning-of-period adjustment does it.
    const double adjustment = shorterOf && in.atBeginning ? BeginningOfPeriodAdjustment(i, in.m)
                                                          : EndOfPeriodAdjustment(i, in.m);
    long double income;  // 1 less the value of what falls in to charity
    if (shorterOf) {
        long double allDead = 1.0L;
        // A life whose age plus the term passes 109 counts as surely dead by the term's end. The
        // product over lives is the chance that none reaches the end, so survivesTerm is the
        // chance that at least one does.
        for (int x : in.ages) allDead *= x + in.term > 109 ? 1.0L : 1.0L - table.ratio(x + in.term, table.lx(x));
        const long double survivesTerm = 1.0L - allDead;
        const long double discount = Power(Divide(1.0L, 1.0L + static_cast<long double>(i)), in.term);
        // Income is 1 less two parts that fall to charity: the term-end remainder, discounted over
        // the term and weighted by survivesTerm, and the remainder falling in within the term.
        income = 1.0L - survivesTerm * discount - RemainderFactorWithinTerm(table, in.ages, i, in.term);
    } else {
        income = 1.0L - RemainderFactor(table, in.ages, i);
    }
    // Factor, adjustment and their product are each rounded to four decimals before the next step
    // uses them, so the adjusted factor is the product of the shown figures: 10.1234 times 1.0244
    // gives 10.3704.
    r.factor = Round(Divide(income, i), 4);
    r.adjustment = Round(adjustment, 4);
    r.adjustedFactor = Round(static_cast<long double>(r.factor) * r.adjustment, 4);
    long double value = A * r.adjustedFactor;
    if (!shorterOf && in.atBeginning) value += A / in.m;
    // The annuity value is kept to cents, so the remainder is a cent amount whenever the
    // contribution is.
    r.annuityValue = Round(value, 2);
    r.remainder = Checked(static_cast<double>(F - r.annuityValue));
    // Only the shorter of lives and a term passes the term, so a balance outlasting that term
    // counts as no exhaustion.
    r.exhaustion = ProbabilityOfExhaustion(table, in.contribution, in.annuity, i, in.m, in.atBeginning, in.ages,
                                           shorterOf ? std::optional<int>(in.term) : std::nullopt);
    return r;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Places the lives group in the assumptions box with two ages to a row, and gives it the text it
// uses when too many lives are entered.
form::LivesGroup::Options LivesOptions() {
    form::LivesGroup::Options o;
    o.parent = "assumptionsbox";
    o.agesPerRow = 2;
    o.tooManyOnChange = "Maximum Number of Lives = 10";
    return o;
}

}  // namespace

// The groups are constructed here, and the body calls their add() methods in layout order. period_
// is given lives_ and names the exhaustion result in its lifeOnly list.
Tformcrat::Tformcrat()
    : CalculatorForm("Tformcrat", "Annuity Trusts ", 82),
      rates_(*this),
      frequency_(*this, {.label = "", .box = "frequencybox", .boxCaption = "Payment Frequency",
                         .parent = "assumptionsbox"}),
      timing_(*this, {.names = form::TimingButtons::Names::PayAt, .beginningFirst = true,
                      .caption = "Annuity Payable At:", .parent = "assumptionsbox"}),
      mortality_(*this, {.parent = "assumptionsbox", .names = {{2, "Table90CMbutton"}}}),
      lives_(*this, LivesOptions()),
      period_(*this, lives_, {.parent = "assumptionsbox", .lifeOnly = {kExhaustion}}) {
    addFrame("CHARITABLE REMAINDER ANNUITY TRUSTS");

    add(form::Group("assumptionsbox", "Assumptions"));
    // After a rate is chosen, focus goes to the term for a term of years and otherwise to the
    // lives count. The function is asked at that moment, so it follows the period chosen then. The
    // rate group hands its table code to the mortality group to check.
    rates_.add({
        .variant = form::RateVariant::ThreeMonth,
        .highestIsBest = true,
        .cutTo8 = true,
        .suffixAfterOk = " BEST",
        .okButton = "BitBtn9",
        .parent = "assumptionsbox",
        .firstInputAfterRateFn =
            [this] { return period_.period() == TrustPeriod::TermOfYears ? kTerm : lives_.countName(); },
        .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
    });
    frequency_.add();
    // sameRow for periodbox is set after period_.add(), once a control of that name exists.
    period_.add();
    (*this)["periodbox"].sameRow = true;
    timing_.add();
    mortality_.add();
    (*this)["mortalitybox"].sameRow = true;
    lives_.add();
    period_.addTerm();
    add(form::MoneyEdit(kContribution, "Trust Contribution", "assumptionsbox"));
    add(form::MoneyEdit(kAnnuity, "Annual Annuity", "assumptionsbox"));

    addResults({{"payratestring", "Annuity Payout Rate", 0, "%", "payratepercentlabel"},
                {"annuityanswerstring", "Annuity Factor"},
                {"annuityadjustmentanswerstring", "Annuity Adjustment"},
                {"adjustedannuityanswerstring", "Adjusted Annuity"},
                {"annuityvaluetext", "Value of Annuity"},
                {"remaindervaluetext", "Charitable Remainder"},
                {kExhaustion, "Probability of Exhaustion", 0, "%", "exhaustionpercentlabel"}});

    period_.wireLives();

    // The Section 7520 rate, term and ages as numbers; the timing after them (older files lack it:
    // opening one keeps the timing shown).
    caseFile = {
        .extension = "qv7",
        .filter = "Annuity Trusts|*.qv7",
        .code = 99,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for life unitrust",
    };
    // The pushes fix the order of values in the case file, so reordering them changes how saved
    // files are read. One age field follows the lives count for each age slot.
    caseFile.fields.push_back(form::FixedField(*this, "interestrate", 1));
    caseFile.fields.push_back(form::WholeNumberField(*this, kTerm));
    caseFile.fields.push_back(form::WholeNumberField(*this, lives_.countName()));
    for (int k = 1; k <= lives_.ageCount(); ++k) caseFile.fields.push_back(form::WholeNumberField(*this, lives_.ageName(k)));
    caseFile.fields.push_back(frequency_.caseField());
    caseFile.fields.push_back(form::MoneyField(*this, kContribution));
    caseFile.fields.push_back(form::MoneyField(*this, kAnnuity));
    caseFile.fields.push_back(mortality_.caseField());
    caseFile.fields.push_back(period_.caseField());
    // Added after the original 19 values: the payment timing (1 beginning, 2 end of period).
    caseFile.tail = form::AppendedFields({timing_.caseField()});
    reportTemplate = "crat";

    // Window events are routed by name. An edit in the contribution or the annuity marks the shown
    // results stale.
    on("FormCreate", [this] { FormCreate(); });
    on("FormActivate", [this] { FormActivate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { BitBtn8Click(); });
    for (const char* name : {kContribution, kAnnuity})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
}

void Tformcrat::FormCreate() {
    rates_.create();
    frequency_.reset();
    mortality_.reset();
    period_.reset();
    timing_.reset();
    // apply() runs after every group is reset, so it acts on the reset period.
    period_.apply();
}

void Tformcrat::FormActivate() { rates_.activate(); }

void Tformcrat::calcbuttonClick() {
    // startCalculation hands back the period, rate, table and measured lives, ages and term. When
    // it gives nothing, the click ends with no results written.
    std::optional<TrustPeriodGroup::Start> start = period_.startCalculation(rates_, mortality_);
    if (!start) return;
    AnnuityTrustInput in;
    in.period = start->period;
    in.i = start->i;
    in.table = start->table;
    // The lives count is read before the ages are moved out of start.
    const int count = start->measures.lives;
    in.ages = std::move(start->measures.ages);
    in.term = start->measures.term;
    in.m = frequency_.m();
    in.atBeginning = timing_.atBeginning();
    // lives is true for both life periods, the shorter of lives and a term included.
    const bool lives = in.period != TrustPeriod::TermOfYears;
    in.contribution = amount(kContribution);
    in.annuity = amount(kAnnuity);
    // Both are divisors of the payout and remainder tests: refused before anything is computed.
    // A contribution that shows as $0.00 (a fraction of a cent) is none.
    if (!(Round(in.contribution, 2) > 0))
        return (void)refuse(kContribution, "Enter a trust contribution greater than zero.");
    // A negative annuity is always refused, but a zero one only for life periods. A term of years
    // may value a zero annuity, giving a payout rate of 0 and a remainder equal to the
    // contribution.
    if (in.annuity < 0 || (lives && !(in.annuity > 0)))
        return (void)refuse(kAnnuity, "Enter an annual annuity greater than zero.");

    const AnnuityTrustResults r = AnnuityTrust(in);

    form::ResultWriter out(*this);
    // For life periods r.exhaustion is set, since AnnuityTrust fills it for every period but
    // TermOfYears. A term of years shows the payout rate with no decimals, the factors in general
    // format and a blank exhaustion.
    if (lives) {
        out.fixed("payratestring", r.payoutRate, 3)
            .fixed("annuityanswerstring", r.factor, 4)
            .fixed("annuityadjustmentanswerstring", r.adjustment, 4)
            .fixed("adjustedannuityanswerstring", r.adjustedFactor, 4)
            .fixed(kExhaustion, *r.exhaustion, 3);
    } else {
        out.fixed("payratestring", r.payoutRate, 0)
            .general("annuityanswerstring", r.factor)
            .general("annuityadjustmentanswerstring", r.adjustment)
            .general("adjustedannuityanswerstring", r.adjustedFactor)
            .text(kExhaustion, "");
    }
    out.currency("annuityvaluetext", r.annuityValue).currency("remaindervaluetext", r.remainder);
    out.commit();

    // These are kept for reportValues, so a report follows the last Calculate even if the inputs
    // change after it.
    calculatedPeriod_ = in.period;
    calculatedLives_ = count;
    exhaustion_ = r.exhaustion.value_or(0);
    const long double F = in.contribution;
    // A contribution of 100,000 and a remainder of 9,999.99 set this flag, which drives both the
    // warning below and the report's message.
    remainderBelowTenPercent_ = r.remainder / F < 0.1L;

    const auto warn = [this](const std::string& text) { message(form::MessageKind::Warning, text); };
    // The warnings are independent: one Calculate can raise several, each its own message, and
    // none withdraws the results already written. The two term checks cover the shorter-of and
    // term-of-years periods with their own wording.
    if (in.period == TrustPeriod::ShorterOf && in.term > 20) warn("Term of remainder trust may not exceed 20 years!");
    if (lives && exhaustion_ >= 5)
        warn("Flunks 5% probability of exhaustion test! Probability is " + FormatGeneral(exhaustion_) + "%.");
    if (remainderBelowTenPercent_) warn("Remainder in remainder trust must be at least 10%!");
    // The payout bounds use the annuity over the contribution: $4,000 on $100,000 is 0.04 and
    // warns, and $60,000 is 0.6 and warns.
    if (in.annuity / F < 0.05L) warn("Payout in remainder trust must be at least 5% of trust contribution!");
    if (in.annuity / F > 0.5L) warn("Payout in remainder trust may not exceed 50%!");
    if (in.period == TrustPeriod::TermOfYears && in.term > 20) warn("Term for remainder trust may not exceed 20 years");
    setFocus(firstInput);
}

// Returns the inputs to their start: empty rate, term, ages and amounts, one life, and each group
// reset.
void Tformcrat::BitBtn8Click() {
    setText("interestrate", "");
    rates_.hideMonthLabel();
    setText(kTerm, "");
    setText(lives_.countName(), "1");
    for (int k = 1; k <= lives_.ageCount(); ++k) setText(lives_.ageName(k), "");
    frequency_.reset();
    MarkResultsStale();  // selecting the first item again is a change the list does not announce
    period_.reset();
    mortality_.reset();
    timing_.reset();
    clearAmount(kContribution);
    clearAmount(kAnnuity);
    // apply() comes after the resets so it acts on the reset period.
    period_.apply();
    setFocus(firstInput);
}

void Tformcrat::reportValues(form::ReportValues& v) {
    // The N/A choices follow the period of the last Calculate rather than the one now selected.
    const bool termOfYears = calculatedPeriod_ == TrustPeriod::TermOfYears;
    v.fields({{"interest", "interestrate"},
              {"contribution", kContribution},
              {"annualannuity", kAnnuity},
              {"p/o rate", "payratestring"},
              {"factor", "annuityanswerstring"},
              {"adjustment", "annuityadjustmentanswerstring"},
              {"adjustedfactor", "adjustedannuityanswerstring"},
              {"annuityvalue", "annuityvaluetext"},
              {"charitableremainder", "remaindervaluetext"}});
    v.set("frequency", frequency_.word())
        .set("mortalitytable", termOfYears ? "N/A" : mortality_.tableName())
        .set("beginorend", timing_.word())
        .set("numberoflives", termOfYears ? "N/A" : (*this)[lives_.countName()].text)
        // The probability is shown wherever it was computed (lives, and the shorter of lives and a term).
        .set("exhaustion", termOfYears ? "N/A        " : (*this)[kExhaustion].text + "  %")
        .set("exhaustmessage", !termOfYears && exhaustion_ >= 5 ? "Flunks 5% probability of exhaustion test!" : "")
        .set("tenpercentmessage",
             remainderBelowTenPercent_ ? "Trust doesn\"t meet IRS requirement that remainder equal at least 10%" : "");
    // The period group adds its own entries, given the trust's title and the period and lives
    // count of the last Calculate.
    period_.reportValues(v, "Charitable Remainder Annuity Trust", calculatedPeriod_, calculatedLives_);
}

ARVALE_REGISTER_WINDOW(Tformcrat, "CharitableRemainderAnnuityTrusts1");

}  // namespace arvale::calculators
