#pragma once
// Commutation tables: the commutation factors D, M, N and R of one age at a Section 7520 rate on a
// valuation table, and the columns of every age beside them, printed as a schedule.

#include <string>
#include <vector>

#include "calculators/survival/survival_form.h"
#include "core/commutation.h"

namespace arvale::calculators {

// The window's grid: a heading row ("Age", "D Factor", "M Factor", "N Factor", "R Factor"), then one row
// per age 0..109 as the factor fields show them.
std::vector<std::vector<std::string>> CommutationGridCells(const std::vector<CommutationFactors>& columns);
// The printed schedule: the same rows two abreast (ages 0-54 beside 55-109), so every age fits on
// one page under one heading row.
std::vector<std::vector<std::string>> CommutationScheduleCells(const std::vector<CommutationFactors>& columns);

class Tform4 : public SurvivalForm {
public:
    Tform4();
    void MarkResultsStale() override;
    void MarkResultsCurrent() override;

private:
    void reportValues(form::ReportValues& v) override;
    void calcbuttonClick();

    AgeField age_;
    double scale_ = 1;  // of the last calculation
};

}  // namespace arvale::calculators
