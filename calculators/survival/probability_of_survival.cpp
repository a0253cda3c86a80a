/*
 * Gives the probability that a person aged x is still alive at age y, read from a valuation table,
 * and runs the window that shows it. Tform6 refuses a second age below the first at two points:
 * when the second age field is left, and again at calculate. Only after both checks pass is the
 * result written, to 6 decimals.
 */
#include "calculators/survival/probability_of_survival.h"

#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

double ProbabilityOfSurvival(const MortalityTable& table, int x, int y) {
    // The table ratio of l at age y to l at age x, converted to double and passed through Checked.
    return Checked(static_cast<double>(table.ratio(y, table.lx(x))));
}

namespace {

constexpr const char* kAnswer = "probanswer";
constexpr const char* kOutOfOrder = "Second age must be greater than first age!";

}  // namespace

Tform6::Tform6()
    : SurvivalForm("Tform6", "Probability of Survival", 125),
      age1_(*this, {.name = "agestring", .label = "First Age"}),
      age2_(*this, {.name = "age2string", .label = "Second Age"}) {
    addFrame("PROBABILITY OF SURVIVAL FROM\nONE AGE TO ANOTHER AGE", SurvivalToolbar({}), {.previewCaption = "&Print"});
    addAssumptions(false, {&age1_, &age2_});
    // A single result field and a clear button, whose click clears the assumptions.
    addResults({{kAnswer, "Probability of Survival"}}, {.clear = "clearbutton"});

    caseFile = {
        .extension = "qvm",
        .filter = "Probability of Survival|*.qvm",
        .code = 17,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for probablity of survival",
    };
    // The case file stores both ages and then the mortality table.
    caseFile.fields = {age1_.caseField(), age2_.caseField(), mortality_.caseField()};
    reportTemplate = "probsurvival";

    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearAssumptions(); });
    // Leaving the second age compares it with the first before any calculation.
    on(age2_.name() + "Exit", [this] { age2stringExit(); });
}

void Tform6::age2stringExit() {
    // If the field's own exit check fails, the order of the ages is not compared.
    if (!age2_.exitCheck()) return;
    // Equal ages pass: surviving no time at all is certain.
    if (form::IsBlank((*this)[age1_.name()].text) || form::IsBlank((*this)[age2_.name()].text)) return;
    // When the first age is greater, the second age is refused with the out-of-order message.
    if (age1_.read() > age2_.read()) refuse(age2_.name(), kOutOfOrder);
}

void Tform6::calcbuttonClick() {
    const std::optional<std::vector<int>> ages = readAges();
    if (!ages) return;
    // ages[0] is the present age and ages[1] is the later one.
    const int x = (*ages)[0], y = (*ages)[1];
    // A later age below the present one would be a probability above 1.
    if (x > y) return (void)refuse(age2_.name(), kOutOfOrder);
    // The probability is written to 6 decimals.
    form::ResultWriter(*this).fixed(kAnswer, ProbabilityOfSurvival(mortality_.table(), x, y), 6).commit();
    setFocus(firstInput);
}

void Tform6::reportValues(form::ReportValues& v) {
    // The probability is a fraction: it prints as shown, without a percent sign.
    v.fields({{"age1", age1_.name()}, {"age2", age2_.name()}, {"probability", kAnswer}});
    // The mortality assumptions are added after the ages and the result.
    reportAssumptions(v);
}

ARVALE_REGISTER_WINDOW(Tform6, "ProbabilityofSurvivalfromOneAgetoAnotherAge1");

}  // namespace arvale::calculators
