#pragma once
// What the survival and probability windows share: their toolbars (each window has its own choice
// of buttons), their age fields, which check an age when it is left and again when Calculate reads
// it (an age past the end of a table has an lx of 0 to divide by), and the common shape of most of
// them: a Section 7520 rate where they discount, the ages, the table buttons, and a Clear that
// empties the rate and the ages.

#include <optional>
#include <string>
#include <vector>

#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct SurvivalToolbarOptions {
    std::string previewName = "BitBtn3";
    std::string previewHint = "Print File";
    bool ratesPage = false;                  // the "7520 Rates" button
    std::string nearestAgeName = "BitBtn7";  // windows whose Clear is BitBtn7 name it otherwise
};

// Open File, Save File, the preview, 7520 Rates (when asked for), Calculator, Nearest Age Calculator.
std::vector<form::ToolButton> SurvivalToolbar(const SurvivalToolbarOptions& options);

// One age: "0" to start, three characters at most, its change greys the results and a double-click
// pastes the nearest age.
class AgeField {
public:
    struct Options {
        std::string name;
        std::string label;
        std::string parent = "assumptionsbox";
        int helpContext = 20;
        // Above maxAge: maxMessage (no upper limit when unset).
        std::optional<int> maxAge = 109;
        std::string maxMessage = "Maximum Age = 109!";
        // Below minAge: minMessage, when the field is left (minOnExit) and when Calculate reads it.
        int minAge = 0;
        std::string minMessage = "Minimum Age = 0!";
        bool minOnExit = true;
        // Each change also reads the age, so text that is not a whole number is reported at once.
        bool readOnChange = false;
    };
    AgeField(form::CalculatorForm& form, Options options);

    void add();
    const std::string& name() const { return options_.name; }
    int read() const;  // the runtime's conversion message for text that is not a whole number
    // The check made on leaving the field; false when it complained (and kept the focus).
    bool exitCheck();
    // An age read by Calculate, refused as leaving the field refuses it (message, focus, false).
    bool accepts(int age);
    bool accepts(int age, int minAge, const std::string& minMessage);
    // Empties the field (Clear) without reading it.
    void clear() { setQuietly(""); }
    // Opened from a case file: shown in the general number format, not read until Calculate.
    form::CaseField caseField();

private:
    void setQuietly(const std::string& text);
    form::CalculatorForm& form_;
    Options options_;
    bool quiet_ = false;
};

// A window of that shape. The derived window declares its frame, calls addAssumptions() where the
// box belongs, then its results; its Calculate reads the rate and readAges().
class SurvivalForm : public form::CalculatorForm {
protected:
    SurvivalForm(std::string className, std::string windowCaption, int helpTopic,
                 form::MortalityGroup::Options tables = {});

    // The "Assumptions" box: the rate group (when `discounting`; the focus goes to the first age after a
    // retrieval), the ages in order, the table buttons (help 25). Wires FormCreate.
    void addAssumptions(bool discounting, std::vector<AgeField*> ages);
    // Calculate's reading: every age read (the runtime's conversion message), then each refused as
    // leaving its field refuses it. nullopt once refused.
    std::optional<std::vector<int>> readAges();
    // Clear: the rate (and its month label) and the ages emptied, the current table, the focus on the
    // first input.
    void clearAssumptions();
    // "interest" (the rate as typed, then two blanks and "%") and "mortalitytable" (the table used).
    void reportAssumptions(form::ReportValues& v);

    form::RateGroup rates_;
    form::MortalityGroup mortality_;

private:
    bool discounting_ = false;
    std::vector<AgeField*> ages_;
};

}  // namespace arvale::calculators
