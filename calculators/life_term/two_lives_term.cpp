/*
 * Values an income that runs for a term of years but stops at the first, or at the second, death
 * of two persons, and runs the two windows that show it. TermOrFirstDeath and TermOrSecondDeath
 * both start from the same DeathSums, built by Sums: the term's discount and the within-term death
 * factors for each life and for both. They then add the value of reaching the term's end to get
 * the last-survivor value R_last. TwoLivesTermForm reads the inputs through TermLivesForm, picks
 * one of the two functions by its second_ flag, and writes both results. Tform15 and Tform16
 * differ only in caption, help topic, layout details, case file and that flag.
 */
#include "calculators/life_term/two_lives_term.h"

#include <algorithm>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

// The probability of dying within the term: 1 once the term reaches past the table.
long double DiesWithin(const MortalityTable& table, int age, int term) {
    // The cut-off avoids reading the table past its last age. For example, age 100 with a 10-year
    // term gives 110 > 109, so the result is 1 without a table lookup. dueFirst below uses the
    // same boundary, written as age + term >= 110.
    return age + term > 109 ? 1.0L : 1.0L - table.ratio(age + term, table.lx(age));
}

// Holds the parts that both calculators share, so the first-death and second-death values are
// built from the same discount and the same death factors.
struct DeathSums {
    long double vn;   // v^n
    double each[2];   // 1 due at each death within the term
    double last;      // 1 due at the second death within the term
};

// Each age list goes to RemainderFactorWithinTerm: one life each for the two within-term death
// values, and both lives for the second-death value. The discount is 1 / (1 + i) in long double,
// raised to the term. For example, i = 0.05 and term = 10 gives v^10 ≈ 0.6139.
DeathSums Sums(const MortalityTable& table, int x, int y, int term, double i) {
    const int one[] = {x}, other[] = {y}, both[] = {x, y};
    return {Power(Divide(1.0L, 1.0L + static_cast<long double>(i)), term),
            {RemainderFactorWithinTerm(table, one, i, term), RemainderFactorWithinTerm(table, other, i, term)},
            RemainderFactorWithinTerm(table, both, i, term)};
}

}  // namespace

TwoLivesTermResults TermOrFirstDeath(const MortalityTable& table, int x, int y, int term, double i) {
    const DeathSums d = Sums(table, x, y, term, i);
    // This is the probability that not both die within the term, 1 - q_x * q_y. For example, 0.2
    // and 0.3 give 0.94. The clamp keeps the value from going below 0.
    const long double survivor = std::max(0.0L, 1.0L - DiesWithin(table, x, term) * DiesWithin(table, y, term));
    // R_last: 1 at the term's end if either person is still alive, plus 1 at the second death if
    // it falls within the term. It is left unrounded here.
    const double last = static_cast<double>(survivor * d.vn + d.last);
    // R for one life: 1 at the term's end if that person survives, plus the within-term death
    // value. Survival counts as 0 once age + term reaches 110, and each R is rounded to 5 decimals
    // before the R values are combined.
    const auto dueFirst = [&](int age, double deaths) {
        const long double survives = age + term >= 110 ? 0.0L : table.ratio(age + term, table.lx(age));
        return Round(survives * d.vn + deaths, 5);
    };
    // Inclusion–exclusion gives the first death: R_x + R_y - R_last. Here it is rounded to 5
    // decimals from the two already-rounded terms.
    const double first = Round(static_cast<long double>(dueFirst(x, d.each[0])) + dueFirst(y, d.each[1]) - last, 5);
    TwoLivesTermResults r;
    // Income is 1 minus the value of 1 due at the first death or at the term's end.
    r.income = Checked(static_cast<double>(1.0L - first));
    // For example, an income of 0.3 at i = 0.05 gives an annuity of 6.0.
    r.annuity = Round(Divide(r.income, i), 4);
    return r;
}

TwoLivesTermResults TermOrSecondDeath(const MortalityTable& table, int x, int y, int term, double i) {
    const DeathSums d = Sums(table, x, y, term, i);
    // Only vn, qx, qy and the survivor product are cut to 6 decimals. For example, 0.123456789
    // becomes 0.123457. The death factor d.last is added unrounded.
    const double vn = Round(d.vn, 6);
    const double qx = Round(DiesWithin(table, x, term), 6);
    const double qy = Round(DiesWithin(table, y, term), 6);
    const double survivor = std::max(0.0, Round(1.0L - static_cast<long double>(qx) * qy, 6));
    const double last = static_cast<double>(static_cast<long double>(survivor) * vn + d.last);
    TwoLivesTermResults r;
    // Income is 1 minus R_last, and it is not rounded.
    r.income = Checked(static_cast<double>(1.0L - last));
    r.annuity = Round(Divide(r.income, i), 4);
    return r;
}

// The second flag chooses both the report template and the calculation; calcbuttonClick reads it
// later through second_.
TwoLivesTermForm::TwoLivesTermForm(std::string className, std::string windowCaption, int helpTopic, Layout layout,
                                   bool second)
    : TermLivesForm(std::move(className), std::move(windowCaption), helpTopic, std::move(layout)), second_(second) {
    reportTemplate = second ? "secondtodie" : "firsttodie";
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    // Leaving the term reads it (the runtime's message for anything but a whole number).
    if (second) on(term().name() + "Exit", [this] { StrToInt((*this)[term().name()].text); });
}

// When readInputs returns nothing, the click ends with the earlier results left as they were.
void TwoLivesTermForm::calcbuttonClick() {
    const std::optional<TermLivesInput> in = readInputs();
    if (!in) return;
    // Both functions share one signature, so the flag only selects a function pointer. ages[0] is
    // x and ages[1] is y.
    const auto value = second_ ? TermOrSecondDeath : TermOrFirstDeath;
    const TwoLivesTermResults r = value(*in->table, in->ages[0], in->ages[1], in->term, in->i);
    // The income is written to 5 decimals and the annuity to 4, and both fields are committed
    // together.
    form::ResultWriter(*this).fixed("Incomeanswerstring", r.income, 5).fixed("annuityanswerstring", r.annuity, 4).commit();
    setFocus(firstInput);
}

// Each pair maps a report name to the control whose text it prints. The table name is not a
// control, so it is set on its own.
void TwoLivesTermForm::reportValues(form::ReportValues& v) {
    v.fields({{"interest", "interestrate"},
              {"age1", "agestring"},
              {"age2", "agestring2"},
              {"term", term().name()},
              {"income", "Incomeanswerstring"},
              {"annuity", "annuityanswerstring"}});
    // The report prints the name of the mortality table taken from the mortality group.
    v.set("mortalitytable", mortality().tableName());
}

namespace {

// The shared window layout: only the heading's second line, the print hint, the clear button's
// name and the case file vary between the two windows.
TermLivesForm::Layout TwoLivesLayout(const char* heading, const char* printHint, const char* clear,
                                     form::CaseFileLayout file) {
    return {.heading = std::string("VALUE OF INCOME OR ANNUITY FOR TERM OF YEARS OR UNTIL \n") + heading,
            .toolbar = {{"BitBtn1", form::FrameAction::Open, "Open File"},
                        {"BitBtn2", form::FrameAction::Save, "Save File"},
                        {"BitBtn3", form::FrameAction::Preview, printHint},
                        {"BitBtn4", form::FrameAction::RatesPage, "7520 Rates"},
                        {"BitBtn6", form::FrameAction::Calculator, "Calculator"},
                        {"BitBtn7", form::FrameAction::NearestAge, "Nearest Age Calculator"}},
            .menu = {.previewCaption = "&Print"},
            .ages = {{"agestring", "First Age"}, {"agestring2", "Second Age"}},
            .termFirst = false,
            .focusAfterRate = "agestring",
            .results = {{"Incomeanswerstring", "Income Factor", 24}, {"annuityanswerstring", "Annuity Factor", 15}},
            .clear = clear,
            .caseFile = std::move(file),
            .termBeforeAgesInCaseFile = false};
}

}  // namespace

// First to die: help topic 29, case file code 9, and second = false.
Tform15::Tform15()
    : TwoLivesTermForm("Tform15", "Income or Annuity for Term of Years or Until the First to Die of Two Persons", 29,
                       TwoLivesLayout("THE FIRST TO DIE OF TWO PERSONS", "Print File", "BitBtn8",
                                      {.extension = "qv5",
                                       .filter = "Income or First to Die|*.qv5",
                                       .code = 9,
                                       .wrongCodeMessage = "Wrong input for this factor"}),
                       false) {}

// Second to die: help topic 31, case file code 10, and second = true, which also adds the term's
// exit handler.
Tform16::Tform16()
    : TwoLivesTermForm("Tform16", "Income or Annuity for Term of Years or Until the Second to Die of Two Persons", 31,
                       TwoLivesLayout("THE SECOND TO DIE OF TWO PERSONS", "Preview and Print File", "BitBtn9",
                                      {.extension = "qv6",
                                       .filter = "Income or 2nd to Die|*.qv6",
                                       .code = 10,
                                       .wrongCodeMessage = "Wrong input for this factor"}),
                       true) {}

// Each window class is registered under the name given here.
ARVALE_REGISTER_WINDOW(Tform15, "IncomeforTermorUntilFirsttoDIe1");
ARVALE_REGISTER_WINDOW(Tform16, "IncomeforTermorUntil2ndtoDie1");

}  // namespace arvale::calculators
