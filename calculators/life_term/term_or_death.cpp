/*
 * Two windows built on TermLivesForm. One values an income and an annuity for a term of years or
 * until the prior death of one person; the other gives the worth of 1 due at a death within the
 * term. Each gives the base its layout, adds its own age message, Calculate handler and report
 * fields, and calls one of the two free functions for the figures.
 */
#include "calculators/life_term/term_or_death.h"

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

// The annuity factor is the income factor divided by the rate, through Divide and Checked. An
// income of 0.35 at i = 0.05 gives 7.0.
TermOrDeathResults TermOrPriorDeath(const MortalityTable& table, int age, int term, double i) {
    TermOrDeathResults r;
    r.income = TermOrLifeIncomeFactor(table, age, term, i);
    r.annuity = Checked(static_cast<double>(Divide(r.income, i)));
    return r;
}

// The single age is wrapped in a one-element array so it can be passed as the list of ages.
double Reversion(const MortalityTable& table, int age, int term, double i) {
    const int ages[] = {age};
    return RemainderFactorWithinTerm(table, ages, i, term);
}

namespace {

// Both windows read the term as a whole number at every change, so an emptied field already
// says so while the user retypes it.
void ReadTermOnChange(TermLivesForm& w, form::TermField& term) {
    // The handler holds w and term by reference. In both callers term is a member of w, so both
    // live as long as the window does.
    w.on(term.name() + "Change", [&w, &term] {
        w.MarkResultsStale();
        StrToInt(w[term.name()].text);
    });
}

}  // namespace

// Uses the base defaults: the term comes before the age on screen and in the case file, and the
// rate is stored as text.
Tform5::Tform5()
    : TermLivesForm("Tform5", "Annuity or Income for Term of Years or Until Prior Death", 18,
                    {.heading = "VALUE OF ANNUITY OR INCOME FOR TERM OF YEARS\nOR UNTIL THE PRIOR DEATH OF A PERSON",
                     .toolbar = {{"BitBtn1", form::FrameAction::Open, "Open File"},
                                 {"BitBtn2", form::FrameAction::Save, "Save File"},
                                 {"BitBtn3", form::FrameAction::Preview, "Preview and Print "},
                                 {"BitBtn4", form::FrameAction::RatesPage, "7520 Rates"},
                                 {"BitBtn6", form::FrameAction::Calculator, "Calculator"},
                                 {"BitBtn7", form::FrameAction::NearestAge, "Nearest Age Calculator"}},
                     .menu = {},
                     .ages = {{"agestring", "Age"}},
                     .focusAfterRate = "termstring",
                     .results = {{"incomeanswerstring", "Income Factor", 24}, {"annuityanswerstring", "Annuity Factor", 15}},
                     .caseFile = {.extension = "qv3",
                                  .filter = "Term or prior death|*.qv3",
                                  .code = 16,
                                  .wrongCodeMessage = "Wrong input for this factor"}}) {
    reportTemplate = "termorpriordeath";
    ReadTermOnChange(*this, term());
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    // The window opens with the caption written without its accelerator; the first calculation
    // gives it one.
    on("FormCreate", [this] {
        rates().create();
        mortality().reset();
        (*this)[calcButton].caption = "Calculate";
    });
}

// Unlike the base, this window refuses a negative age too, with the same maximum message. An age
// of -1 gives "Maximum Age = 109!" both on exit and in readInputs.
std::string Tform5::ageMessage(int age) const { return age >= 110 || age < 0 ? "Maximum Age = 109!" : ""; }

void Tform5::calcbuttonClick() {
    const std::optional<TermLivesInput> in = readInputs();
    if (!in) return;
    // The layout lists one age field, so ages holds exactly one entry.
    const TermOrDeathResults r = TermOrPriorDeath(*in->table, in->ages[0], in->term, in->i);
    form::ResultWriter(*this).fixed("incomeanswerstring", r.income, 5).fixed("annuityanswerstring", r.annuity, 4).commit();
    setFocus(firstInput);
}

void Tform5::reportValues(form::ReportValues& v) {
    v.fields({{"interest", "interestrate"},
              {"term", term().name()},
              {"age", "agestring"},
              {"income", "incomeanswerstring"},
              {"annuity", "annuityanswerstring"}});
    v.set("mortalitytable", mortality().tableName());
}

// The rate goes into the case file with one decimal, so 5.27 is stored as "5.3". The term still
// precedes the age, as in the base defaults.
Tform7::Tform7()
    : TermLivesForm("Tform7", "Reversion", 27,
                    {.heading = "WORTH of $1.00  DUE ON THE DEATH OF A PERSON PROVIDED\n"
                                "THE DEATH OCCURS WITHIN X NUMBER OF YEARS\n(REVERSION)",
                     .toolbar = {{"BitBtn1", form::FrameAction::Open, "Open File"},
                                 {"BitBtn2", form::FrameAction::Save, "Save File"},
                                 {"BitBtn3", form::FrameAction::Preview, "Preview and Print File"},
                                 {"BitBtn4", form::FrameAction::RatesPage, "7520 Rates"},
                                 {"BitBtn6", form::FrameAction::Calculator, "Calculator"},
                                 {"BitBtn7", form::FrameAction::NearestAge, "Nearest Age Calculator"}},
                     .menu = {.previewCaption = "&Print"},
                     .ages = {{"agestring", "Age"}},
                     .focusAfterRate = "termstring",
                     .results = {{"answerstring", "Value", 27}},
                     .caseFile = {.extension = "qv4",
                                  .filter = "Reversion|*.qv4",
                                  .code = 18,
                                  .wrongCodeMessage = "Wrong input for this factor"},
                     .rateOneDecimalInCaseFile = true}) {
    reportTemplate = "reversion";
    ReadTermOnChange(*this, term());
    on("calcbuttonClick", [this] { calcbuttonClick(); });
}

// The two ends get different messages: 110 gives the maximum message, and -1 gives "Must be
// greater than zero!", which readInputs shows as well.
std::string Tform7::ageMessage(int age) const {
    if (age >= 110) return "Maximum Age = 109!";
    if (age < 0) return "Must be greater than zero!";
    return "";
}

void Tform7::calcbuttonClick() {
    const std::optional<TermLivesInput> in = readInputs();
    if (!in) return;
    // The reversion is shown to 5 places; a refused input leaves the previous value on screen.
    form::ResultWriter(*this).fixed("answerstring", Reversion(*in->table, in->ages[0], in->term, in->i), 5).commit();
    setFocus(firstInput);
}

void Tform7::reportValues(form::ReportValues& v) {
    v.fields({{"interest", "interestrate"}, {"age", "agestring"}, {"term", term().name()}, {"reversion", "answerstring"}});
    v.set("mortalitytable", mortality().tableName());
}

ARVALE_REGISTER_WINDOW(Tform5, "IncomeorAnnuityforTermorUntilPriorDeathofaPerson1");
ARVALE_REGISTER_WINDOW(Tform7, "Worthof100onDeathofaPersonwithinXYears1");

}  // namespace arvale::calculators
