/*
 * Builds the unitrust case-file layout: a fixed header, then the window's field accessors in the
 * one order both unitrust windows share. Reordering these pushes would misread every saved case.
 */
#include "calculators/charitable/unitrust_case.h"

#include <utility>

namespace arvale::calculators {

form::CaseFileLayout UnitrustCaseFile(UnitrustCaseFields f) {
    form::CaseFileLayout layout{
        .extension = "qve",
        .filter = "Unitrusts|*.qve",
        .code = kUnitrustCaseCode,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for life unitrust",
    };
    layout.fields.push_back(std::move(f.rate));
    layout.fields.push_back(std::move(f.term));
    layout.fields.push_back(std::move(f.lives));
    // All ten age fields are written, whatever number of lives the window uses.
    for (form::CaseField& age : f.ages) layout.fields.push_back(std::move(age));
    layout.fields.push_back(std::move(f.frequency));
    layout.fields.push_back(std::move(f.lag));
    layout.fields.push_back(std::move(f.contribution));
    layout.fields.push_back(std::move(f.payout));
    layout.fields.push_back(std::move(f.table));
    layout.fields.push_back(std::move(f.period));
    return layout;
}

}  // namespace arvale::calculators
