/*
 * Computes life expectancy for one or two lives, on a valuation table or on the Section 72 table,
 * and runs the window that shows it. The joint valuation figure sums, year by year, the
 * probability that at least one person is alive, then adds one half. The Section 72 figures are
 * computed by ExpectedReturnYears. Tform10 keeps lives_ in step with its two radio buttons through
 * setLives, which also enables or greys the second age. calcbuttonClick checks the minimum age for
 * the chosen table and then picks one of four functions.
 */
#include "calculators/survival/life_expectancy.h"

#include <string>

#include "core/factors.h"
#include "core/numbers.h"
#include "core/section72.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

constexpr int kLastValuationAge = kMortalityAges - 1;  // 109

// The years in which at least one of two lives is alive: year by year the probability that not both
// have died, until both are past 109.
double YearsEitherAlive(const MortalityTable& table, int x, int y) {
    // The l value at each entry age is read once and divides every later year's l.
    const long double lxx = table.lx(x), lyy = table.lx(y);
    const auto survives = [&](int age, int t, long double entry) {
        // Past age 109 the survival probability is 0, so the loop below always ends.
        return age + t > kLastValuationAge ? 0.0L : Divide(table.lx(age + t), entry);
    };
    double sum = 0.0;
    for (int t = 1;; ++t) {
        const long double p = survives(x, t, lxx), q = survives(y, t, lyy);
        // This is the probability that at least one is alive, p + q - pq. For example, p = 0.9 and
        // q = 0.8 give 0.98.
        const double term = static_cast<double>(p + q - p * q);
        // The loop stops at the first year whose term is exactly 0. At the latest, that is the
        // year both ages pass 109. For example, x = y = 100 stops at t = 10.
        if (term == 0.0) break;
        // Each year is added in long double, and the running sum is then stored back as double.
        sum = static_cast<double>(static_cast<long double>(sum) + term);
    }
    return sum;
}

}  // namespace

double JointLifeExpectancy(const MortalityTable& table, int x, int y) {
    // For example, a sum of 12.3 years gives 12.8.
    return Round(0.5L + YearsEitherAlive(table, x, y), 2);
}

// The Section 72 sums are those of the expected return multiple, shown one decimal finer.
double Section72Expectancy(int x) { return Round(ExpectedReturnYears(x), 2); }

// The joint Section 72 figure uses the same rounding as one life, applied to the two-age expected
// return years.
double Section72JointExpectancy(int x, int y) { return Round(ExpectedReturnYears(x, y), 2); }

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kResult = "lifeexpectancystring";
constexpr const char* kOneLife = "onelifebutton";
constexpr const char* kJoint = "jointbutton";

}  // namespace

// Age 2 reads on every change. The mortality group adds a Section 72 button, whose table code
// selects the Section 72 branch in calcbuttonClick.
Tform10::Tform10()
    : CalculatorForm("Tform10", "Life Expectancy", 118),
      age1_(*this, {.name = "agestring1", .label = "", .parent = "agesbox", .minOnExit = false}),
      age2_(*this, {.name = "agestring2", .label = "", .parent = "agesbox", .minOnExit = false, .readOnChange = true}),
      mortality_(*this, {.caption = "Mortality Assumptions",
                         .helpContext = 119,
                         .extraButtons = {{"mortality72button", "Section 72 Return Multiples", kSection72Code}}}) {
    // BitBtn7 is the Clear button here.
    addFrame("LIFE EXPECTANCY", SurvivalToolbar({.nearestAgeName = "BitBtn5"}), {.previewCaption = "&Print"});
    firstInput = age1_.name();

    add(form::Group("numberlivesbox", "Number of Lives"));
    // One Life starts checked, which matches lives_ = 1 and the setLives(1) below.
    form::Control one = form::Radio(kOneLife, "One Life", "numberlivesbox", 120);
    one.checked = true;
    add(std::move(one));
    add(form::Radio(kJoint, "Joint and Survivor", "numberlivesbox", 120));
    form::Control ages = form::Group("agesbox", "Ages");
    ages.sameRow = true;
    add(std::move(ages));
    age1_.add();
    age2_.add();
    mortality_.add();
    addResults({{kResult, "Life Expectancy", 122}}, {.clear = "BitBtn7", .clearCaption = "&Clear"});
    // The second age starts greyed and disabled.
    setLives(1);

    caseFile = {
        .extension = "qvl",
        .filter = "Life Expectancy|*.qvl",
        .code = 4,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for life expectancy",
    };
    // The number of lives is stored first, ahead of the two ages and the table.
    caseFile.fields = {
        // The stored button is checked as it is shown, without reading the second age before the
        // stored one is in place.
        {[this] { return static_cast<double>(lives_); },
         [this](double v) {
             // A stored value other than 1 or 2 is ignored: the buttons and lives_ stay as they
             // were.
             if (v != 1 && v != 2) return;
             (*this)[kOneLife].checked = v == 1;
             (*this)[kJoint].checked = v == 2;
             setLives(static_cast<int>(v));
         }},
        age1_.caseField(),
        age2_.caseField(),
        mortality_.caseField(),
    };
    reportTemplate = "lifeexpectancy";

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn7Click", [this] { BitBtn7Click(); });
    // Changing the number of lives makes the shown result stale.
    on(std::string(kOneLife) + "Click", [this] {
        MarkResultsStale();
        setLives(1);
        setFocus(firstInput);
    });
    on(std::string(kJoint) + "Click", [this] {
        MarkResultsStale();
        setLives(2);
        // The second age is read as soon as it becomes enabled.
        age2_.read();
        setFocus(firstInput);
    });
}

void Tform10::setLives(int n) {
    lives_ = n;
    form::Control& age2 = (*this)[age2_.name()];
    age2.enabled = n == 2;
    age2.colour = n == 2 ? form::colour::White : form::colour::Silver;
}

void Tform10::FormCreate() { mortality_.reset(); }

void Tform10::calcbuttonClick() {
    // Both ages are read whatever the number of lives (and saved so).
    const int x = age1_.read();
    const int y = age2_.read();
    // The Section 72 branch is chosen by the checked table's code, not by a separate control.
    const bool section72 = mortality_.selectedTableCode() == kSection72Code;
    // The Section 72 column begins at age 5.
    const int minAge = section72 ? kSection72FirstAge : 0;
    const std::string tooYoung = section72 ? "Minimum Age = 5!" : "Minimum Age = 0!";
    if (!age1_.accepts(x, minAge, tooYoung)) return;
    // The second age is validated only for two lives, although it is always read.
    if (lives_ == 2 && !age2_.accepts(y, minAge, tooYoung)) return;

    double e;
    // Four cases: one or two lives, Section 72 table or valuation table.
    if (section72)
        e = lives_ == 1 ? Section72Expectancy(x) : Section72JointExpectancy(x, y);
    else
        e = lives_ == 1 ? LifeExpectancy(mortality_.table(), x) : JointLifeExpectancy(mortality_.table(), x, y);
    form::ResultWriter(*this).fixed(kResult, e, 2).commit();
    setFocus(firstInput);
}

// Clear sets both ages to "0", One Life and the default table, and greys the second age again.
void Tform10::BitBtn7Click() {
    setText(age1_.name(), "0");
    setText(age2_.name(), "0");
    setChecked(kOneLife);
    setLives(1);
    mortality_.reset();
    setFocus(firstInput);
}

// The report's header, age label and second age depend on the number of lives. A single life
// prints no second age.
void Tform10::reportValues(form::ReportValues& v) {
    const bool joint = lives_ == 2;
    v.fields({{"age1", age1_.name()}, {"result", kResult}});
    v.set("header", joint ? "Life Expectancy--Joint and Survivor" : "Life Expectancy--One Life")
        .set("ages", joint ? "Ages" : "Age")
        .set("age2", joint ? "and     " + (*this)[age2_.name()].text : "")
        .set("table", mortality_.checkedCaption());
}

ARVALE_REGISTER_WINDOW(Tform10, "LifeExpectancies1");

}  // namespace arvale::calculators
