/*
 * Values what a grantor keeps when a residence goes into the trust, and runs the window that asks
 * for it. Qprt discounts, under the chosen table and rate, two things: the chance that the grantor
 * (or either of two grantors) outlives the term, and the reversion if death comes first. What is
 * left of 1 is the income factor. The form keeps lives_ in step with the lives field when that
 * field is left and when a case file opens. It checks each input again when Calculate is pressed,
 * then passes ages, term, rate and residence to Qprt and writes seven results.
 */
#include "calculators/grantor/qprt.h"

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

QprtResults Qprt(const MortalityTable& table, const std::vector<int>& ages, int term, double i, double residence) {
    // v is built from the one-year discount 1/(1+i) and called with a count of years. halfYear, 1
    // + i/2, adds half a year's interest to each end-of-year discount, so a reversion counts as
    // falling in the middle of the year of death.
    const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
    const long double halfYear = 1.0L + static_cast<long double>(i) / 2.0L;
    const auto s = [&](int x, int t) -> long double { return SurvivalRatio(table, x, t); };
    long double outlasts, reversion = 0;
    // One life: the reversion adds, for each year t+1 of the term, the chance of dying in that
    // year, s(x,t) - s(x,t+1), discounted to that year's end.
    if (ages.size() == 1) {
        const int x = ages[0];
        outlasts = s(x, term);
        for (int t = 0; t < term; ++t) reversion += v(t + 1) * (s(x, t) - s(x, t + 1));
        reversion *= halfYear;
    } else {
        const int x1 = ages[0], x2 = ages[1];
        const long double p1 = s(x1, term), p2 = s(x2, term);
        // The trust's income runs while either grantor lives, so this is the chance that at least
        // one survives the term, with the two lives taken as independent.
        outlasts = p1 + p2 - p1 * p2;
        for (int t = 0; t < term; ++t) {
            // This is the chance that the second death falls in year t+1: both dead by its end,
            // less both dead by its start. With s at t+1 of 0.9 and 0.8, and 1 at t, it is 0.1 ×
            // 0.2 - 0 = 0.02.
            const long double bothDead = (1 - s(x1, t + 1)) * (1 - s(x2, t + 1)) - (1 - s(x1, t)) * (1 - s(x2, t));
            reversion += v(t + 1) * halfYear * bothDead;
            // A running sum too small to show is dropped, as the published worksheets drop it.
            if (reversion < 0.00001L) reversion = 0;
        }
    }
    // The income factor is 1 less the term-end value, which is reached only if a grantor survives,
    // and less the reversion. Divided by i it gives the annuity factor, kept to 4 decimals: income
    // 0.35 at i = 0.05 gives 7.0000.
    const long double income = 1.0L - outlasts * v(term) - reversion;
    const double annuityFactor = Round(Divide(income, i), 4);

    QprtResults r;
    r.income = Round(income, 5);
    // The rounded income is added to the unrounded reversion, and the sum is rounded.
    r.retained = Round(static_cast<long double>(r.income) + reversion, 5);
    r.reversion = Round(reversion, 5);
    r.giftFactor = Checked(static_cast<double>(1.0L - r.retained));
    // Example: a residence of 500,000 with retained 0.40000 gives a gift factor of 0.6, a gift of
    // 300,000 and a retained value of 200,000. With an annuity factor of 7.0000 the annuity
    // payable is about 28,571.
    r.gift = Round(static_cast<long double>(residence) * r.giftFactor, 0);
    r.retainedValue = Checked(static_cast<double>(static_cast<long double>(residence) - r.gift));
    r.annuityPayable = Checked(static_cast<double>(Divide(r.retainedValue, annuityFactor)));
    return r;
}

namespace {
constexpr const char* kLives = "numberoflivesstring";
constexpr const char* kTerm = "termstring";
constexpr const char* kResidence = "residencevaluestring";
constexpr const char* kAges[] = {"agestring", "agestring2"};
constexpr const char* kAgeMessage = "Maximum Age = 109!";
constexpr const char* kTermMessage = "Impermissible term length";
}  // namespace

TQform::TQform()
    : CalculatorForm("TQform", "Qualified Personal Residence Trust (\"QPRT\")", 36),
      rates_(*this),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25}) {
    addFrame("QUALIFIED PERSONAL RESIDENCE TRUST  (\"QPRT\")\n(ASSUMES RETAINED REVERSION)", form::StandardToolbar(),
             {.previewCaption = "&Print"});

    add(form::Group("assumptionsbox", "Assumptions"));
    rates_.add({.parent = "assumptionsbox",
                .firstInputAfterRate = kLives,
                .checkTable = [this](int code) { mortality_.checkTableForCode(code); }});
    form::Control lives = form::Edit(kLives, "Number of Lives", "assumptionsbox", 2, 20);
    // Lives starts at 1 and the first age at 0; the second age stays hidden until lives_ becomes
    // 2.
    lives.text = std::string(1, '1');
    add(std::move(lives));
    form::Control first = form::Edit(kAges[0], "Age", "assumptionsbox", 3, 20);
    first.text = std::string(1, '0');
    first.ageField = true;
    add(std::move(first));
    form::Control second = form::Edit(kAges[1], "Second Age", "assumptionsbox", 3, 20);
    second.visible = false;  // shown with two lives
    add(std::move(second));
    add(form::Edit(kTerm, "Length of QPRT Term", "assumptionsbox", 2, 22));
    add(form::MoneyEdit(kResidence, "Value of Residence", "assumptionsbox"));
    mortality_.add();

    addResults({{"incomeanswerstring", "Retained Income Factor"},
                {"reversionanswerstring", "Retained Reversion"},
                {"retainedintereststring", "Total Retained Interest"},
                {"Giftstring", "Gift Factor"},
                {"residencegiftstring", "Total gift"},
                {"retainedvalue", "Retained Value"},
                {"AnnuityPayablestring", "Annual Annuity\nPayable if Trust \nCeases to Qualify as QPRT"}});

    caseFile = {.extension = "qvg",
                .filter = "QPRT|*.qvg",
                .code = 2001,
                .width = form::CaseWidth::Real48,
                .wrongCodeMessage = "Wrong input for QPRT"};
    caseFile.fields = {form::FixedField(*this, "interestrate", 1), form::WholeNumberField(*this, kAges[0]),
                       form::WholeNumberField(*this, kTerm), form::MoneyField(*this, kResidence),
                       mortality_.caseField()};
    // Added after the original 6 values: the number of lives and the second age (older files lack
    // them and open as one life).
    caseFile.tail = form::AppendedFields({form::WholeNumberField(*this, kLives), form::WholeNumberField(*this, kAges[1])});
    reportTemplate = "qprt";

    on("FormCreate", [this] {
        rates_.create();
        mortality_.reset();
    });
    on("FormActivate", [this] { rates_.activate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { BitBtn8Click(); });
    // Any edit to these inputs marks the shown results out of date.
    for (const char* name : {kLives, kAges[0], kAges[1], kTerm, kResidence})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    on("numberoflivesstringExit", [this] { numberoflivesstringExit(); });
    for (const char* age : kAges)
        on(std::string(age) + "Exit", [this, age] {
            // A blank age passes here. Outside 0..109 the error is shown and the focus is sent
            // back, so the field cannot be left with that value.
            if (form::IsBlank((*this)[age].text)) return;
            const int value = StrToInt((*this)[age].text);
            if (value >= 0 && value <= 109) return;
            error(kAgeMessage);
            setFocus(age);
        });
    on("termstringExit", [this] {
        if (form::IsBlank((*this)[kTerm].text)) return;
        const int term = StrToInt((*this)[kTerm].text);
        // A term from 1 to 99 passes; a blank one is left for Calculate.
        if (term >= 1 && term <= 99) return;
        error(kTermMessage);
        setFocus(kTerm);
    });
}

void TQform::afterCaseFileOpened() {
    rates_.hideMonthLabel();
    // The number of lives as the file holds it, confirmed as leaving its field confirms it (an older
    // file holds none: one life).
    lives_ = StrToInt((*this)[kLives].text) == 2 ? 2 : 1;
    (*this)[kAges[1]].visible = lives_ == 2;
}

void TQform::numberoflivesstringExit() {
    // lives_ takes the number as typed, so 0 or 3 hide the second age. Calculate then refuses
    // them, and above 2 the user is sent back to the field as well.
    lives_ = StrToInt((*this)[kLives].text);
    (*this)[kAges[1]].visible = lives_ == 2;
    if (lives_ > 2) {
        error("Maximum number of lives = 2!");
        setFocus(kLives);
    }
}

void TQform::calcbuttonClick() {
    const MortalityTable& table = mortality_.table();
    // The rate field holds a percent: 5 becomes 0.05.
    const double i = rates_.rate() / 100;
    const int term = StrToInt((*this)[kTerm].text);
    // One life or two: anything else has no value here, and is said rather than left unanswered.
    if (lives_ != 1 && lives_ != 2) return (void)refuse(kLives, "Maximum number of lives = 2!");
    // Only the first lives_ age fields are read, so with one life a hidden second age plays no
    // part.
    std::vector<int> ages;
    for (int k = 0; k < lives_; ++k) {
        ages.push_back(StrToInt((*this)[kAges[k]].text));
        if (ages.back() < 0 || ages.back() > 109) return (void)refuse(kAges[k], kAgeMessage);
    }
    // Without a term there is no income to buy an annuity with.
    if (term < 1) return (void)refuse(kTerm, kTermMessage);
    if (amount(kResidence) < 0) return (void)refuse(kResidence, "Enter a value of the residence of zero or more.");

    const QprtResults r = Qprt(table, ages, term, i, amount(kResidence));
    // The factors are written as computed; the gift, the retained value and the annuity are
    // written in whole dollars.
    form::ResultWriter(*this)
        .general("incomeanswerstring", r.income)
        .general("reversionanswerstring", r.reversion)
        .general("retainedintereststring", r.retained)
        .general("Giftstring", r.giftFactor)
        .currency("residencegiftstring", r.gift, 0)
        .currency("retainedvalue", r.retainedValue, 0)
        .currency("AnnuityPayablestring", r.annuityPayable, 0)
        .commit();
    setFocus(firstInput);
}

void TQform::BitBtn8Click() {
    // Clearing empties the rate, term, first age and residence and resets the table; the lives and
    // the second age keep their values.
    for (const char* name : {"interestrate", kTerm, kAges[0]}) setText(name, "");
    clearAmount(kResidence);
    mortality_.reset();
    setFocus(firstInput);
}

void TQform::reportValues(form::ReportValues& v) {
    v.set("heading", "Qualified Personal Residence Trust")
        .fields({{"interest", "interestrate"},
                 {"number_of_lives", kLives},
                 {"length", kTerm},
                 {"age", kAges[0]},
                 {"value", kResidence},
                 {"income", "incomeanswerstring"},
                 {"reversion", "reversionanswerstring"},
                 {"total", "retainedintereststring"},
                 {"gift_factor", "Giftstring"},
                 {"total_gift", "residencegiftstring"},
                 {"retained_value", "retainedvalue"},
                 {"annuity", "AnnuityPayablestring"}})
        .set("age_2", lives_ == 2 ? (*this)[kAges[1]].text : "N/A")
        .set("mortalitytable", mortality_.tableName());
}

ARVALE_REGISTER_WINDOW(TQform, "Q1");

}  // namespace arvale::calculators
