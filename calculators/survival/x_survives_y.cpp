/*
 * Sums, year by year, the chance that X outlives Y, with optional discounting; ValueIfXSurvivesY
 * uses the discounted form. Tform20 shows the undiscounted sum as a percentage and has no rate
 * group, so Clear and the report leave the rate out.
 */
#include "calculators/survival/x_survives_y.h"

#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

double XSurvivesYSum(const MortalityTable& table, int x, int y, double i) {
    // v(t + 1) supplies the discount for year t + 1; at i = 0 the base is 1, so every term is
    // undiscounted.
    const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
    const long double lx = table.lx(x), ly = table.lx(y);
    double sum = 0.0;
    for (int t = 0;; ++t) {
        const long double xAlive = table.ratio(x + t + 1, lx);
        const long double xDiesHalf =
            Divide(static_cast<long double>(table.lx(x + t)) - table.lx(x + t + 1), lx) / 2.0L;
        const long double yDies = Divide(static_cast<long double>(table.lx(y + t)) - table.lx(y + t + 1), ly);
        const double term = static_cast<double>(v(t + 1) * (xAlive + xDiesHalf) * yDies);
        // The loop has no fixed bound; it ends only on the first term that is exactly 0.
        if (term == 0.0) break;
        sum = static_cast<double>(static_cast<long double>(sum) + term);
    }
    return Checked(sum);
}

double ProbabilityXSurvivesY(const MortalityTable& table, int x, int y) {
    return Round(XSurvivesYSum(table, x, y, 0.0), 5);
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kAnswer = "valueanswerstring";

// Both ages: 0 to 109, either limit told as the upper one; each change reads the age.
AgeField::Options AgeOptions(const char* name, const char* label) {
    return {.name = name, .label = label, .minMessage = "Maximum Age = 109!", .readOnChange = true};
}

}  // namespace

Tform20::Tform20()
    : SurvivalForm("Tform20", "Probability X Will Survive Y", 127),
      ageX_(*this, AgeOptions("age_x_string", "Age X")),
      ageY_(*this, AgeOptions("age_y_string", "Age Y")) {
    addFrame("PROBABILITY X WILL SURVIVE Y", SurvivalToolbar({.ratesPage = true}), {.previewCaption = "&Print"});
    addAssumptions(false, {&ageX_, &ageY_});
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

    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { clearAssumptions(); });
}

void Tform20::calcbuttonClick() {
    const std::optional<std::vector<int>> ages = readAges();
    if (!ages) return;
    const double p = ProbabilityXSurvivesY(mortality_.table(), (*ages)[0], (*ages)[1]);
    // The probability, already rounded to 5 decimals, is scaled to a percent in long double and
    // shown in general format; for example, 0.41237 shows as 41.237.
    form::ResultWriter(*this).general(kAnswer, static_cast<double>(100.0L * p)).commit();
    setFocus(firstInput);
}

void Tform20::reportValues(form::ReportValues& v) {
    v.fields({{"agex", ageX_.name()}, {"agey", ageY_.name()}});
    // The report takes the percentage as shown and adds the same two blanks and % that
    // reportAssumptions uses for the rate.
    v.set("probability", (*this)[kAnswer].text + "  %");
    reportAssumptions(v);
}

ARVALE_REGISTER_WINDOW(Tform20, "ProbabilityXwillSurviveY1");

}  // namespace arvale::calculators
