#pragma once
// A small calculator window with every shared group, used to test the shared behaviours without
// any real calculator: a rate, lives and ages, frequency buttons, timing, the table buttons, one
// money field and two results. Its "calculation" divides by the rate, so a zero rate is a runtime
// fault half-way through.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/mortality.h"
#include "core/numbers.h"
#include "shell/form/calculator.h"
#include "shell/form/casefile.h"
#include "shell/form/groups.h"
#include "shell/form/services.h"

namespace arvale::form::testing {

class TestForm : public CalculatorForm {
public:
    LivesGroup lives{*this};
    FrequencyButtons frequency{*this};
    TimingButtons timing{*this};
    MortalityGroup tables{*this};
    int calculations = 0;
    int tableUsed = 0;

    TestForm() : CalculatorForm("TTestForm", "Test Form", 42) {
        addFrame("TEST FORM");
        add(Group("assumptions", "Assumptions"));
        add(Edit("interestrate", "Section 7520 Rate", "assumptions", 5, 10));
        add(Label("monthlabel", "January, 2016", "assumptions")).visible = false;
        lives.add();  // numberoflivesstring, agestring1..10
        frequency.add();
        timing.add();
        tables.add();
        Control money = Edit("contributiontext", "Contribution", "assumptions");
        money.money = true;
        money.text = "$0.00";
        add(std::move(money));
        add(Group("results", "Results"));
        add(Result("factorstring", "Factor", "results", 13));
        add(Result("valuestring", "Value", "results", 16));
        add(Button("calcbutton", kCalculateCaption));
        add(Button("clearbutton", "C&lear"));

        for (const char* input : {"interestrateChange", "contributiontextChange"})
            on(input, [this] { MarkResultsStale(); });
        on("FormCreate", [this] {
            tables.reset();
            frequency.reset();
            timing.reset();
            (*this)["calcbutton"].caption = kCalculateCaption;
            setFocus("interestrate");
        });
        on("calcbuttonClick", [this] {
            const arvale::MortalityTable& table = tables.table();
            tableUsed = table.code();
            const double i = StrToFloat((*this)["interestrate"].text) / 100;
            const int n = lives.readLives();
            const std::vector<int> ages = lives.readAges(n);
            const double factor = static_cast<double>(Divide(1.0L - table.lx(ages.front() + 1) / table.lx(ages.front()), i));
            ResultWriter out(*this);
            out.fixed("factorstring", factor, 4).currency("valuestring", amount("contributiontext") * factor);
            ++calculations;
            out.commit();
            setFocus(firstInput);
        });

        caseFile.extension = "qv2";
        caseFile.filter = "Life Factors|*.qv2";
        caseFile.code = 100;
        caseFile.width = CaseWidth::DoubleOrOlderReal48;
        caseFile.wrongCodeMessage = "Wrong input for life factors";
        caseFile.fields.push_back(TextField(*this, "interestrate"));
        caseFile.fields.push_back(lives.countField());
        for (int k = 1; k <= 10; ++k) caseFile.fields.push_back(lives.ageField(k));
        caseFile.fields.push_back(frequency.caseField());
        caseFile.fields.push_back(tables.caseField());
        caseFile.fields.push_back(MoneyField(*this, "contributiontext"));
        caseFile.fields.push_back(timing.caseField());
    }
};

// A created window with recording services, as the main window would open it.
struct FormFixture : ::testing::Test {
    RecordingServices services;
    TestForm form;
    FormFixture() {
        form.setServices(&services);
        form.create();
    }
    std::vector<std::string> messages() { return services.takeMessages(); }
    // Fill the inputs and calculate: one life aged 65 at 2.2 %, $100,000.
    void calculated() {
        form.type("interestrate", "2.2");
        form.type("agestring1", "65");
        form.type("contributiontext", "$100,000");
        form.leave("contributiontext");
        form.click("calcbutton");
        ASSERT_TRUE(form.resultsCurrent()) << ::testing::PrintToString(services.takeMessages());
    }
};

}  // namespace arvale::form::testing
