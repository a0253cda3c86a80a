// The commutation window: the factors of one age, the columns of every age in the grid and on the
// printed schedule, the scale at high rates and what Calculate refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculators/survival/commutation_tables.h"

#include "../window_test.h"

namespace {

namespace colour = arvale::form::colour;
using arvale::form::CalculatorForm;
using arvale::test::Inputs;
using arvale::test::Names;
using arvale::test::Texts;

// The order is D, M, N, R, the order in which each case below lists its expected texts.
const Names kFactors = {"dx_string", "mx_string", "nx_string", "rx_string"};

class Commutation : public arvale::test::WindowTest {
protected:
    // This opens the commutation window, enters the inputs and calculates. A failure is recorded
    // but not fatal, so the window is still returned for the caller's checks.
    CalculatorForm& calculated(const Inputs& inputs) {
        CalculatorForm& w = open("Tform4");
        enter(inputs);
        EXPECT_TRUE(calculate()) << ::testing::PrintToString(messages());
        return w;
    }
};

TEST_F(Commutation, FactorsOfOneAge) {
    struct Case {
        Inputs inputs;
        // An empty text tells ExpectFieldTexts to skip that field.
        Texts shown;  // D, M, N, R; an empty text is not checked
        const char* why;
    };
    const std::vector<Case> cases = {
        {{{"interestrate", "4.4"}, {"age", "60"}},
         {"6694.636", "2723.225", "90259.34", "50949.37"},
         "Table 2010CM at 4.4 %, as the federal commutation table prints it"},
        {{{"interestrate", "6"}, {"age", "0"}, {"table2000cmbutton", "1"}},
         {"100000.0", "", "", ""},
         "age 0: v^0 l(0), no scale below 10 %"},
        {{{"interestrate", "6"}, {"age", "0"}, {"Table80cnsmtbutton", "1"}}, {"100000.0", "", "", ""}, "on any table"},
        {{{"interestrate", "9.8"}, {"age", "50"}, {"table2000cmbutton", "1"}},
         {"873.2067", "99.28268", "7897.184", "1655.929"},
         "9.8 %: the last rate without a scale"},
        {{{"interestrate", "10.0"}, {"age", "50"}, {"table2000cmbutton", "1"}},
         {"7972.597", "879.5988", "70929.98", "14466.57"},
         "10.0 %: ten times larger"},
        {{{"interestrate", "26"}, {"age", "109"}, {"Table80cnsmtbutton", "1"}},
         {"0.000003785511", "0.000003394942", "0.000001502187", "0.000001697471"},
         "the smallest factors the rates reach, scaled by 10,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CalculatorForm& w = calculated(c.inputs);
        arvale::test::ExpectFieldTexts(w, kFactors, c.shown, "");
        // Every factor field turns white after a calculation, and the focus goes back to the rate.
        for (const char* f : kFactors) EXPECT_EQ(w[f].colour, colour::White) << f;
        EXPECT_EQ(w.focused(), "interestrate");
    }
}

TEST_F(Commutation, TheGridHoldsEveryAgeAsTheFieldsShowIt) {
    CalculatorForm& w = open("Tform4");
    const auto& grid = w["commutationgrid"];
    // The grid has one header row and one row for each age from 0 to 109, so 111 rows. The row for
    // age a is a + 1, as age 60 sits in row 61.
    ASSERT_EQ(grid.rowCount(), 111);
    EXPECT_EQ(grid.cells[0], (Texts{"Age", "D Factor", "M Factor", "N Factor", "R Factor"}));  // before any calculation

    enter({{"interestrate", "4.4"}, {"age", "60"}});
    ASSERT_TRUE(calculate());
    EXPECT_EQ(grid.colour, colour::White);
    EXPECT_EQ(grid.cells[61], (Texts{"60", "6694.636", "2723.225", "90259.34", "50949.37"}));
    EXPECT_EQ(grid.row, 61);  // the age of the fields is the current row
    EXPECT_EQ(grid.cells[1][0], "0");
    EXPECT_EQ(grid.cells[110][0], "109");
    EXPECT_EQ(w["scalelabel"].caption, "");

    // The columns belong to the rate and table they were calculated with: grey once either changes.
    w.click("table2000cmbutton");
    // Choosing another table greys the grid before any recalculation.
    EXPECT_EQ(grid.colour, colour::Silver);
    enter({{"interestrate", "20"}});
    ASSERT_TRUE(calculate());
    // At 20 percent the factors are scaled by 1000, the label says so, and the grid shows the same
    // scaled text as the field.
    EXPECT_EQ(w["scalelabel"].caption, "Each factor is multiplied by 1000");
    EXPECT_EQ(grid.cells[61][1], w["dx_string"].text);
}

TEST_F(Commutation, RefusesWhatNoAgeOfTheTableHas) {
    CalculatorForm& w = calculated({{"interestrate", "4.4"}, {"age", "60"}});
    const Texts before = arvale::test::FieldTexts(w, kFactors);
    // Leaving the field with an age too high gives the message and keeps the focus there.
    // Calculate must then refuse the same age with the same text.
    w.type("age", "110");
    w.leave("age");
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});
    EXPECT_EQ(w.focused(), "age");
    expectRefused(w, "Maximum Age = 109!", kFactors, before);
    // An age of -1 or a non-number is not stopped on leaving the field. Calculate refuses it, and
    // the earlier factors stay as they were.
    w.type("age", "-1");
    expectRefused(w, "Minimum Age = 0!", kFactors, before);
    w.type("age", "x");
    expectRefused(w, "'x' is not a valid integer value (age)", kFactors, before);

    // No interest divides nothing: the columns are the table's own sums.
    w.type("age", "109");
    enter({{"interestrate", "0"}, {"table2000cmbutton", "1"}});
    ASSERT_TRUE(calculate());
    // At the last age with no interest, D and M show the same text, and so do N and R.
    EXPECT_EQ(arvale::test::FieldTexts(w, kFactors), (Texts{"11.00000", "11.00000", "5.500000", "5.500000"}));
}

TEST_F(Commutation, ReportPrintsTheFactorsAndEveryAgeTwoAbreast) {
    CalculatorForm& w = calculated({{"interestrate", "4.4"}, {"age", "60"}});
    const Texts page = reportTexts(w);
    for (const char* text : {"Commutation Factors", "Interest Rate:", "4.4  %", "Age:", "60", "Mortality Table:",
                             "Table 2010CM", "D Factor:", "6694.636", "M Factor:", "2723.225", "N Factor:", "90259.34",
                             "R  Factor:", "50949.37", "Commutation Columns, Table 2010CM at 4.4%", "R Factor", "109"})
        EXPECT_TRUE(arvale::test::Contains(page, text)) << text;

    const auto& schedule = w["commutationschedule"];
    // The schedule is never shown on screen; it feeds the printed report.
    EXPECT_FALSE(schedule.visible);
    // The schedule has a header row and 55 rows of two ages each. Row r holds age r − 1 on the
    // left and age r + 54 on the right: row 6 has 5 and 60, and row 55 has 54 and 109.
    ASSERT_EQ(schedule.rowCount(), 56);
    EXPECT_EQ(schedule.cells[0], (Texts{"Age", "D Factor", "M Factor", "N Factor", "R Factor", "Age", "D Factor",
                                        "M Factor", "N Factor", "R Factor"}));
    EXPECT_EQ(schedule.cells[6][5], "60");
    EXPECT_EQ(schedule.cells[6][6], "6694.636");
    EXPECT_EQ(schedule.cells[55][0], "54");
    EXPECT_EQ(schedule.cells[55][5], "109");
}

}  // namespace
