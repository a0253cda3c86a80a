/*
 * Values $1.00 payable at Y's death if X is then alive. It reuses XSurvivesYSum and the shared
 * SurvivalForm window, and Tform18 reads the rate and both ages and writes the rounded factor.
 */
#include "calculators/survival/value_if_x_survives_y.h"

#include "calculators/survival/x_survives_y.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

double ValueIfXSurvivesY(const MortalityTable& table, int x, int y, double i) {
    // For example, at i = 0.06 a discounted sum of 0.25 becomes 1.03 × 0.25 = 0.2575 before
    // rounding to 5 decimals.
    return Round((1.0L + static_cast<long double>(i) / 2.0L) * XSurvivesYSum(table, x, y, i), 5);
}

namespace {

constexpr const char* kAnswer = "valueanswerstring";

}  // namespace

Tform18::Tform18()
    : SurvivalForm("Tform18", "Value of $1.00 if X Survives Y", 128),
      ageX_(*this,
            {.name = "age_x_string", .label = "Age X", .minMessage = "Maximum Age = 109!", .readOnChange = true}),
      ageY_(*this, {.name = "age_y_string", .label = "Age Y", .minMessage = "Maximum Age = 109!"}) {
    addFrame("WORTH  OF $1.00 AT DEATH OF Y\nIF X SURVIVES Y",
             SurvivalToolbar({.previewHint = "Preview and Print", .ratesPage = true}));
    addAssumptions(true, {&ageX_, &ageY_});
    addResults({{kAnswer, "Value"}}, {.clear = "clearbutton"});

    caseFile = {
        .extension = "txy",
        .filter = "Value if X Survives Y|*.txy",
        .code = 1500,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for this factor",
    };
    caseFile.fields = {form::FixedField(*this, "interestrate", 1), ageX_.caseField(), ageY_.caseField(),
                       mortality_.caseField()};
    reportTemplate = "valuexsurvivesy";

    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearAssumptions(); });
}

void Tform18::calcbuttonClick() {
    // The rate is typed as a percent, so 6.2 becomes 0.062 before it reaches the sum.
    const double i = rates_.rate() / 100;
    const std::optional<std::vector<int>> ages = readAges();
    if (!ages) return;
    form::ResultWriter(*this)
        .fixed(kAnswer, ValueIfXSurvivesY(mortality_.table(), (*ages)[0], (*ages)[1], i), 5)
        .commit();
    setFocus(firstInput);
}

void Tform18::reportValues(form::ReportValues& v) {
    v.fields({{"agex", ageX_.name()}, {"agey", ageY_.name()}, {"value", kAnswer}});
    reportAssumptions(v);
}

ARVALE_REGISTER_WINDOW(Tform18, "Valuefo100ifXSurvuvesY1");

}  // namespace arvale::calculators
