/*
 * Values the payments of a charitable lead annuity trust for a term of years, a life, the shorter
 * of the two, or a shark-fin schedule, and runs the window that collects the inputs. Calculate
 * reads the window into a LeadAnnuityInput and passes it to LeadAnnuity, which builds the factor
 * and the annuity's value. For a measuring life it also bounds that value with the eroding-corpus
 * computation: ErodingCorpusYears finds how long the contribution lasts, and ErodingCorpusValue,
 * through the Commutation values, values an annuity ending then. Shark-fin trusts take their own
 * path through calculateSharkFin. calculatedPeriod_ records which period the last completed
 * calculation used, and the report follows it.
 */
#include "calculators/charitable/lead_annuity.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "calculators/charitable/lead_economics.h"
#include "calculators/charitable/lead_trust.h"
#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

// ---------------------------------------------------------------------------------------------------
// The values

namespace {

// The yearly discount factor v = 1/(1+i); at i = 0.05 it is about 0.952381.
long double Discount(double i) { return Divide(1.0L, 1.0L + static_cast<long double>(i)); }

// Commutation values at a discount v: Q(y) = N(y+1) + M(y) / 2, the numerator of the life annuity
// whose factor is (1 - remainder) / i, and 0 from age 110 on.
class Commutation {
public:
    // vMinus_ is a Powers built from the same v, and Q calls it with a + 1 for each age's term.
    Commutation(const MortalityTable& table, long double v) : table_(table), v_(v), vMinus_(v) {}

    // The usual commutation D(y) = v^y times l(y), the survivors at age y.
    double D(int y) const { return Checked(static_cast<double>(Power(v_, y) * table_.lx(y))); }

    // m sums the discounted deaths and n the discounted survivors from age y on, each with
    // vMinus_(a + 1). The total is n plus half of m.
    double Q(int y) const {
        // Past the table's last age there are no survivors to pay, so the numerator is 0.
        if (y >= kMortalityAges) return 0;
        double m = 0, n = 0;
        for (int a = y; a < kMortalityAges; ++a) {
            const double term = static_cast<double>(vMinus_(a + 1) * (table_.lx(a) - table_.lx(a + 1)));
            // The first zero term is taken as the end of the table's survivors, and the sum stops
            // there.
            if (term == 0) break;
            // Each step adds in long double, then rounds the running sum back to double.
            m = static_cast<double>(static_cast<long double>(m) + term);
        }
        for (int a = y; a < kMortalityAges; ++a) {
            const double term = static_cast<double>(vMinus_(a + 1) * table_.lx(a + 1));
            if (term == 0) break;
            n = static_cast<double>(static_cast<long double>(n) + term);
        }
        // The halved deaths count each death as if it came halfway through its year.
        return static_cast<double>(static_cast<long double>(n) + static_cast<long double>(m) / 2);
    }

private:
    const MortalityTable& table_;
    long double v_;
    Powers vMinus_;
};

}  // namespace

// Runs the corpus forward one period at a time: j is the period rate equivalent to i a year, and
// each period pays annuity / m. At the beginning, a period pays first and then earns interest on
// what is left, with no negative interest. At the end, it earns on the opening balance and then
// pays. Example, m = 1, contribution 100, annuity 30, i = 0.1, end of period: 80, 58, 33.8, 7.18,
// then -22.10, so k = 5 and 5 years.
int ErodingCorpusYears(double contribution, double annuity, double i, int m, bool atBeginning, int age) {
    // Example: i = 0.06 and m = 12 give j of about 0.004868 a month.
    const double j = static_cast<double>(Power(1.0L + static_cast<long double>(i), 1.0L / m) - 1.0L);
    const double payment = static_cast<double>(static_cast<long double>(annuity) / m);
    double balance = contribution;
    long long k = 0;
    int a = age;
    // Ends at the latest when the life would be 110: the age moves on every m periods.
    for (;;) {
        const long double b = balance;
        balance = atBeginning ? static_cast<double>(b - payment + std::max(0.0L, j * (b - payment)))
                              : static_cast<double>(b - payment + j * b);
        // The age is tested as it stood at the start of the period, before it moves on below.
        const bool last = balance < 0 || a > 109;
        ++k;
        if (k % m == 0) ++a;
        if (last) break;
    }
    // At the beginning of a period, the period that overdrew the corpus paid at its start, so it
    // is not counted. The same example paid at the beginning ends after k = 4 (77, 51.7, 23.87,
    // -6.13), which is 3 years.
    const long double years = static_cast<long double>(atBeginning ? k - 1 : k) / m;
    if (m == 1) return static_cast<int>(years);
    // With several payments a year, any part of a year counts as a whole year. For m = 4 and k =
    // 10 at the end: 2.5 years, so 3.
    const double tenths = Round(years, 1);
    const double whole = std::trunc(tenths);
    return static_cast<int>(tenths != whole ? whole + 1 : whole);
}

// Values the charity's payments as an annuity that stops once the corpus is spent: full payments A
// for years - 1 years, and in the last year a payment P. P is the one that makes the term-certain
// value equal the contribution. The value then uses the life factors: (A - P) x aT1 + P x aT.
ErodingCorpus ErodingCorpusValue(const MortalityTable& table, double contribution, double annuity, double i,
                                 double adjustment, int age, int years) {
    ErodingCorpus r;
    r.years = years;
    if (years <= 0) {
        // Paid at the beginning of the first period, the first payment alone is more than the
        // corpus: the charity receives all of it at once, while the life is certainly living.
        r.finalPayment = contribution;
        r.value = contribution;
        return r;
    }
    const long double v = Discount(i);
    const Commutation c(table, v);
    const long double dx = c.D(age);
    const long double qx = c.Q(age);
    // The temporary life annuity factor for t years, (Q(x) - Q(x+t)) / D(x), rounded to 4
    // decimals, then times the adjustment and rounded again.
    const auto lifeFor = [&](int t) {
        return Round(static_cast<long double>(Round(Divide(qx - c.Q(age + t), dx), 4)) * adjustment, 4);
    };
    const auto certainFor = [&](int t) {
        // The term-certain factor (1 - v^t) / i, with the same adjustment.
        return Round(Divide(1.0L - Power(v, t), i) * adjustment, 4);
    };
    const double aT = lifeFor(years), aT1 = lifeFor(years - 1);
    const double cT = certainFor(years), cT1 = certainFor(years - 1);
    const long double A = annuity;
    if (cT == cT1) {
        // So far out the term-certain factors no longer tell the last year from the one before: the
        // last payment is worth nothing at four decimals, and the annuity is valued as full payments.
        r.finalPayment = annuity;
        r.value = Checked(static_cast<double>(A * aT));
        return r;
    }
    // Example: contribution 100, A 30, i 0.1, adjustment 1, 5 years. cT1 = 3.1699 and cT = 3.7908,
    // so P = (100 - 95.097) / 0.6209, about 7.90. That is what the 7.18 left after year four grows
    // to by the end of year five.
    const long double P = Divide(static_cast<long double>(contribution) - A * cT1, static_cast<long double>(cT) - cT1);
    r.finalPayment = Checked(static_cast<double>(P));
    // Equal to A x aT1 + P x (aT - aT1): the last year's life factor applies only to the last
    // payment.
    r.value = Checked(static_cast<double>((A - P) * aT1 + P * aT));
    return r;
}

LeadAnnuityResults LeadAnnuity(const LeadAnnuityInput& in) {
    const double i = in.i;
    const long double C = in.contribution;
    const long double A = in.annuity;
    LeadAnnuityResults r;
    // The payout rate is a percent: A 5,000 on C 100,000 gives 5.00.
    r.payoutRate = Checked(static_cast<double>(Divide(100.0L * A, C)));

    if (in.period == LeadPeriod::TermOfYears) {
        r.factor = TermAnnuityFactor(i, in.term);
        r.adjustment = in.atBeginning ? BeginningOfPeriodAdjustment(i, in.m) : EndOfPeriodAdjustment(i, in.m);
        r.adjustedFactor = AdjustedAnnuityFactor(r.factor, r.adjustment);
        r.annuityValue = Checked(static_cast<double>(A * r.adjustedFactor));
        // No measuring life means there is no eroding-corpus limit; the remainder is floored at
        // zero.
        r.remainder = std::max(0.0, Checked(static_cast<double>(C - r.annuityValue)));
        return r;
    }

    const MortalityTable& table = *in.table;
    const bool shorterOf = in.period == LeadPeriod::ShorterOf;
    // Lead trusts here measure one life only.
    const int ages[] = {in.age};
    // Paid at the beginning of each period, a life annuity is the end-of-period one plus the first
    // payment; for the shorter of a life and a term the beginning-of-period adjustment does it.
    r.adjustment = shorterOf && in.atBeginning ? BeginningOfPeriodAdjustment(i, in.m) : EndOfPeriodAdjustment(i, in.m);
    if (shorterOf) {
        // The chance that the life outlives the term, from the table's survivors at the age after
        // the term and at the starting age.
        const long double survivesTerm = table.ratio(in.age + in.term, table.lx(in.age));
        // From 1 = i x a + (discounted end value): 1, less the value of the life surviving the
        // term, less the remainder within the term, leaves i times the temporary life annuity
        // factor.
        const long double income = 1.0L - survivesTerm * Power(Discount(i), in.term) -
                                   RemainderFactorWithinTerm(table, ages, i, in.term);
        r.factor = Round(Divide(income, i), 4);
    } else {
        r.factor = LifeAnnuityFactor(RemainderFactor(table, ages, i), i);
    }
    r.adjustedFactor = AdjustedAnnuityFactor(r.factor, r.adjustment);
    long double value = A * r.adjustedFactor;
    // Example: A 12,000 paid monthly at the beginning adds 1,000 to the end-of-period value.
    if (!shorterOf && in.atBeginning) value += A / in.m;
    // Rounded to cents, as the remainder below is computed from it.
    r.annuityValue = Round(value, 2);
    r.remainder = std::max(0.0, Checked(static_cast<double>(C - r.annuityValue)));

    // The eroding corpus always takes the adjustment for its own timing, even for a plain life,
    // whose r.adjustment is the end-of-period one.
    const double erodingAdjustment = in.atBeginning ? BeginningOfPeriodAdjustment(i, in.m) : EndOfPeriodAdjustment(i, in.m);
    const int years = ErodingCorpusYears(in.contribution, in.annuity, i, in.m, in.atBeginning, in.age);
    r.eroding = ErodingCorpusValue(table, in.contribution, in.annuity, i, erodingAdjustment, in.age, years);
    const double L = r.eroding->value;
    // The charity's annuity can be worth no more than the payments the corpus can fund.
    r.limitedValue = std::min(L, r.annuityValue);
    // The family receives what the charity's limited annuity leaves, where it is less than both the
    // unlimited annuity and the contribution.
    if (L < std::min(in.contribution, r.annuityValue)) r.remainder = Checked(static_cast<double>(C - L));
    return r;
}

// ---------------------------------------------------------------------------------------------------
// The window

namespace {

constexpr const char* kNotebook = "TabbedNotebook1";
constexpr const char* kResultsPage = "assumptionspage";
constexpr const char* kEconomicsPage = "economicspage";
constexpr const char* kTerm = "termstring";
constexpr const char* kContribution = "trustcontributiontext";
constexpr const char* kAnnuity = "annualannuitytext";
constexpr const char* kGrowth = "growth_rate";
constexpr const char* kPercentSign = "pct_sign";
constexpr const char* kSharkOpen = "see_shark_pmts";
constexpr const char* kGrid = "ecogrid";
constexpr const char* kChart = "ecochart";
constexpr const char* kLimited = "charitable_annuity";
constexpr const char* kRemainder = "remaindervaluetext";
constexpr const char* kValue = "annuityvaluetext";
// Terms are capped at the number of years the shark-fin box holds; the messages below name 40.
constexpr int kLongestTerm = SharkFinBox::kYears;

struct PeriodButton {
    const char* name;
    const char* caption;
    LeadPeriod period;
};
// period() reads these in order. setPeriod and the case file use the enum's integer value.
constexpr PeriodButton kPeriods[] = {
    {"lifebutton", "Life ", LeadPeriod::Life},
    {"termofyearsbutton", "Term of Years", LeadPeriod::TermOfYears},
    {"combobutton", "Shorter of Life or Term", LeadPeriod::ShorterOf},
    {"sharkbutton", "Shark-Fin Trust", LeadPeriod::SharkFin},
};

// The periods that need an age and a mortality table.
bool LifeMeasured(LeadPeriod p) { return p == LeadPeriod::Life || p == LeadPeriod::ShorterOf; }

}  // namespace

Tlead_annuityform::Tlead_annuityform()
    : CalculatorForm("Tlead_annuityform", "Charitable LeadAnnuity Trusts ", 85),
      rates_(*this),
      frequency_(*this, {.label = "", .box = "frequencybox", .boxCaption = "Payment Frequency", .parent = "assumptionsbox"}),
      timing_(*this, {.names = form::TimingButtons::Names::PayAt, .beginningFirst = true, .box = "GroupBox4",
                      .caption = "Annuity Payable At:", .parent = "assumptionsbox"}),
      mortality_(*this, {.parent = "assumptionsbox", .names = {{kTable90CM, "Table90cmbutton"}}}),
      shark_(*this, {.parent = "resultspanel", .calculate = [this] { calcbuttonClick(); }, .focusWhenDone = kGrowth}) {
    addFrame("CHARITABLE LEAD ANNUITY TRUSTS");

    form::Control notebook = form::Pages(kNotebook);
    notebook.tabStop = false;
    add(std::move(notebook));
    add(form::Page(kResultsPage, "Assumptions/Results", kNotebook));
    add(form::Page(kEconomicsPage, "Economic results", kNotebook));

    add(form::Group("assumptionsbox", "Assumptions", kResultsPage));
    // Picking a rate can call back into the mortality group to check its table against the rate's
    // code.
    rates_.add({
        .variant = form::RateVariant::ThreeMonth,
        .highestIsBest = false,  // the charity's deduction falls as the rate rises
        .cutTo8 = true,
        .parent = "assumptionsbox",
        .firstInputAfterRate = "freqbox",
        .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
    });
    frequency_.add();
    add(form::Group("GroupBox3", "Payment Period", "assumptionsbox"));
    (*this)["GroupBox3"].sameRow = true;
    for (const PeriodButton& b : kPeriods) {
        form::Control radio = form::Radio(b.name, b.caption, "GroupBox3");
        // Life is checked when the window opens.
        radio.checked = b.period == LeadPeriod::Life;
        add(std::move(radio));
        const LeadPeriod p = b.period;
        on(std::string(b.name) + "Click", [this, p] { periodClick(p); });
        // Leaving any period button re-applies which of age and term are enabled.
        on(std::string(b.name) + "Exit", [this] { applyAgeAndTerm(); });
    }
    timing_.add();
    mortality_.add();
    (*this)["mortalitybox"].sameRow = true;
    AddLeadAge(*this, "assumptionsbox");
    form::Control term = form::Edit(kTerm, "Length of Term", "assumptionsbox", 2);
    term.text = "1";
    term.hint = "(1-40 years)";
    add(std::move(term));
    add(form::MoneyEdit(kContribution, "Trust Contribution", "assumptionsbox"));
    add(form::MoneyEdit(kAnnuity, "Annual Annuity", "assumptionsbox"));
    form::Control growth = form::Edit(kGrowth, "Asset Growth Rate", "assumptionsbox", 6);
    growth.text = "0";
    add(std::move(growth));
    form::Control percent = form::Label(kPercentSign, "%", "assumptionsbox");
    percent.sameRow = true;
    add(std::move(percent));
    add(form::Button(kSharkOpen, "Enter Shark-Fin Payments", "assumptionsbox"));

    // The results, and under them the payments box when it is open, beside the assumptions.
    form::Control right = form::Panel("resultspanel", kResultsPage);
    right.sameRow = true;
    add(std::move(right));
    addResults({{"payratestring", "Annuity Payout Rate", 0, "%", "payratepercentlabel"},
                {"annuityanswerstring", "Annuity Factor"},
                {"annuityadjustmentanswerstring", "Annuity Adjustment"},
                {"adjustedannuityanswerstring", "Adjusted Annuity"},
                {kValue, "Value of Annuity"},
                {kLimited, "Value of Charitable\nAnnuity as Limited by \nIRS Eroding Corpus Example 5\nin Reg. section "
                           "25.7520-3(b)(2)(v)"},
                {kRemainder, "Value of Remainder"}},
               {.parent = "resultspanel", .besideAssumptions = false});
    shark_.add();

    form::Control grid = form::Grid(kGrid, kEconomicsPage);
    grid.rowsShown = 22;  // half of a 40-year projection at a time, beside its chart
    add(std::move(grid));
    form::Control chart = form::Chart(kChart, kEconomicsPage);
    chart.sameRow = true;
    add(std::move(chart));

    // The code 199 and the Real48 width must match for a case file to be read; otherwise the
    // wrong-code message is shown.
    caseFile = {
        .extension = "lat",
        .filter = "Annuity Trusts|*.lat",
        .saveInitialNameText = "*lat",
        .code = 199,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for lead annuity trust",
    };
    // Each entry in this list stands for one record of the file, in order. That is why the unused
    // records are still pushed: moving an entry would misread existing files.
    std::vector<form::CaseField>& f = caseFile.fields;
    f.push_back(form::FixedField(*this, "interestrate", 1));
    f.push_back(form::WholeNumberField(*this, kTerm));
    // A record the layout reserved holds the timing (1 beginning, 2 end of period); older files
    // wrote 0 there, and opening one keeps the timing shown.
    f.push_back(timing_.caseField());
    f.push_back(form::WholeNumberField(*this, kLeadAge));
    for (int k = 6; k <= 14; ++k) f.push_back(form::UnusedCaseValue());
    f.push_back(frequency_.caseField());
    f.push_back(form::MoneyField(*this, kContribution));
    f.push_back(form::MoneyField(*this, kAnnuity));
    f.push_back(mortality_.caseField());
    // Stores the period as its enum integer. A value that is not whole is ignored on reading, and
    // an unknown code leaves the buttons as they are, since setPeriod then returns false.
    f.push_back({[this] { return static_cast<double>(static_cast<int>(period())); },
                 [this](double v) {
                     if (v == std::trunc(v)) setPeriod(static_cast<int>(v));
                 }});
    // One record per shark-fin year, whether the term uses it or not.
    for (int year = 1; year <= SharkFinBox::kYears; ++year) f.push_back(shark_.caseField(year));
    // Growth is stored as a decimal and shown as a percent.
    f.push_back({[this] { return static_cast<double>(static_cast<long double>(floatOf(kGrowth)) / 100); },
                 // Read at the file's width first, so a 6-byte 0.07125 shows 7.125, not 7.13.
                 [this](double v) { setText(kGrowth, FormatGeneral(StrToFloat(caseValueText(v)) * 100.0)); }});

    reportTemplate = "lead_annuity";
    reportDataSets = {{"frxUserDataSet1", kGrid}};
    reportCharts = {{"economics", kChart}};

    on("FormCreate", [this] { FormCreate(); });
    // Each activation refreshes the rate group.
    on("FormActivate", [this] { rates_.activate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { BitBtn8Click(); });
    // Editing any of these makes the shown results stale until Calculate runs again.
    for (const char* name : {kTerm, kContribution, kAnnuity, kGrowth})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    for (int year = 1; year <= SharkFinBox::kYears; ++year)
        on(SharkFinBox::yearName(year) + "Change", [this] { MarkResultsStale(); });
    on("termstringExit", [this] { termstringExit(); });
    // Going on from the contribution (Tab or Enter) leads to the payments; a click elsewhere, on
    // Calculate say, is left to do what it does.
    on("trustcontributiontextExit", [this] {
        // Only Tab or Enter moves focus to the next control in tab order; a click goes elsewhere.
        if (period() == LeadPeriod::SharkFin && focused() == nextInTabOrder(kContribution)) setFocus(kSharkOpen);
    });
    on("see_shark_pmtsClick", [this] {
        // readTerm refuses out-of-range terms, so the box opens only for 1 to kLongestTerm years.
        if (const std::optional<int> n = readTerm()) shark_.open(*n);
    });
    on("TabbedNotebook1Change", [this] { TabbedNotebook1Change(); });
}

// Resets each group, then sets Life, which through applyPeriod hides the growth rate, the chart
// and the shark-fin controls.
void Tlead_annuityform::FormCreate() {
    rates_.create();
    frequency_.reset();
    mortality_.reset();
    timing_.reset();
    setPeriod(static_cast<int>(LeadPeriod::Life));
    PrepareEconomicGrid((*this)[kGrid]);
    setFocus(firstInput);
}

LeadPeriod Tlead_annuityform::period() const {
    for (const PeriodButton& b : kPeriods)
        if ((*this)[b.name].checked) return b.period;
    // Falls back to Life if no button is checked.
    return LeadPeriod::Life;
}

bool Tlead_annuityform::setPeriod(int code) {
    for (const PeriodButton& b : kPeriods)
        if (static_cast<int>(b.period) == code) {
            // setChecked fires the button's Click, so periodClick also runs and marks the results
            // stale.
            setChecked(b.name);  // a change fires its Click, as a click does
            applyPeriod(b.period);
            return true;
        }
    return false;
}

void Tlead_annuityform::applyAgeAndTerm() {
    const LeadPeriod p = period();
    // Age is needed for Life and Shorter-of, and the term for every period but Life.
    EnableField((*this)[kLeadAge], LifeMeasured(p));
    EnableField((*this)[kTerm], p != LeadPeriod::Life);
}

void Tlead_annuityform::periodClick(LeadPeriod p) {
    MarkResultsStale();
    applyPeriod(p);
    // Shorter-of needs both an age and a term, so the focus is left where it is.
    if (p == LeadPeriod::Life) setFocus(kLeadAge);
    else if (p != LeadPeriod::ShorterOf) setFocus(kTerm);
}

void Tlead_annuityform::applyPeriod(LeadPeriod p) {
    const bool shark = p == LeadPeriod::SharkFin;
    (*this)["GroupBox4"].enabled = !shark;  // keeps its setting for the present value's adjustment
    (*this)["mortalitybox"].enabled = LifeMeasured(p);
    applyAgeAndTerm();
    (*this)[kAnnuity].enabled = !shark;
    (*this)[kGrowth].visible = p != LeadPeriod::Life;
    (*this)[kChart].visible = p != LeadPeriod::Life;  // a life has no projection to draw
    (*this)[kPercentSign].visible = shark;
    (*this)[kSharkOpen].visible = shark;
    // Leaving shark-fin closes the payments box; its year values stay in their fields.
    if (!shark) shark_.hide();
}

std::optional<int> Tlead_annuityform::readTerm() {
    const int n = StrToInt((*this)[kTerm].text);
    // The schedule of payments and the economic analysis cover at most 40 years.
    if (n < 1) return refuse(kTerm, "Minimum Term = 1!"), std::nullopt;
    if (n > kLongestTerm) return refuse(kTerm, "Maximum Term = 40!"), std::nullopt;
    return n;
}

// Checks the term when focus leaves it, but only warns and returns focus; Calculate refuses
// through readTerm. For shark-fin, a valid term enables that many year boxes.
void Tlead_annuityform::termstringExit() {
    const std::string& text = (*this)[kTerm].text;
    if (form::IsBlank(text)) return;  // retyped later; Calculate reads it
    const int n = StrToInt(text);
    if (n < 1 || n > kLongestTerm) {
        error(n < 1 ? "Minimum Term = 1!" : "Maximum Term = 40!");
        setFocus(kTerm);
        return;
    }
    if (period() == LeadPeriod::SharkFin) {
        (*this)[kAnnuity].enabled = false;
        shark_.enableYears(n);
    }
}

// Changing pages recalculates, so the economics page shows the current inputs; index 1 is that
// page.
void Tlead_annuityform::TabbedNotebook1Change() {
    calcbuttonClick();
    if ((*this)[kNotebook].pageIndex == 1) setFocus(kGrid);
}

void Tlead_annuityform::calcbuttonClick() {
    // A rate choice still pending is applied first; if it fails, nothing is read.
    if (!rates_.applyPendingChoice()) return;
    const LeadPeriod p = period();
    LeadAnnuityInput in;
    in.period = p;
    in.m = frequency_.m();
    in.atBeginning = timing_.atBeginning();
    in.i = static_cast<double>(static_cast<long double>(rates_.rate()) / 100);
    if (LifeMeasured(p)) {
        const std::optional<int> age = ReadLeadAge(*this);
        // ReadLeadAge refuses a bad age itself; here the calculation just stops.
        if (!age) return;
        in.age = *age;
        in.table = &mortality_.table();
    }
    if (p != LeadPeriod::Life) {
        const std::optional<int> term = readTerm();
        if (!term) return;
        in.term = *term;
    }
    in.contribution = amount(kContribution);
    // A shark-fin trust takes its payments from the year boxes, so the annual annuity is 0.
    in.annuity = p == LeadPeriod::SharkFin ? 0 : amount(kAnnuity);
    // The payout rate divides by the contribution and every factor by the rate.
    if (!(in.contribution > 0)) return (void)refuse(kContribution, "Enter a trust contribution greater than zero.");
    // A zero annuity is allowed; only a negative one is refused.
    if (in.annuity < 0) return (void)refuse(kAnnuity, "Enter an annual annuity of zero or more.");
    if (!(in.i > 0)) return (void)refuse("interestrate", "Enter a Section 7520 rate greater than zero.");
    // Growth only feeds the projection, which a life does not have.
    const double growth = p == LeadPeriod::Life ? 0 : static_cast<double>(static_cast<long double>(floatOf(kGrowth)) / 100);

    if (p == LeadPeriod::SharkFin) {
        // A refusal returns false, leaving calculatedPeriod_ and the shown results as they were.
        if (!calculateSharkFin(in.i, in.term)) return;
    } else {
        const LeadAnnuityResults r = LeadAnnuity(in);
        form::ResultWriter out(*this);
        out.fixed("payratestring", r.payoutRate, 2);
        // A term of years has no measuring life and so no eroding-corpus limit; its factors are
        // shown in general format rather than to 4 decimals.
        if (p == LeadPeriod::TermOfYears) {
            out.general("annuityanswerstring", r.factor)
                .general("annuityadjustmentanswerstring", r.adjustment)
                .general("adjustedannuityanswerstring", r.adjustedFactor)
                .text(kLimited, "Not applicable");
        } else {
            out.fixed("annuityanswerstring", r.factor, 4)
                .fixed("annuityadjustmentanswerstring", r.adjustment, 4)
                .fixed("adjustedannuityanswerstring", r.adjustedFactor, 4)
                .currency(kLimited, r.limitedValue);
        }
        out.currency(kValue, r.annuityValue).currency(kRemainder, r.remainder);
        // The schedule follows the same trust: a life has none.
        std::vector<EconomicYear> years;
        if (p != LeadPeriod::Life)
            years = ProjectTrust(in.contribution, growth, in.m, std::vector<double>(static_cast<std::size_t>(in.term), in.annuity));
        // The result fields are written before the grid and chart are redrawn.
        out.commit();
        if (p == LeadPeriod::Life)
            ShowLifeNotice((*this)[kGrid]);
        else
            ShowEconomicGrid((*this)[kGrid], years, (*this)[kGrowth].text);
        (*this)[kChart].setChart(EconomicChart(years));
    }
    // Set only after a completed calculation; the report describes this period.
    calculatedPeriod_ = p;
    setFocus(firstInput);
}

// Values a schedule of year-by-year payments. It checks them, may fill in the last payment so the
// trust zeroes out, and then shows the present value capped at the contribution with the remainder
// floored at zero. Returns false after a refusal.
bool Tlead_annuityform::calculateSharkFin(double i, int term) {
    const double C = amount(kContribution);
    const int m = frequency_.m();
    // The timing buttons are disabled but keep their setting, which still chooses the adjustment.
    const double adjustment = timing_.atBeginning() ? BeginningOfPeriodAdjustment(i, m) : EndOfPeriodAdjustment(i, m);
    const double growth = static_cast<double>(static_cast<long double>(floatOf(kGrowth)) / 100);
    // Payments are indexed by year - 1, one for each year of the term.
    std::vector<double> payments = shark_.payments(term);
    // A refused payment is shown in its box, opened again if it was closed.
    const auto refusePayment = [&](int year, const std::string& message) {
        if (!shark_.showing()) shark_.open(term);
        return refuse(SharkFinBox::yearName(year), message);
    };
    for (int year = 1; year <= term; ++year)
        if (payments[static_cast<std::size_t>(year - 1)] < 0)
            return refusePayment(year, "Enter a payment of zero or more for each year of the term.");
    if (shark_.zeroOut()) {
        // The last payment of the term is set so the present value comes to the contribution; it is
        // kept as computed, and shown to the cent.
        const double last = ZeroedOutFinalPayment(payments, C, i, adjustment);
        // Only a negative last payment would bring payments already worth more than the trust
        // down to the contribution: that is no annuity, and nothing is changed.
        if (last < 0)
            return refusePayment(term, "The earlier payments are worth more than the trust contribution: no final "
                                       "payment can zero out the trust.");
        // The computed last payment goes into both the valuation and its field; the field is
        // marked unedited, and the zero-out choice is cleared.
        payments.back() = last;
        form::Control& field = (*this)[SharkFinBox::yearName(term)];
        field.amount = last;
        field.edited = false;
        setText(field.name, FormatCurrency(last));
        shark_.clearZeroOut();
    }
    const double pv = SharkFinPresentValue(payments, i, adjustment);
    const std::vector<EconomicYear> years = ProjectTrust(C, growth, m, payments);

    form::ResultWriter out(*this);
    for (const char* name : {"payratestring", "annuityanswerstring", "annuityadjustmentanswerstring",
                             "adjustedannuityanswerstring", kLimited})
        out.text(name, "N/A");
    // Example: C 100,000 and pv 104,000 show 100,000 and a remainder of 0.
    out.currency(kValue, C > pv ? pv : C).currency(kRemainder, C - pv > 0 ? C - pv : 0);
    out.commit();
    ShowEconomicGrid((*this)[kGrid], years, (*this)[kGrowth].text);
    (*this)[kChart].setChart(EconomicChart(years));
    return true;
}

// Clears the inputs and returns to Life, which also hides and closes the shark-fin controls.
void Tlead_annuityform::BitBtn8Click() {
    setText("interestrate", "");
    rates_.hideMonthLabel();
    setText(kTerm, "");
    setText(kLeadAge, "");
    frequency_.reset();
    MarkResultsStale();  // selecting the first item again is a change the list does not announce
    mortality_.reset();
    timing_.reset();
    clearAmount(kContribution);
    clearAmount(kAnnuity);
    setPeriod(static_cast<int>(LeadPeriod::Life));
    setFocus(firstInput);
}

// A shark-fin case needs no age or single annuity. The age is set to "0" and the annuity cleared
// and disabled; then the year boxes the stored term allows are enabled.
void Tlead_annuityform::afterCaseFileOpened() {
    MarkResultsStale();
    if (period() != LeadPeriod::SharkFin) return;
    setText(kLeadAge, "0");
    clearAmount(kAnnuity);
    (*this)[kAnnuity].enabled = false;
    const std::string& term = (*this)[kTerm].text;
    try {
        // A term that is not a number leaves the year boxes as they were.
        shark_.enableYears(StrToInt(term));
    } catch (const ConvertError&) {
        // Calculate reports the term.
    }
    shark_.done();
}

form::ReportJob Tlead_annuityform::reportJob() {
    form::ReportJob job = CalculatorForm::reportJob();
    // A trust for a life has no projection: its second page prints no rows.
    if (calculatedPeriod_ == LeadPeriod::Life) job.dataSets["frxUserDataSet1"] = &blankSchedule_;
    return job;
}

void Tlead_annuityform::reportValues(form::ReportValues& v) {
    // The heading and the N/A choices follow the last calculated period, not the buttons as they
    // stand now.
    const LeadPeriod p = calculatedPeriod_;
    const bool life = p == LeadPeriod::Life;
    v.fields({{"interest", "interestrate"},
              {"contribution", kContribution},
              {"p/o rate", "payratestring"},
              {"factor", "annuityanswerstring"},
              {"adjustment", "annuityadjustmentanswerstring"},
              {"adjustedfactor", "adjustedannuityanswerstring"},
              {"annuityvalue", kValue},
              {"remainder", kRemainder},
              {"exh_rem", kLimited}});
    const char* title = p == LeadPeriod::Life          ? "Charitable Lead Annuity Trust for a Life"
                          : p == LeadPeriod::TermOfYears ? "Charitable Lead Annuity Trust for a Term of Years"
                          : p == LeadPeriod::ShorterOf   ? "Charitable Lead Annuity Trust for Shorter of a Life or a Term of Years"
                                                         : "Shark Fin Charitable Lead Annuity Trust";
    v.set("heading", title)
        .set("frequency", frequency_.word())
        .set("beginorend", timing_.word())
        .set("age", LifeMeasured(p) ? (*this)[kLeadAge].text : "N/A")
        .set("term", life ? "N/A" : (*this)[kTerm].text)
        .set("annualannuity", p == LeadPeriod::SharkFin ? "Variable" : (*this)[kAnnuity].text)
        .set("mortalitytable", LifeMeasured(p) ? mortality_.tableName() : "N/A")
        .set("page2header", life ? "" : "Lead Annuity Trust Economic Analysis")
        .set("growthlabel", life ? "" : "Asset Growth Rate:")
        .set("growth", life ? "" : (*this)[kGrowth].text + "  %");
}

// Registers the window under the name the program's menus call it by.
ARVALE_REGISTER_WINDOW(Tlead_annuityform, "LeadAnnuityTrusts1");

}  // namespace arvale::calculators
