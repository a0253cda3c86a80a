/*
 * Computes the pure endowment v^(y−x)·l(y)/l(x) and runs its window. Tform13 reads the 7520 rate
 * and two ages through SurvivalForm. It refuses an age Y not above X both on leaving Age Y and at
 * Calculate, then writes the value to five decimals.
 */
#include "calculators/survival/value_at_age_y.h"

#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

double PureEndowment(const MortalityTable& table, int x, int y, double i) {
    // v is formed in long double, so the power and the survival ratio multiply before a single
    // narrowing to double. For example, i = 0.05 gives v ≈ 0.952381, and y − x = 10 raises it to
    // about 0.613913.
    const long double v = Divide(1.0L, 1.0L + static_cast<long double>(i));
    return Checked(static_cast<double>(Power(v, y - x) * table.ratio(y, table.lx(x))));
}

namespace {

constexpr const char* kAnswer = "answerstring";
constexpr const char* kOutOfOrder = "Age Y Must Be Greater Than Age X!";

}  // namespace

Tform13::Tform13()
    : SurvivalForm("Tform13", "Value at Age X of $1.00 at age Y", 123),
      ageX_(*this, {.name = "agexstring", .label = "Age X", .minMessage = "Must be greater than zero!"}),
      ageY_(*this, {.name = "ageystring", .label = "Age Y", .minOnExit = false}) {
    addFrame("WORTH OF RIGHT OF A PERSON AGE X, IF LIVING,\nTO RECEIVE $1.00 AT AGE Y",
             SurvivalToolbar({.ratesPage = true}), {.previewCaption = "&Print"});
    addAssumptions(true, {&ageX_, &ageY_});
    addResults({{kAnswer, "Value"}});

    caseFile = {
        .extension = "qvo",
        .filter = "Value at X of $1 at Y|*.qvo",
        .code = 7,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for this factor",
    };
    caseFile.fields = {form::FixedField(*this, "interestrate", 1), ageX_.caseField(), ageY_.caseField(),
                       mortality_.caseField()};
    reportTemplate = "worthxy";

    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { clearAssumptions(); });
    // ageystringExit runs the field's own range check before it tests the order of the ages.
    on(ageY_.name() + "Exit", [this] { ageystringExit(); });
}

void Tform13::ageystringExit() {
    if (!ageY_.exitCheck()) return;
    // The order is tested only once both ages hold text, so leaving Age Y before Age X is typed is
    // not refused.
    if (form::IsBlank((*this)[ageX_.name()].text) || form::IsBlank((*this)[ageY_.name()].text)) return;
    if (ageY_.read() <= ageX_.read()) refuse(ageY_.name(), kOutOfOrder);
}

void Tform13::calcbuttonClick() {
    const double i = rates_.rate() / 100;
    const std::optional<std::vector<int>> ages = readAges();
    if (!ages) return;
    const int x = (*ages)[0], y = (*ages)[1];
    // The payment lies ahead: an age Y not above X would discount backwards.
    if (y <= x) return (void)refuse(ageY_.name(), kOutOfOrder);
    form::ResultWriter(*this).fixed(kAnswer, PureEndowment(mortality_.table(), x, y, i), 5).commit();
    setFocus(firstInput);
}

void Tform13::reportValues(form::ReportValues& v) {
    v.fields({{"agex", ageX_.name()}, {"agey", ageY_.name()}, {"value", kAnswer}});
    reportAssumptions(v);
}

ARVALE_REGISTER_WINDOW(Tform13, "ValueatAgeXof100atAgeY1");

}  // namespace arvale::calculators
