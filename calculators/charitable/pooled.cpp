/*
 * Values a gift to a pooled income fund. PooledIncomeRemainderFactor finds the remainder factor at
 * the fund's rate, interpolating between multiples of 0.2 percent, and PooledIncomeFund derives
 * the life estate factor and the dollar split of the contribution from it. Tform11 collects the
 * rate, lives, table and contribution, refuses input out of range and writes the four results. It
 * also remembers how many lives were valued, so that reportValues lists only those ages.
 */
#include "calculators/charitable/pooled.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/input_bounds.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

double PooledIncomeRemainderFactor(const MortalityTable& table, std::span<const int> ages, double ratePercent) {
    // The rate to five decimals is used only in the interpolation fraction; the choice of steps
    // uses the rate rounded to thousandths.
    const long double r5 = Round(ratePercent, 5);
    const long double thousandths = Round(static_cast<long double>(ratePercent) * 1000.0L, 0);  // 5.347 % -> 5347
    // For example, 5.347 percent gives 5347 thousandths and 26 steps of 200, so lower is 5.2,
    // upper is 5.4 and the fraction is (5.347 - 5.2) / 0.2 = 0.735.
    const long double steps = std::floor(thousandths / 200.0L);
    // A rate within half a thousandth of a multiple, such as 5.2004, rounds to 5200 and takes this
    // branch at its own rate: 0.052004, rounded to 0.05200.
    if (thousandths == steps * 200.0L)
        return Round(RemainderFactor(table, ages, Round(static_cast<long double>(ratePercent) / 100.0L, 5)), 5);

    const long double lower = 0.2L * steps;  // percent
    const long double upper = lower + 0.2L;
    const long double atLower = Round(RemainderFactor(table, ages, static_cast<double>(lower / 100.0L)), 5);
    const long double atUpper = Round(RemainderFactor(table, ages, static_cast<double>(upper / 100.0L)), 5);
    // Moves from the lower-rate factor by the fraction of the gap to the upper-rate factor. With
    // the fraction 0.735 and factors of 0.40000 and 0.39000, it gives 0.40000 - 0.00735001, which
    // rounds to 0.39265.
    return Round(atLower - ((r5 - lower) / 0.2L * (atLower - atUpper) + 1E-8L), 5);
}

PooledIncomeResults PooledIncomeFund(const MortalityTable& table, std::span<const int> ages, double ratePercent,
                                     double contribution) {
    PooledIncomeResults r;
    r.remainder = PooledIncomeRemainderFactor(table, ages, ratePercent);
    // Income and deduction split the contribution by 1 - R and R; for example, R = 0.39265 on
    // 10,000 gives a deduction of 3,926.50 and income of 6,073.50.
    r.lifeEstate = Checked(static_cast<double>(1.0L - r.remainder));
    r.deduction = Checked(static_cast<double>(static_cast<long double>(contribution) * r.remainder));
    r.income = Checked(static_cast<double>(static_cast<long double>(contribution) * r.lifeEstate));
    return r;
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kRate = "interestrate";
constexpr const char* kContribution = "contributionstring";

// The count field sits in agesbox above the ages, which are laid out two per row.
form::LivesGroup::Options LivesOptions() {
    form::LivesGroup::Options o;
    o.parent = "agesbox";  // the number of lives heads the group of ages
    o.agesPerRow = 2;
    o.helpContext = 20;
    o.tooManyOnChange = "Maximum Number of Lives = 10";
    o.blankIsPending = true;
    return o;
}

}  // namespace

Tform11::Tform11()
    : CalculatorForm("Tform11", "Pooled Income Fund Factors", 64),
      lives_(*this, LivesOptions()),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25}) {
    // The calculate button and the toolbar actions use this window's own control names, and the
    // handler names below must match them, for example CalcbuttonClick with a capital C.
    calcButton = "Calcbutton";
    addFrame("POOLED INCOME FUND FACTORS ", form::StandardToolbar(),
             {.open = "Openfile", .save = "savefile", .preview = "Print1", .exit = "Exit2"});

    add(form::Group("assumptionsbox", "Assumptions"));
    form::Control rate = form::Edit(kRate, "Applicable Fund Rate of Return ", "assumptionsbox", 6);
    rate.text = "10";
    add(std::move(rate));
    form::Control percent = form::Label("ratepercentlabel", "%", "assumptionsbox");
    percent.sameRow = true;
    add(std::move(percent));
    add(form::Group("agesbox", "Ages", "assumptionsbox"));
    lives_.add();
    mortality_.add();
    form::Control contribution = form::MoneyEdit(kContribution, "Trust Contribution", "assumptionsbox");
    contribution.text = "0";
    add(std::move(contribution));

    addResults({{"lifeestateanswerstring", "Life Estate Factor"},
                {"remainderanswerstring", "Remainder Factor"},
                {"incomedollarstring", "Retained Income"},
                {"remainderdollarstring", "Charitable Deduction"}},
               {.clear = "clearbutton"});

    // The qvc case fields are pushed in order: rate text, number of lives, every age slot,
    // contribution, then table. Changing the order of these pushes changes which control each
    // stored value fills.
    caseFile = {
        .extension = "qvc",
        .filter = "Pooled Income Fund|*.qvc",
        .code = 5,
        .width = form::CaseWidth::DoubleOrOlderReal48,
        .wrongCodeMessage = "Wrong input for pooled income fund",
    };
    caseFile.fields.push_back(form::TextField(*this, kRate));
    caseFile.fields.push_back(lives_.countField());
    for (int k = 1; k <= lives_.ageCount(); ++k) caseFile.fields.push_back(lives_.ageField(k));
    caseFile.fields.push_back(form::MoneyField(*this, kContribution));
    caseFile.fields.push_back(mortality_.caseField());
    reportTemplate = "pooled";

    on("FormCreate", [this] { FormCreate(); });
    on("CalcbuttonClick", [this] { CalcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    for (const char* name : {kRate, kContribution})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
}

void Tform11::FormCreate() { mortality_.reset(); }

// Reads the table, the lives and the ages before the rate and the contribution, so a bad age is
// reported before a bad rate.
void Tform11::CalcbuttonClick() {
    const MortalityTable& table = mortality_.table();
    const int n = lives_.readLives();
    const std::optional<std::vector<int>> ages = lives_.readCheckedAges(n);
    if (!ages) return;
    // The rate comes straight from the field's text; this window has no rate group.
    const double rate = StrToFloat((*this)[kRate].text);
    const double contribution = amount(kContribution);
    // A negative return would value the remainder above the gift itself.
    if (rate < 0) return (void)refuse(kRate, "Enter a fund rate of return of 0% or more.");
    if (rate > form::kMostPercent) return (void)refuse(kRate, "Enter a fund rate of return of at most 100%.");
    if (contribution < 0) return (void)refuse(kContribution, "Enter a trust contribution of zero or more.");

    const PooledIncomeResults r = PooledIncomeFund(table, *ages, rate, contribution);
    form::ResultWriter(*this)
        .fixed("lifeestateanswerstring", r.lifeEstate, 5)
        .fixed("remainderanswerstring", r.remainder, 5)
        .currency("incomedollarstring", r.income)
        .currency("remainderdollarstring", r.deduction)
        .commit();
    // Remembered for reportValues, so that later edits to the count do not change which ages the
    // report lists.
    calculatedLives_ = n;
    setFocus(firstInput);
}

// Clear sets the rate and every age to 0; it does not restore the rate's starting value of 10.
void Tform11::clearbuttonClick() {
    setText(kRate, "0");
    setText(lives_.countName(), "1");
    for (int k = 1; k <= lives_.ageCount(); ++k) setText(lives_.ageName(k), "0");
    clearAmount(kContribution);
    mortality_.reset();
    setFocus(firstInput);
}

void Tform11::reportValues(form::ReportValues& v) {
    v.fields({{"interest", kRate},
              {"contribution", kContribution},
              {"lifeestate", "lifeestateanswerstring"},
              {"remainder", "remainderanswerstring"},
              {"incomevalue", "incomedollarstring"},
              {"deduction", "remainderdollarstring"},
              {"numberoflives", lives_.countName()}});
    // Ages beyond the number of lives calculated are reported as empty strings.
    v.set("agelabel", calculatedLives_ == 1 ? "Age:" : "Ages:").set("mortalitytable", mortality_.tableName());
    for (int k = 1; k <= lives_.ageCount(); ++k)
        v.set("age" + std::to_string(k), k <= calculatedLives_ ? (*this)[lives_.ageName(k)].text : "");
}

ARVALE_REGISTER_WINDOW(Tform11, "P1");

}  // namespace arvale::calculators
