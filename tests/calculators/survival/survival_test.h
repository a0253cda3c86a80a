// The fixture the survival window tests share: the window test with one window's result for a set of
// inputs, calculated.
#pragma once

#include <gtest/gtest.h>

#include <string>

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
    const MortalityTable& t2000 = MortalityTable::ForCode(kTable2000CM);
};

}  // namespace arvale::test
