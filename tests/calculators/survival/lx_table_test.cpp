// The Lx table window: the value at one age, the grid of the whole column, the table buttons that
// refresh both at once, and the printed column.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculators/survival/lx_table.h"
#include "core/mortality.h"

#include "../window_test.h"

namespace {

namespace colour = arvale::form::colour;
using arvale::form::CalculatorForm;
using arvale::test::Texts;

// The field that shows Lx at the entered age.
constexpr const char* kAnswer = "lxanswerstring";

class LxTable : public arvale::test::WindowTest {};

// The window opens already calculated at age 0 on 2010CM, where Lx is the starting 100000.
TEST_F(LxTable, OpensCalculatedOnTheCurrentTable) {
    CalculatorForm& w = open("Tform2");
    EXPECT_EQ(w["agestring"].text, "0");
    EXPECT_EQ(w[kAnswer].text, "100000");
    EXPECT_EQ(w[kAnswer].colour, colour::White);
    EXPECT_TRUE(w.resultsCurrent());
    EXPECT_EQ(w["lxlabel"].caption, "Mortality Table 2010CM");
    EXPECT_EQ(w.focused(), "agestring");

    const auto& grid = w["lxgrid"];
    // The grid has 40 rows in all: a header row, 37 rows carrying ages 0 to 110 as three Age and
    // Lx pairs (0 to 36, 37 to 73, 74 to 110), and two blank rows.
    ASSERT_EQ(grid.rowCount(), 40);
    ASSERT_EQ(grid.colCount(), 6);
    EXPECT_EQ(grid.colWidths, std::vector<int>(6, 100));
    EXPECT_EQ(grid.cells[0], (std::vector<std::string>{"  Age", "Lx Value", "  Age", "Lx Value", "  Age", "Lx Value"}));
    EXPECT_EQ(grid.cells[1], (std::vector<std::string>{"    0", "100000", "    37", "97193.66", "    74", "71177.55"}));
    // Row 37 ends each pair at 36, 73 and 110, and the Lx for 110 is 0.
    EXPECT_EQ(grid.cells[37], (std::vector<std::string>{"    36", "97321.14", "    73", "73049.33", "    110", "0"}));
    EXPECT_EQ(grid.cells[38], std::vector<std::string>(6));
    EXPECT_EQ(grid.cells[39], std::vector<std::string>(6));
}

TEST_F(LxTable, ValueOfLxByAgeAndTable) {
    struct Row {
        const char* age;
        Texts byTable;  // 2010CM, 2000CM, 90CM, 80CNSMT
    };
    // Ages past the table, such as 150, are not refused here; like 110, they show 0.
    const std::vector<Row> rows = {
        {"0", {"100000", "100000", "100000", "100000"}},
        {"1", {"99382.28", "99305", "99064", "98740"}},
        {"65", {"84221.59", "82224", "79519", "77107"}},
        {"109", {"15.47804", "11", "17", "33"}},
        {"110", {"0", "0", "0", "0"}},  // no one survives to 110
        {"150", {"0", "0", "0", "0"}},
    };
    // The buttons are in the same order as byTable, so index t picks both the table and its
    // expected text.
    const char* buttons[] = {"currentmortalitybutton", "table2000cmbutton", "table90cmbutton", "table80cnsmtbutton"};
    CalculatorForm& w = open("Tform2");
    for (const Row& r : rows)
        for (int t = 0; t < 4; ++t) {
            // One window serves all 24 calculations; each one sets the age and the table and
            // recalculates.
            enter({{"agestring", r.age}, {buttons[t], "1"}});
            ASSERT_TRUE(calculate()) << ::testing::PrintToString(messages());
            EXPECT_EQ(w[kAnswer].text, r.byTable[t]) << r.age << " " << buttons[t];
        }
    EXPECT_EQ(messages(), Texts{});
}

TEST_F(LxTable, ATableButtonRefreshesValueGridAndLabelAtOnce) {
    CalculatorForm& w = open("Tform2");
    enter({{"agestring", "109"}});
    // Clicking a table button recalculates by itself: the answer, label and grid are current
    // without Calculate.
    w.click("table90cmbutton");
    EXPECT_TRUE(w.resultsCurrent());
    EXPECT_EQ(w[kAnswer].text, "17");
    EXPECT_EQ(w["lxlabel"].caption, "Mortality Table 90CM");
    // Column 5 of row 36 holds age 109 (74 + 35), so 90CM shows 17 there and 0 for 110 in row 37.
    EXPECT_EQ(w["lxgrid"].cells[37][5], "0");
    EXPECT_EQ(w["lxgrid"].cells[36][5], "17");
    EXPECT_EQ(w["lxgrid"].cells[1][4], "    74");

    // The current table's button sets the third pair's ages one blank closer.
    w.click("currentmortalitybutton");
    EXPECT_EQ(w[kAnswer].text, "15.47804");
    EXPECT_EQ(w["lxlabel"].caption, "Mortality Table 2010CM");
    // On 2010CM the third pair's ages carry three leading blanks; the other pairs keep four.
    EXPECT_EQ(w["lxgrid"].cells[1][4], "   74");
    EXPECT_EQ(w["lxgrid"].cells[1][2], "    37");

    // An emptied age: the column still follows the button; the value waits for an age.
    w.type("agestring", "");
    w.click("table80cnsmtbutton");
    EXPECT_EQ(messages(), Texts{});
    // With no age, the button still redraws the grid and label but sets no current result, and
    // Calculate then asks for the age.
    EXPECT_FALSE(w.resultsCurrent());
    EXPECT_EQ(w["lxlabel"].caption, "Mortality Table 80CNSMT");
    EXPECT_EQ(w["lxgrid"].cells[36][5], "33");
    w.click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Enter the age."});
}

TEST_F(LxTable, ClearAndNegativeAges) {
    CalculatorForm& w = open("Tform2");
    enter({{"agestring", "80"}, {"table2000cmbutton", "1"}});
    w.click("clearbutton");
    // Clear leaves the age empty here, not 0.
    EXPECT_EQ(w["agestring"].text, "");
    EXPECT_TRUE(w["currentmortalitybutton"].checked);
    EXPECT_EQ(w["lxlabel"].caption, "Mortality Table 2010CM");
    EXPECT_EQ(w.focused(), "agestring");
    EXPECT_EQ(messages(), Texts{});

    enter({{"agestring", "-1"}});
    w.click("calcbutton");
    // A negative age is refused only when Calculate runs.
    EXPECT_EQ(messages(), Texts{"Minimum Age = 0!"});
    EXPECT_FALSE(w.resultsCurrent());
}

TEST_F(LxTable, ReportPrintsTheGridUnderTheTableName) {
    CalculatorForm& w = open("Tform2");
    enter({{"agestring", "65"}, {"table2000cmbutton", "1"}});
    const Texts page = reportTexts(w);
    ASSERT_FALSE(page.empty());
    // The page starts with the table's title; 82224 and 11 are the 2000CM values at 65 and 109.
    EXPECT_EQ(page.front(), "Table 2000CM Lx Values");
    for (const char* text : {"  Age", "Lx Value", "    0", "100000", "    110", "82224", "11"})
        EXPECT_TRUE(arvale::test::Contains(page, text)) << text;
    // The report's Table variable returns the same title.
    EXPECT_EQ(w.frxReport1GetValue("Table"), "Table 2000CM Lx Values");
}

}  // namespace
