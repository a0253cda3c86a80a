// What the tests of the windows solved for a marked unknown (the loan and the two time values)
// share: the window's figures as one list, a calculation that completes without a word, and
// refusals that say one thing, put the focus on the field to mend and leave every figure as it was.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../window_test.h"

namespace arvale::test {

class SolvedWindowTest : public WindowTest {
protected:
    SolvedWindowTest(const char* className, Names figures) : className_(className), figures_(std::move(figures)) {}
    void SetUp() override {
        WindowTest::SetUp();
        open(className_);
    }

    Texts figures() { return FieldTexts(w(), figures_); }
    Texts figures(form::CalculatorForm& window) { return FieldTexts(window, figures_); }

    // The unknown marked, the values entered, and Calculate completes without a message.
    void solve(const char* unknownButton, const Inputs& inputs) {
        w().click(unknownButton);
        ASSERT_TRUE(calculate(inputs)) << ::testing::PrintToString(messages());
        EXPECT_EQ(messages(), Texts{});
    }

    struct Refusal {
        const char* unknownButton;
        Inputs inputs;
        const char* message;
        const char* focus;
    };
    // Each entered in turn over what the one before left: Calculate says the message and nothing else.
    void expectRefusals(const std::vector<Refusal>& refusals) {
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.message);
            w().click(r.unknownButton);
            enter(r.inputs);
            expectRefusedKeepingFigures(r.message, r.focus);
        }
    }
    void expectRefusedKeepingFigures(const std::string& message, const char* focus) {
        const Texts before = figures();
        messages();
        w().click("calcbutton");
        EXPECT_EQ(messages(), Texts{message});
        EXPECT_EQ(w().focused(), focus);
        EXPECT_FALSE(w().resultsCurrent());
        EXPECT_EQ(figures(), before);
    }

private:
    const char* className_;
    Names figures_;
};

}  // namespace arvale::test
