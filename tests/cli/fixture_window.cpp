// A small calculator window for the command-line tests: one field check, one arithmetic fault,
// every kind of input and a result whose text needs escaping in JSON.

#include <strings.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/numbers.h"
#include "shell/form/calculator.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"
#include "shell/report/report.h"

namespace {

using namespace arvale::form;

// The template is registered during static initialization, so the window can find it by the name
// cli_fixture set below. Its [interestrate] and [factor] slots are filled through
// frxReport1GetValue.
const bool kTemplateRegistered = arvale::report::RegisterTemplate("cli_fixture", R"(page portrait margins=10
title height=12
text y=2 h=8 size=14 bold align=center "CLI Fixture"
band height=20
text x=0 y=0 w=60 "Interest rate:"
text x=60 y=0 w=40 align=right "[interestrate] %"
text x=0 y=7 w=60 "Factor:"
text x=60 y=7 w=40 align=right "[factor]"
)");

class TCliFixture : public CalculatorForm {
public:
    TCliFixture() : CalculatorForm("TCliFixture", "CLI Fixture", 1) {
        addFrame("CLI FIXTURE");
        add(Group("GroupBox1", "Assumptions"));
        add(Edit("interestrate", "Interest Rate", "GroupBox1", 6));
        // The age flag is set before add, which takes the control by move.
        Control age = Edit("agestring1", "Age", "GroupBox1", 3);
        age.ageField = true;
        add(std::move(age));
        add(DropDown("freqbox", "Payment Frequency", "GroupBox1", {"Annual", "Monthly"}));
        add(Radio("endbutton", "End of Period", "GroupBox1"));
        add(Radio("beginningbutton", "Beginning of Period", "GroupBox1"));
        add(Check("roundbox", "Round", "GroupBox1"));
        add(Group("GroupBox2", "Results"));
        add(Result("factor", "Factor", "GroupBox2"));
        add(Result("summary", "Summary", "GroupBox2"));
        add(Button("calcbutton", kCalculateCaption));

        reportTemplate = "cli_fixture";
        caseFile.extension = "fix";
        caseFile.filter = "Fixture|*.fix";
        caseFile.code = 99;
        // Only the two input texts go into a case file; the choices and the results are not among
        // its fields.
        caseFile.fields = {TextField(*this, "interestrate"), TextField(*this, "agestring1")};

        on("FormCreate", [this] {
            (*this)["interestrate"].text = "2.2";
            (*this)["agestring1"].text = "65";
            setItemIndex("freqbox", 0);
            (*this)["endbutton"].checked = true;
            MarkResultsStale();
            (*this)["calcbutton"].caption = kCalculateCaption;
        });
        // Any input change marks the results stale, so an old factor is flagged once an input
        // differs.
        for (const char* name : {"interestrateChange", "agestring1Change", "freqboxChange", "endbuttonClick",
                                 "beginningbuttonClick", "roundboxClick"})
            on(name, [this] { MarkResultsStale(); });
        // Ages over 109 are refused when the field is left, and focus goes back to it.
        on("agestring1Exit", [this] {
            if (intOf("agestring1") > 109) {
                error("Maximum Age = 109!");
                setFocus("agestring1");
            }
        });
        on("calcbuttonClick", [this] {
            // With the defaults of 2.2 and 65, i is 0.022 and the factor 1.022^-65 is about
            // 0.24305. With roundbox checked it becomes 0.24.
            const double i = floatOf("interestrate") / 100;
            const int years = intOf("agestring1");
            // A zero rate throws DivisionByZero here, giving the tests an arithmetic fault to see.
            // Ages 100 to 109 pass the exit check and only add an information message.
            if (i == 0) throw arvale::DivisionByZero();
            if (years >= 100) information("Ages of 100 and more are rare.");
            double factor = std::pow(1 + i, -years);
            if ((*this)["roundbox"].checked) factor = std::round(factor * 100) / 100;
            setText("factor", arvale::FormatFixed(factor, 5));
            // The summary holds a double quote, a tab and a backslash, so JSON output must escape
            // all three. For example: Annual "end" followed by a tab and a backslash.
            setText("summary", (*this)["freqbox"].text + " \"" +
                                   ((*this)["endbutton"].checked ? "end" : "beginning") + "\"\t\\");
            MarkResultsCurrent();
        });
    }

    std::optional<std::string> frxReport1GetValue(const std::string& name) override {
        // Report slot names are matched case-insensitively against the two fields; any other name
        // gets nullopt.
        for (const char* field : {"interestrate", "factor"})
            if (strcasecmp(name.c_str(), field) == 0) return (*this)[field].text;
        return std::nullopt;
    }
};

ARVALE_REGISTER_WINDOW(TCliFixture, "");

}  // namespace
