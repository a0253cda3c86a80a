#pragma once
// Lx table: the number of survivors l(x) of a valuation table at one age, and the whole column for
// ages 0 to 110 laid out in three pairs of columns, printed as a schedule.

#include <string>
#include <vector>

#include "calculators/survival/survival_form.h"
#include "core/mortality.h"

namespace arvale::calculators {

// The grid's cells, [row][column]: 40 rows of 6 columns; row 0 the headings "  Age" and "Lx Value"
// over each pair, rows 1 to 37 ages 0-36, 37-73 and 74-110 side by side, rows 38 and 39 empty. An age
// cell is `lead` followed by the age ("    0"; the third pair takes `thirdLead`), a value cell l(age)
// in the general number format.
std::vector<std::vector<std::string>> LxColumnCells(const MortalityTable& table, const std::string& lead = "    ",
                                                    const std::string& thirdLead = "    ");

class Tform2 : public SurvivalForm {
public:
    Tform2();

private:
    void reportValues(form::ReportValues& v) override;
    void afterWrongCaseFile() override { close(); }
    void FormCreate();
    void calcbuttonClick();
    void tableButtonClick(int code);
    void showColumn(const std::string& thirdLead = "    ");  // the grid and its label, for the checked table

    AgeField age_;
};

}  // namespace arvale::calculators
