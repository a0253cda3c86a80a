/*
 * Values the annuity a grantor keeps in a GRAT and projects the trust. GratTermCertainFactor and
 * GratMortalityFactor price a growing annuity as one level annuity per yearly increment, each
 * deferred to the year it begins. Grat multiplies the chosen factor by the first-year annuity and,
 * optionally, replaces that by the value of what the corpus can actually pay. From it Grat derives
 * the gift, the zero-out annuity, the end value and a yearly schedule. Tform17 reads and checks
 * the inputs, writes the results and fills the schedule grid on the second page; the mortality
 * checkbox enables the age, the table buttons and the exhaustion option.
 */
#include "calculators/grantor/grat.h"

#include <algorithm>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

// The weight of year j's increment: 1 for the first year, then (1 + r)^j - (1 + r)^(j-1), kept
// as a running product so a level annuity has exactly 0 beyond the first year.
class Increments {
public:
    explicit Increments(double r) : r_(r) {}
    // With r = 0.1, successive calls return 1, 0.1 and 0.11. Their running totals, 1, 1.1 and
    // 1.21, are the payments of years 1 to 3 per unit of the first.
    double next() {
        if (first_) {
            first_ = false;
            return 1.0;
        }
        const double before = g_;
        g_ = static_cast<double>(g_ + static_cast<long double>(g_) * r_);
        return static_cast<double>(static_cast<long double>(g_) - before);
    }

private:
    double r_;
    // The payment multiple (1 + r)^(calls − 1) after the calls made so far.
    double g_ = 1.0;
    bool first_ = true;
};

// a(y, k): income of 1 a year until the earlier of k years or the death of a person aged y.
double TermOrLifeAnnuity(const MortalityTable& table, int age, int years, double i) {
    // The rounded value is what each term of GratMortalityFactor and both parts of ExhaustedValue
    // use.
    return Round(Divide(TermOrLifeIncomeFactor(table, age, years, i), i), 4);
}

}  // namespace

double GratTermCertainFactor(double i, double increase, int years) {
    const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
    Increments delta(increase);
    long double sum = 0;
    // Increment j starts in year j + 1 and runs the remaining years − j, and v(j) defers it. For
    // years = 2 and r = 0.1 the sum is TermAnnuityFactor(i, 2) + 0.1·v·TermAnnuityFactor(i, 1).
    for (int j = 0; j < years; ++j) sum += delta.next() * v(j) * TermAnnuityFactor(i, years - j);
    return Round(sum, 4);
}

double GratMortalityFactor(const MortalityTable& table, int age, double i, double increase, int years) {
    const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
    // Survivors at the starting age; each later year's survival is l(x + j) over this.
    const long double entry = table.lx(age);
    Increments delta(increase);
    long double sum = 0;
    for (int j = 0; j < years; ++j) {
        const double weight = delta.next();
        if (age + j > 109) break;  // nobody left to pay: D_(x+j) is 0
        const long double survival = v(j) * Divide(table.lx(age + j), entry);  // D_(x+j) / D_x
        // Each increment is a term-or-life annuity for someone aged x + j over the remaining years
        // − j, weighted by the chance of reaching that age and discounted j years.
        sum += weight * survival * TermOrLifeAnnuity(table, age + j, years - j, i);
    }
    return Round(sum, 4);
}

namespace {

// The value of the annuity when the corpus, earning the Section 7520 rate and paying at the end of
// each year, cannot make every payment; nullopt when it can.
std::optional<long double> ExhaustedValue(const GratInput& in, double factor) {
    const long double grow = 1.0L + static_cast<long double>(in.i);
    const MortalityTable& table = *in.table;
    long double b = in.transfer;
    // Level annuity: b is the balance after the payments made so far. The first loop year j at
    // which b, grown by a year's interest, falls below a is where payments run short.
    if (in.increase == 0) {
        const long double a = in.annuity;
        for (int j = 1; j < in.term; ++j) {
            if (grow * b > a) b = grow * b - a;
            if (grow * b < a) {
                const long double last = grow * b;  // the last, partial payment
                // Equals a·a(x, j) + last·(a(x, j + 1) − a(x, j)): the full annuity for j years
                // plus the smaller last payment in year j + 1.
                return (a - last) * TermOrLifeAnnuity(table, in.age, j, in.i) +
                       last * TermOrLifeAnnuity(table, in.age, j + 1, in.i);
            }
        }
        return std::nullopt;
    }
    long double payment = in.annuity;
    for (int year = 1; year <= in.term; ++year) {
        if (grow * b < payment) {
            // The part of this year's payment the trust cannot make, divided by (1 + r)^(year − 1)
            // to put it in units of the first-year annuity.
            const long double shortfall =
                (payment - grow * b) / Power(1.0L + static_cast<long double>(in.increase), year - 1);
            const auto f = [&](int k) { return GratMortalityFactor(table, in.age, in.i, in.increase, k); };
            // Equals A·F(year) − shortfall·(F(year) − F(year − 1)): the factor through the failing
            // year less the unpaid part of that year's payment. Each call recomputes
            // GratMortalityFactor.
            return shortfall * f(year - 1) + (static_cast<long double>(in.annuity) - shortfall) * f(year);
        }
        b = grow * b - payment;
        payment *= 1.0L + static_cast<long double>(in.increase);
    }
    (void)factor;
    return std::nullopt;
}

}  // namespace

GratResults Grat(const GratInput& in) {
    GratResults r;
    const double certain = GratTermCertainFactor(in.i, in.increase, in.term);
    // With a table the factor allows for mortality; otherwise it is the term-certain one.
    r.factor = in.table ? GratMortalityFactor(*in.table, in.age, in.i, in.increase, in.term) : certain;
    long double value = static_cast<long double>(in.annuity) * r.factor;
    // Exhaustion is applied only with a table, and only when a shortfall is found.
    if (in.table && in.exhaustion)
        if (const std::optional<long double> limited = ExhaustedValue(in, r.factor)) value = *limited;
    // The annuity's value is capped at the amount transferred, and the gift is what remains,
    // floored at 0.
    r.annuityValue = Checked(static_cast<double>(std::min<long double>(value, in.transfer)));
    r.taxableGift = std::max(0.0, static_cast<double>(static_cast<long double>(in.transfer) - r.annuityValue));
    // Always the term-certain factor, even with mortality: a transfer of 1,000,000 over a factor
    // of 4.2124 gives an annuity of about 237,394.36.
    r.zeroOut = Checked(static_cast<double>(Divide(in.transfer, certain)));

    const long double g = in.growth, up = 1.0L + static_cast<long double>(in.increase);
    long double end = in.transfer, due = in.annuity;
    // Unlike the projection below, payments are not capped here. The balance may go negative
    // within the loop, and only the final value is floored at 0. With T = 100,000, A = 20,000, g =
    // 0.05 and no increase, it runs 85,000 then 69,250.
    for (int y = 1; y <= in.term; ++y, due *= up) end = end + end * g - due;
    r.endValue = Checked(static_cast<double>(std::max(0.0L, end)));

    // The projection pays what the trust can: never more than its balance and growth.
    long double balance = in.transfer, pay = in.annuity;
    for (int y = 1; y <= in.term; ++y) {
        GratYear row;
        row.opening = static_cast<double>(balance);
        row.growth = static_cast<double>(balance * g);
        const long double payment = std::min(pay, balance + balance * g);
        row.payment = static_cast<double>(payment);
        balance = std::max(0.0L, balance + balance * g - payment);
        row.closing = static_cast<double>(balance);
        r.years.push_back(row);
        // Next year's due is this year's actual payment times 1 + r, so once a payment is cut,
        // later ones build on the cut figure.
        pay = payment * up;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kTerm = "termstring";
constexpr const char* kAge = "agestring";
constexpr const char* kIncrease = "increasestring";
constexpr const char* kTransfer = "transferamountstring";
constexpr const char* kAnnuity = "annualannuitystring";
constexpr const char* kGrowth = "growthratestring";
constexpr const char* kMortalityOption = "mortalitybutton";
constexpr const char* kExhaustionOption = "exhaustionbutton";
constexpr const char* kEndValue = "endvaluestring";
constexpr const char* kGrid = "ecogrid";
constexpr const char* kPages = "TabbedNotebook1";
constexpr int kGridRows = 10000;  // the schedule's size before the first calculation

// An edit in the assumptions box, of the given length, that starts at "0".
form::Control NumberEdit(const char* name, const char* label, int maxLength) {
    form::Control c = form::Edit(name, label, "assumptionsbox", maxLength);
    c.text = std::string(1, '0');
    return c;
}

}  // namespace

Tform17::Tform17()
    : CalculatorForm("Tform17", "Grantor Retained Annuity Trust (GRAT)", 97),
      rates_(*this),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25, .names = {{2, "Table90cmbutton"}}}) {
    addFrame("GRANTOR RETAINED ANNUITY TRUST", form::StandardToolbar(), {.previewCaption = "&Print"});
    calculateCaption = "Calculate";
    recalculateCaption = "Recalculate";

    add(form::Pages(kPages));
    add(form::Page("assumptionspage", "Assumptions/Results", kPages));
    add(form::Page("economicpage", "Economic Results", kPages));

    add(form::Group("assumptionsbox", "Assumptions", "assumptionspage"));
    rates_.add({.parent = "assumptionsbox",
                .firstInputAfterRate = kTerm,
                .checkTable = [this](int code) { mortality_.checkTableForCode(code); }});
    add(NumberEdit(kTerm, "Length of Term", 2));
    form::Control age = NumberEdit(kAge, "Age", 3);
    // The age starts disabled and grey. applyMortalityOption, run at creation and after a case
    // file opens, sets it from the mortality checkbox.
    age.enabled = false;
    age.colour = form::colour::Silver;
    age.ageField = true;
    add(std::move(age));
    add(NumberEdit(kIncrease, "Annual Annuity Increase\n if GRAT Graduated", 4));
    add(form::MoneyEdit(kTransfer, "Amount Transferred", "assumptionsbox"));
    add(form::MoneyEdit(kAnnuity, "Annual Annuity", "assumptionsbox"));
    add(NumberEdit(kGrowth, "Assumed Investment \nGrowth Rate", 4));
    mortality_.add();
    add(form::Check(kMortalityOption, " Value annuity taking into account\nmortality (non-Walton GRAT)", "assumptionsbox"));
    form::Control exhaustion = form::Check(
        kExhaustionOption, "Value taxable gift taking into account\ntrust exhaustion per Revenue \nRuling 77-454",
        "assumptionsbox");
    exhaustion.enabled = false;
    add(std::move(exhaustion));

    addResults({{"recannuitystring", "Zero-Out\nTerm Annuity"},
                {"annuityanswerstring", "Annuity Factor"},
                {"annuityvaluestring", "Value of Annuity"},
                {"taxablegiftstring", "Taxable Gift"},
                {kEndValue, "Value of Trust at\nEnd of Term"}},
               {.parent = "assumptionspage", .clear = "clearbutton"});

    form::Control grid = form::Grid(kGrid, "economicpage");
    // Row 0 holds the headings and row 1 stays blank, so year y goes in row y + 1.
    grid.fixedRows = 2;
    grid.fontColour = form::colour::Navy;
    grid.colWidths = {80, 130, 130, 130, 130};
    add(std::move(grid));

    caseFile = {.extension = "qvh",
                .filter = "GRAT|*.qvh",
                .code = 11,
                .width = form::CaseWidth::Real48,
                .wrongCodeMessage = "Wrong input for GRATs"};
    caseFile.fields = {form::FixedField(*this, "interestrate", 1),
                       form::WholeNumberField(*this, kAge),
                       form::WholeNumberField(*this, kTerm),
                       form::WholeNumberField(*this, kIncrease),
                       form::MoneyField(*this, kTransfer),
                       form::MoneyField(*this, kAnnuity),
                       form::WholeNumberField(*this, kGrowth),
                       form::CheckField(*this, kMortalityOption),
                       form::CheckField(*this, kExhaustionOption),
                       mortality_.caseField()};
    reportTemplate = "grat";
    reportDataSets["frxUserDataSet1"] = kGrid;

    on("FormCreate", [this] {
        rates_.create();
        mortality_.reset();
        form::Control& g = (*this)[kGrid];
        // Before any calculation the grid shows kGridRows rows numbered in column 0; fillGrid
        // later resizes it to the term.
        g.setGridSize(5, kGridRows);
        for (int row = 1; row < kGridRows; ++row) g.setCell(0, row, std::to_string(row));
        // Run after mortality_.reset() so the age, table buttons and exhaustion box match the
        // checkbox.
        applyMortalityOption();
    });
    on("FormActivate", [this] { rates_.activate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    on("mortalitybuttonClick", [this] { mortalitybuttonClick(); });
    on("exhaustionbuttonClick", [this] { MarkResultsStale(); });
    for (const char* name : {kTerm, kAge, kIncrease, kTransfer, kAnnuity})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    // The growth rate moves only the trust's end value: the other results stay as they are shown.
    on("growthratestringChange", [this] {
        MarkResultsStale();
        for (const char* name : {"recannuitystring", "annuityanswerstring", "annuityvaluestring", "taxablegiftstring"})
            (*this)[name].colour = form::colour::White;
    });
    on("termstringExit", [this] {
        // Leaving the term refuses any value below 2; a blank term passes here and is left to
        // Calculate.
        if (form::IsBlank((*this)[kTerm].text) || StrToInt((*this)[kTerm].text) >= 2) return;
        error("Term must be greater than one year!");
        setFocus(kTerm);
    });
    on("agestringExit", [this] {
        if (form::IsBlank((*this)[kAge].text) || StrToInt((*this)[kAge].text) <= 109) return;
        error("Maximum Age = 109!");
        setFocus(kAge);
    });
    on("increasestringExit", [this] {
        // An increase above 20 percent is refused on leaving the field.
        if (form::IsBlank((*this)[kIncrease].text) || StrToInt((*this)[kIncrease].text) <= 20) return;
        error("May not exceed 20%!");
        setFocus(kIncrease);
    });
    // Leaving the amount transferred shows at once the annuity that would zero out the gift.
    on("transferamountstringExit", [this] {
        try {
            const double i = rates_.rate() / 100;
            const int n = StrToInt((*this)[kTerm].text);
            const double r = StrToFloat((*this)[kIncrease].text) / 100;
            // The division needs a term of at least one year and a positive rate; !(i > 0) also
            // turns away a rate that is not a number.
            if (n < 1 || !(i > 0)) return;
            setText("recannuitystring", FormatCurrency(amount(kTransfer) / GratTermCertainFactor(i, r, n), 2));
        } catch (const RuntimeError&) {
            // Not all of the rate, term and increase are numbers yet: Calculate will say which.
        }
    });
    on("TabbedNotebook1Change", [this] {
        // Turning the page recalculates first, so the schedule on the economic page matches the
        // current inputs.
        fire(calcButton + "Click");
        if ((*this)[kPages].pageIndex == 1) setFocus(kGrid);
    });
}

void Tform17::applyMortalityOption() {
    const bool on = (*this)[kMortalityOption].checked;
    form::Control& age = (*this)[kAge];
    age.enabled = on;
    age.colour = on ? form::colour::White : form::colour::Silver;
    (*this)[kExhaustionOption].enabled = on;
    // Unchecking mortality also clears exhaustion, which is only valued with a table.
    if (!on) setChecked(kExhaustionOption, false);
    for (const form::TableButton& b : form::MortalityTableButtons())
        (*this)[mortality_.buttonName(b.code)].enabled = on;
}

void Tform17::mortalitybuttonClick() {
    MarkResultsStale();
    applyMortalityOption();
    if ((*this)[kMortalityOption].checked) setFocus(kAge);
}

void Tform17::calcbuttonClick() {
    GratInput in;
    const bool withMortality = (*this)[kMortalityOption].checked;
    in.i = rates_.rate() / 100;
    in.term = StrToInt((*this)[kTerm].text);
    in.increase = StrToFloat((*this)[kIncrease].text) / 100;
    in.transfer = amount(kTransfer);
    in.annuity = amount(kAnnuity);
    in.growth = StrToFloat((*this)[kGrowth].text) / 100;
    // Without mortality, age_ keeps the last age read.
    if (withMortality) age_ = StrToInt((*this)[kAge].text);
    // Without a year there is no annuity to value, and the zero-out annuity would divide by nothing.
    if (in.term < 1) return (void)refuse(kTerm, "Term must be greater than one year!");
    // A negative annuity would be a payment to the trust, valued as a gift larger than the transfer.
    if (in.transfer < 0) return (void)refuse(kTransfer, "Enter an amount transferred of zero or more.");
    if (in.annuity < 0) return (void)refuse(kAnnuity, "Enter an annual annuity of zero or more.");
    if (withMortality) {
        // Checked only with mortality on; ages 0 through 109 go on.
        if (age_ < 0 || age_ > 109) return (void)refuse(kAge, "Maximum Age = 109!");
        in.table = &mortality_.table();
        in.age = age_;
        in.exhaustion = (*this)[kExhaustionOption].checked;
    }

    const GratResults r = Grat(in);
    form::ResultWriter(*this)
        .currency("recannuitystring", r.zeroOut)
        .general("annuityanswerstring", r.factor)
        .currency("annuityvaluestring", r.annuityValue)
        .currency("taxablegiftstring", r.taxableGift)
        .currency(kEndValue, r.endValue)
        .commit();
    fillGrid(r, in.term);
    // Focus returns to the first input only on the assumptions page, so the focus a page change
    // puts on the grid stands.
    if ((*this)[kPages].pageIndex == 0) setFocus(firstInput);
}

void Tform17::fillGrid(const GratResults& r, int term) {
    form::Control& g = (*this)[kGrid];
    // Two heading rows plus one row per year.
    g.setGridSize(5, term + 2);
    const char* headings[] = {"    Year", "Opening Balance", "Assumed Growth", "    Annuity", "Closing Balance"};
    for (int c = 0; c < 5; ++c) {
        g.setCell(c, 0, headings[c]);
        g.setCell(c, 1, "");
    }
    for (int y = 1; y <= term; ++y) {
        // r.years holds term entries from Grat, one per year.
        const GratYear& year = r.years[static_cast<std::size_t>(y - 1)];
        // Years below 10 get two more leading spaces than two-digit years.
        g.setCell(0, y + 1, std::string(y < 10 ? 8 : 6, ' ') + std::to_string(y));
        g.setCell(1, y + 1, "   " + FormatCurrency(year.opening, 0));
        g.setCell(2, y + 1, "   " + FormatCurrency(year.growth, 0));
        g.setCell(3, y + 1, "    " + FormatCurrency(year.payment, 0));
        g.setCell(4, y + 1, "   " + FormatCurrency(year.closing, 0));
    }
}

void Tform17::clearbuttonClick() {
    for (const char* name : {"interestrate", kAge, kTerm, kIncrease, kGrowth}) setText(name, "");
    // The amounts go with their texts, so a Calculate after Clear cannot use a figure no longer shown.
    for (const char* name : {kTransfer, kAnnuity}) {
        (*this)[name].amount = 0;
        setText(name, "");
    }
    mortality_.reset();
    setFocus(firstInput);
}

void Tform17::afterCaseFileOpened() {
    rates_.hideMonthLabel();
    // Reapplied so the enabled state follows the checkbox the case file set.
    applyMortalityOption();
}

void Tform17::reportValues(form::ReportValues& v) {
    // Without mortality the report shows N/A for the age and the table.
    const bool withMortality = (*this)[kMortalityOption].checked;
    v.set("heading", "Grantor Retained Annuity Trust")
        .fields({{"interest", "interestrate"},
                 {"term", kTerm},
                 {"transfer_amt", kTransfer},
                 {"annual_annuity", kAnnuity},
                 {"increase", kIncrease},
                 {"growth_rate", kGrowth},
                 {"zero_amt", "recannuitystring"},
                 {"annuity_factor", "annuityanswerstring"},
                 {"annuity_value", "annuityvaluestring"},
                 {"taxable_gift", "taxablegiftstring"},
                 {"value", kEndValue}})
        .set("age", withMortality ? (*this)[kAge].text : "N/A")
        .set("mortalitytable", withMortality ? mortality_.tableName() : "N/A");
}

ARVALE_REGISTER_WINDOW(Tform17, "GrantorRetainedAnnuityTrustsGRATs1");

}  // namespace arvale::calculators
