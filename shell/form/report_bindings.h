#pragma once
// A window's report job as the report engine takes it: the window's value handler, a data set over
// each schedule grid and each chart, copied from the window when the report is prepared. The preview,
// the command line's --report and the tests all prepare a job through here.
//
// Header only: the window layer does not link the report engine; the programs that draw reports do.

#include <memory>
#include <string>
#include <vector>

#include "shell/form/services.h"
#include "shell/report/report.h"

namespace arvale::form {

class ReportBindings {
public:
    explicit ReportBindings(const ReportJob& job) {
        bindings_.values = job.value;
        bindings_.title = job.title;
        for (const auto& [name, grid] : job.dataSets) {
            sets_.push_back(std::make_unique<report::GridDataSet>(grid ? grid->cells
                                                                       : std::vector<std::vector<std::string>>{}));
            bindings_.dataSets[name] = sets_.back().get();
        }
        for (const auto& [name, control] : job.charts) {
            charts_.push_back(std::make_unique<report::Chart>(control ? control->chart : report::Chart{}));
            bindings_.charts[name] = charts_.back().get();
        }
    }
    ReportBindings(const ReportBindings&) = delete;
    ReportBindings& operator=(const ReportBindings&) = delete;

    const report::Bindings& bindings() const { return bindings_; }

private:
    std::vector<std::unique_ptr<report::GridDataSet>> sets_;
    std::vector<std::unique_ptr<report::Chart>> charts_;
    report::Bindings bindings_;
};

}  // namespace arvale::form
