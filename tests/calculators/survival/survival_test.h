// The fixture the survival window tests share: the window test with one window's result for a set of
// inputs, calculated.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mortality.h"

#include "../window_test.h"

namespace arvale::test {

class SurvivalTest : public WindowTest {
protected:
    // A new window of the class with the inputs entered and calculated: the text of the result field.
    std::string result(const char* cls, const Inputs& inputs, const char* field) {
        form::CalculatorForm& w = open(cls);
        enter(inputs);
        EXPECT_TRUE(calculate()) << ::testing::PrintToString(messages());
        return w[field].text;
    }
    // A value typed into a field and the field left: the message that says so (none when it passes),
    // and the focus kept in the field only when there was one.
    struct Leaving {
        const char* field;
        const char* text;
        const char* message;  // empty: none
    };
    void expectLeaving(form::CalculatorForm& w, const std::vector<Leaving>& checks) {
        for (const Leaving& c : checks) {
            w.type(c.field, c.text);
            w.leave(c.field);
            const Texts expected = *c.message ? Texts{c.message} : Texts{};
            EXPECT_EQ(messages(), expected) << c.field << "=" << c.text;
            EXPECT_EQ(w.focused() == std::string(c.field), !expected.empty()) << c.field << "=" << c.text;
        }
    }
    const MortalityTable& t2000 = MortalityTable::ForCode(kTable2000CM);
};

}  // namespace arvale::test
