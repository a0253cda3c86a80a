#include "calculators/survival/x_survives_y.h"

#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

double XSurvivesYSum(const MortalityTable& table, int x, int y, double i) {
    const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
    const long double lx = table.lx(x), ly = table.lx(y);
    double sum = 0.0;
    for (int t = 0;; ++t) {
        const long double xAlive = table.ratio(x + t + 1, lx);
        const long double xDiesHalf = Divide(static_cast<long double>(table.lx(x + t)) - table.lx(x + t + 1), lx) / 2.0L;
        const long double yDies = Divide(static_cast<long double>(table.lx(y + t)) - table.lx(y + t + 1), ly);
        const double term = static_cast<double>(v(t + 1) * (xAlive + xDiesHalf) * yDies);
        if (term == 0.0) break;
        sum = static_cast<double>(static_cast<long double>(sum) + term);
    }
    return Checked(sum);
}

double ProbabilityXSurvivesY(const MortalityTable& table, int x, int y) { return Round(XSurvivesYSum(table, x, y, 0.0), 5); }

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kAnswer = "valueanswerstring";

// Both ages: 0 to 109, either limit told as the upper one; each change reads the age.
AgeField::Options AgeOptions(const char* name, const char* label) {
    return {.name = name, .label = label, .minMessage = "Maximum Age = 109!", .readOnChange = true};
}

}  // namespace

Tform20::Tform20()
    : CalculatorForm("Tform20", "Probability X Will Survive Y", 127),
      ageX_(*this, AgeOptions("age_x_string", "Age X")),
      ageY_(*this, AgeOptions("age_y_string", "Age Y")),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25}) {
    addFrame("PROBABILITY X WILL SURVIVE Y", SurvivalToolbar({.ratesPage = true}), {.previewCaption = "&Print"});
    firstInput = ageX_.name();

    add(form::Group("assumptionsbox", "Assumptions"));
    ageX_.add();
    ageY_.add();
    mortality_.add();
    addResults({{kAnswer, "Probability", 0, "%"}});

    caseFile = {
        .extension = "pxy",
        .filter = "Probability  X survives Y|*.pxy",
        .saveFilter = "Probability  X Survives Y|*.pxy",
        .code = 1600,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for this factor",
    };
    caseFile.fields = {ageX_.caseField(), ageY_.caseField(), mortality_.caseField()};
    reportTemplate = "xsurvivesy";

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { BitBtn8Click(); });
}

void Tform20::FormCreate() { mortality_.reset(); }

void Tform20::calcbuttonClick() {
    const int x = ageX_.read();
    const int y = ageY_.read();
    if (!ageX_.accepts(x) || !ageY_.accepts(y)) return;
    const double p = ProbabilityXSurvivesY(mortality_.table(), x, y);
    form::ResultWriter(*this).general(kAnswer, static_cast<double>(100.0L * p)).commit();
    setFocus(firstInput);
}

void Tform20::BitBtn8Click() {
    ageX_.clear();
    ageY_.clear();
    mortality_.reset();
    setFocus(firstInput);
}

void Tform20::reportValues(form::ReportValues& v) {
    v.fields({{"agex", ageX_.name()}, {"agey", ageY_.name()}});
    v.set("probability", (*this)[kAnswer].text + "  %").set("mortalitytable", mortality_.tableName());
}

ARVALE_REGISTER_WINDOW(Tform20, "ProbabilityXwillSurviveY1");

}  // namespace arvale::calculators
