#include "calculators/survival/probability_of_survival.h"

#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

double ProbabilityOfSurvival(const MortalityTable& table, int x, int y) {
    return Checked(static_cast<double>(table.ratio(y, table.lx(x))));
}

namespace {

constexpr const char* kAnswer = "probanswer";
constexpr const char* kOutOfOrder = "Second age must be greater than first age!";

}  // namespace

Tform6::Tform6()
    : CalculatorForm("Tform6", "Probability of Survival", 125),
      age1_(*this, {.name = "agestring", .label = "First Age"}),
      age2_(*this, {.name = "age2string", .label = "Second Age"}),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25}) {
    addFrame("PROBABILITY OF SURVIVAL FROM\nONE AGE TO ANOTHER AGE", SurvivalToolbar({}), {.previewCaption = "&Print"});
    firstInput = age1_.name();

    add(form::Group("assumptionsbox", "Assumptions"));
    age1_.add();
    age2_.add();
    mortality_.add();
    addResults({{kAnswer, "Probability of Survival"}}, {.clear = "clearbutton"});

    caseFile = {
        .extension = "qvm",
        .filter = "Probability of Survival|*.qvm",
        .code = 17,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for probablity of survival",
    };
    caseFile.fields = {age1_.caseField(), age2_.caseField(), mortality_.caseField()};
    reportTemplate = "probsurvival";

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    on(age2_.name() + "Exit", [this] { age2stringExit(); });
}

void Tform6::FormCreate() { mortality_.reset(); }

void Tform6::age2stringExit() {
    if (!age2_.exitCheck()) return;
    // Equal ages pass: surviving no time at all is certain.
    if (form::IsBlank((*this)[age1_.name()].text) || form::IsBlank((*this)[age2_.name()].text)) return;
    if (age1_.read() > age2_.read()) refuse(age2_.name(), kOutOfOrder);
}

void Tform6::calcbuttonClick() {
    const int x = age1_.read();
    const int y = age2_.read();
    if (!age1_.accepts(x) || !age2_.accepts(y)) return;
    // A later age below the present one would be a probability above 1.
    if (x > y) return (void)refuse(age2_.name(), kOutOfOrder);
    form::ResultWriter(*this).fixed(kAnswer, ProbabilityOfSurvival(mortality_.table(), x, y), 6).commit();
    setFocus(firstInput);
}

void Tform6::clearbuttonClick() {
    age1_.clear();
    age2_.clear();
    mortality_.reset();
    setFocus(firstInput);
}

void Tform6::reportValues(form::ReportValues& v) {
    // The probability is a fraction: it prints as shown, without a percent sign.
    v.fields({{"age1", age1_.name()}, {"age2", age2_.name()}, {"probability", kAnswer}});
    v.set("mortalitytable", mortality_.tableName());
}

ARVALE_REGISTER_WINDOW(Tform6, "ProbabilityofSurvivalfromOneAgetoAnotherAge1");

}  // namespace arvale::calculators
