/*
 * Values a life income interest that carries a yearly right to withdraw the greater of 5% of the
 * corpus or $5,000. FiveAndFive runs the corpus forward year by year and takes each year's full
 * withdrawal. It sums the balance left after withdrawal, weighted by the chance of dying that year
 * and discounted, to give the remainder. The life estate is the corpus less that remainder.
 * Tform14 builds the window, checks the age and amount, passes the mortality table and rate to
 * FiveAndFive and writes both results.
 */
#include "calculators/grantor/five_and_five.h"

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {
constexpr const char* kAge = "agestring";
constexpr const char* kAmount = "initstring";
constexpr const char* kAgeMessage = "Maximum Age = 109!";
constexpr double kFloor = 5000;  // the withdrawal is never less than $5,000
}  // namespace

FiveAndFiveResults FiveAndFive(const MortalityTable& table, int age, double corpus, double i) {
    const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
    const long double halfYear = 1.0L + static_cast<long double>(i) / 2.0L;
    double p = corpus;
    double sum = 0;
    // One pass per year until age 109 is reached, so an age of 109 gets a single year.
    for (int t = 0; age + t <= 109; ++t) {
        long double w = 0.05L * p;
        if (w < kFloor) w = kFloor;
        // The floor is applied before the cap. A balance of 3,000 gives 150, raised to 5,000, then
        // cut back to 3,000, which empties the trust; every later year then draws 0.
        if (p < w) w = p;
        // With a corpus of 200,000 and i = 0.06, 5% is 10,000; halved and divided by 1.03 it is
        // about 4,854.37.
        if (t == 0) w = w / 2.0L / halfYear;  // half a year's withdrawal, from the middle of the first year
        if (p < 0) w = 0;
        p = static_cast<double>(p - w);
        // The survival ratio at t less that at t + 1: the chance of dying in year t + 1.
        const long double diesThisYear =
            (1.0L - SurvivalRatio(table, age, t + 1)) - (1.0L - SurvivalRatio(table, age, t));
        sum = static_cast<double>(sum + v(t + 1) * diesThisYear * p);
    }
    FiveAndFiveResults r;
    // halfYear, 1 + i/2, brings each end-of-year discount forward about half a year.
    r.remainder = Checked(static_cast<double>(halfYear * sum));
    r.lifeEstate = Checked(static_cast<double>(static_cast<long double>(corpus) - r.remainder));
    return r;
}

Tform14::Tform14()
    : CalculatorForm("Tform14", "Value of Income Interest Plus Five and Five Power", 130),
      rates_(*this),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25, .names = {{2, "Table90cmbutton"}}}) {
    addFrame("VALUE OF INCOME PLUS RIGHT TO WITHDRAW GREATER OF \n5% or $5,000 of TRUST CORPUS ANNUALLY",
             {{"BitBtn1", form::FrameAction::Open, "Open File"},
              {"BitBtn2", form::FrameAction::Save, "Save File"},
              {"BitBtn3", form::FrameAction::Preview, "Print File"},
              {"BitBtn4", form::FrameAction::RatesPage, "7520 Rates"},
              {"BitBtn6", form::FrameAction::Calculator, "Calculator"},
              {"BitBtn7", form::FrameAction::NearestAge, "Nearest Age Calculator "}},
             {.previewCaption = "&Print"});

    add(form::Group("assumptionsbox", "Assumptions"));
    // The rate group reports its code through this callback so the mortality group can check its
    // table against it.
    rates_.add({.parent = "assumptionsbox",
                .firstInputAfterRate = kAge,
                .checkTable = [this](int code) { mortality_.checkTableForCode(code); }});
    form::Control age = form::Edit(kAge, "Age", "assumptionsbox", 3, 20);
    age.text = std::string(1, '0');
    age.ageField = true;
    add(std::move(age));
    form::Control amount = form::MoneyEdit(kAmount, "   Initial Trust Amount", "assumptionsbox");
    amount.helpContext = 135;
    add(std::move(amount));
    mortality_.add();

    addResults({{"lifeanswerstring", "Life Estate", 137}, {"remainderanswerstring", "Remainder", 138}},
               {.clear = "clearbutton"});

    caseFile = {.extension = "qvk",
                .filter = "Income and 5 or 5|*.qvk",
                .code = 8,
                .width = form::CaseWidth::Real48,
                .wrongCodeMessage = "Wrong input for this factor"};
    caseFile.fields = {form::FixedField(*this, "interestrate", 1), form::WholeNumberField(*this, kAge),
                       form::MoneyField(*this, kAmount), mortality_.caseField()};
    reportTemplate = "fiveandfive";

    on("FormCreate", [this] {
        rates_.create();
        mortality_.reset();
    });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    // Any edit to an input marks the shown results stale.
    on("agestringChange", [this] { MarkResultsStale(); });
    on("agestringExit", [this] { agestringExit(); });
    on("initstringChange", [this] { MarkResultsStale(); });
}

void Tform14::agestringExit() {
    const std::string& text = (*this)[kAge].text;
    if (form::IsBlank(text)) return;
    const int age = StrToInt(text);
    // Leaving the field accepts 1 through 109; a blank field passes here.
    if (age > 109 || age < 1) {
        error(kAgeMessage);
        setFocus(kAge);
    }
}

void Tform14::calcbuttonClick() {
    const MortalityTable& table = mortality_.table();
    // The rate field holds a percent: 6 becomes 0.06.
    const double i = rates_.rate() / 100;
    const int age = StrToInt((*this)[kAge].text);
    // The table has no entries outside 0..109: such an age (from a case file, or calculated past
    // its field check) is refused as leaving the field refuses it.
    if (age < 0 || age > 109) return (void)refuse(kAge, kAgeMessage);
    // Zero is accepted and gives zero for both results, since every withdrawal is then cut to the
    // empty balance.
    if (amount(kAmount) < 0) return (void)refuse(kAmount, "Enter an initial trust value of zero or more.");
    const FiveAndFiveResults r = FiveAndFive(table, age, amount(kAmount), i);
    form::ResultWriter(*this)
        .currency("lifeanswerstring", r.lifeEstate)
        .currency("remainderanswerstring", r.remainder)
        .commit();
    setFocus(firstInput);
}

// The rate's list of offered rates stays: a planner clearing the window still wants to pick one.
void Tform14::clearbuttonClick() {
    setText("interestrate", "");
    setText(kAge, "");
    clearAmount(kAmount);
    setFocus(firstInput);
}

void Tform14::reportValues(form::ReportValues& v) {
    v.fields({{"age", kAge}, {"amount", kAmount}, {"lifeestate", "lifeanswerstring"},
              {"remainder", "remainderanswerstring"}});
    // The interest rate is reported as its field text with "  %" appended.
    v.set("interest", (*this)["interestrate"].text + "  %").set("mortalitytable", mortality_.tableName());
}

ARVALE_REGISTER_WINDOW(Tform14, "Income5and5Power1");

}  // namespace arvale::calculators
