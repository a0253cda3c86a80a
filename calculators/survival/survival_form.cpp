/*
 * Builds what the survival windows share. SurvivalToolbar lists their buttons in a fixed order.
 * AgeField adds one age edit to a CalculatorForm and registers Change and Exit handlers that
 * capture it, so each AgeField must stay where it is while the form lives. SurvivalForm lays out
 * the Assumptions box and keeps the AgeField pointers for readAges, Clear and the report. quiet_
 * stops the read-on-change while the code itself writes an age's text.
 */
#include "calculators/survival/survival_form.h"

#include "core/numbers.h"

namespace arvale::calculators {

// The 7520 Rates button, when asked for, goes between the preview and Calculator, and the
// nearest-age button is always pushed last.
std::vector<form::ToolButton> SurvivalToolbar(const SurvivalToolbarOptions& options) {
    std::vector<form::ToolButton> buttons = {
        {"BitBtn1", form::FrameAction::Open, "Open File"},
        {"BitBtn2", form::FrameAction::Save, "Save File"},
        {options.previewName, form::FrameAction::Preview, options.previewHint},
    };
    if (options.ratesPage) buttons.push_back({"BitBtn4", form::FrameAction::RatesPage, "7520 Rates"});
    buttons.push_back({"BitBtn6", form::FrameAction::Calculator, "Calculator"});
    buttons.push_back({options.nearestAgeName, form::FrameAction::NearestAge, "Nearest Age Calculator"});
    return buttons;
}

AgeField::AgeField(form::CalculatorForm& form, Options options) : form_(form), options_(std::move(options)) {}

void AgeField::add() {
    form::Control age = form::Edit(options_.name, options_.label, options_.parent, 3, options_.helpContext);
    age.text = std::string("0");  // (assigning the literal trips a false -Wrestrict in GCC 12)
    age.ageField = true;
    form_.add(std::move(age));
    // Every change greys the results. With readOnChange the handler also reads the text, so a
    // non-number is reported at once, except while setQuietly is writing it.
    form_.on(options_.name + "Change", [this] {
        form_.MarkResultsStale();
        if (options_.readOnChange && !quiet_) read();
    });
    form_.on(options_.name + "Exit", [this] { exitCheck(); });
}

int AgeField::read() const { return StrToInt(form_[options_.name].text); }

bool AgeField::exitCheck() {
    // An emptied field is left alone: Calculate says what is missing.
    if ((!options_.maxAge && !options_.minOnExit) || form::IsBlank(form_[options_.name].text)) return true;
    const int age = read();
    // The upper limit is tested first, so an age outside both limits shows only maxMessage;
    // refuse's false becomes exitCheck's result.
    if (options_.maxAge && age > *options_.maxAge) return form_.refuse(options_.name, options_.maxMessage);
    if (options_.minOnExit && age < options_.minAge) return form_.refuse(options_.name, options_.minMessage);
    return true;
}

bool AgeField::accepts(int age) { return accepts(age, options_.minAge, options_.minMessage); }

// Unlike exitCheck, this applies the minimum even when minOnExit is off, and the caller may pass
// its own minimum while the field's maximum still holds.
bool AgeField::accepts(int age, int minAge, const std::string& minMessage) {
    if (options_.maxAge && age > *options_.maxAge) return form_.refuse(options_.name, options_.maxMessage);
    if (age < minAge) return form_.refuse(options_.name, minMessage);
    return true;
}

// quiet_ is set only for the duration of setText, so the Change handler it fires marks the results
// stale but skips read().
void AgeField::setQuietly(const std::string& text) {
    quiet_ = true;
    form_.setText(options_.name, text);
    quiet_ = false;
}

form::CaseField AgeField::caseField() {
    return {[this] {
                const std::string& text = form_[options_.name].text;
                return form::IsBlank(text) ? 0.0 : StrToFloat(text);
            },
            [this](double v) { setQuietly(FormatGeneral(v)); }};
}

// The lambda takes the caller's table options, sets their parent to the Assumptions box and their
// help context to 25, and hands the copy to mortality_.
SurvivalForm::SurvivalForm(std::string className, std::string windowCaption, int helpTopic,
                           form::MortalityGroup::Options tables)
    : CalculatorForm(std::move(className), std::move(windowCaption), helpTopic), rates_(*this), mortality_(*this, [&] {
          tables.parent = "assumptionsbox";
          tables.helpContext = 25;
          return tables;
      }()) {}

void SurvivalForm::addAssumptions(bool discounting, std::vector<AgeField*> ages) {
    discounting_ = discounting;
    ages_ = std::move(ages);
    add(form::Group("assumptionsbox", "Assumptions"));
    // The first age is used either way, so addAssumptions needs at least one AgeField. With a rate
    // group it gets the first age's name to focus after a retrieval; without one, that name
    // becomes firstInput directly.
    if (discounting_)
        rates_.add({
            .parent = "assumptionsbox",
            .firstInputAfterRate = ages_.front()->name(),
            .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
        });
    else
        firstInput = ages_.front()->name();
    for (AgeField* age : ages_) age->add();
    mortality_.add();
    on("FormCreate", [this] {
        if (discounting_) rates_.create();
        mortality_.reset();
    });
}

std::optional<std::vector<int>> SurvivalForm::readAges() {
    std::vector<int> ages;
    for (AgeField* age : ages_) ages.push_back(age->read());
    for (std::size_t k = 0; k < ages.size(); ++k)
        if (!ages_[k]->accepts(ages[k])) return std::nullopt;
    return ages;
}

void SurvivalForm::clearAssumptions() {
    if (discounting_) {
        setText("interestrate", "");
        rates_.hideMonthLabel();
    }
    for (AgeField* age : ages_) age->clear();
    mortality_.reset();
    setFocus(firstInput);
}

void SurvivalForm::reportAssumptions(form::ReportValues& v) {
    if (discounting_) v.set("interest", (*this)["interestrate"].text + "  %");
    v.set("mortalitytable", mortality_.tableName());
}

}  // namespace arvale::calculators
